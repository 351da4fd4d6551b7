#include "platform/DesktopDefaults.h"

#include <QFont>
#include <QLocale>
#include <QStringList>

namespace DesktopDefaults {

void installFontSubstitutes()
{
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    for (const QString &family : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft Yahei"),
                                  QStringLiteral("Microsoft YaHei")})
        QFont::insertSubstitution(family, cjk);
}

void installDefaultLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void apply()
{
    installFontSubstitutes();
    installDefaultLocale();
}

}
