#include "platform/DesktopDefaults.h"

#include <QFont>
#include <QLibrary>
#include <QtGlobal>
#include <QLocale>
#include <QStringList>

#include <future>
#include <system_error>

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

namespace {
std::future<void> &fontsJob()
{
    static std::future<void> job;
    return job;
}
} // namespace

void prepareFonts()
{
    std::future<void> &job = fontsJob();
    if (job.valid())
        return;
    try {
        job = std::async(std::launch::async, [] {
            // The library stays loaded (QLibrary unloads only when asked): Qt uses it after.
            QLibrary fontconfig(QStringLiteral("fontconfig"), 1);
            using Init = int (*)();
            if (const auto init = reinterpret_cast<Init>(fontconfig.resolve("FcInit")))
                init();
        });
    } catch (const std::system_error &) {
        // No thread: the first text measured sets it up.
    }
}

void awaitFonts()
{
    std::future<void> &job = fontsJob();
    if (job.valid())
        job.wait();
}

void skipGlIntegration()
{
    // An empty value counts as set: whoever set it chose the platform's default.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

}
