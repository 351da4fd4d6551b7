#include "platform/DesktopDefaults.h"

#include <QFont>
#include <QFontDatabase>
#include <QLibrary>
#include <QtGlobal>
#include <QLocale>
#include <QStringList>

namespace {
const QString kUiFamily = QStringLiteral("微软雅黑");
} // namespace

namespace DesktopDefaults {

void installFontSubstitutes()
{
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    for (const QString &family : {kUiFamily, QStringLiteral("Microsoft Yahei"),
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

QString uiFamily()
{
    // Decided again only when the substitutes change (tests install them or not).
    static QStringList decidedFor;
    static QString decided;
    const QStringList substitutes = QFont::substitutes(kUiFamily);
    if (decided.isEmpty() || substitutes != decidedFor) {
        // Qt matches family names regardless of case (and keeps its substitutes in lower case):
        // the name as the font database lists it.
        const QStringList installed = QFontDatabase().families();
        const auto listed = [&installed](const QString &family) {
            for (const QString &name : installed) {
                if (name.compare(family, Qt::CaseInsensitive) == 0)
                    return name;
            }
            return QString();
        };
        decided = kUiFamily;
        if (listed(kUiFamily).isEmpty()) {
            for (const QString &substitute : substitutes) {
                const QString name = listed(substitute);
                if (!name.isEmpty()) {
                    decided = name;
                    break;
                }
            }
        }
        decidedFor = substitutes;
    }
    return decided;
}

void skipGlIntegration()
{
    // An empty value counts as set: whoever set it chose the platform's default.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

}
