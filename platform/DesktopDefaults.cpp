#include "platform/DesktopDefaults.h"

#include <QFont>
#include <QLibrary>
#include <QtGlobal>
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

void setUpFonts()
{
    // The library stays loaded (QLibrary unloads only when asked): Qt uses it after.
    QLibrary fontconfig(QStringLiteral("fontconfig"), 1);
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(fontconfig.resolve("FcInit")))
        init();
}

void skipGlIntegration()
{
    // An empty value counts as set: whoever set it chose the platform's default.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

}
