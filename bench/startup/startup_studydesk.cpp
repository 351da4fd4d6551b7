// studydesk's start as its main() does it, with the probe: run in a program folder with a bank.
#include <QTimer>
#include <QTranslator>

#include "StartupProbe.h"
#include "shell/DataKit.h"
#include "shell/HomePageUpUi.h"
#include "shell/ModuleKit.h"
#include "shell/MainWidget.h"
#include "shell/StartUpController.h"
#include "shell/StudyApplication.h"

// The home screen is made after the window's first paint and slides in: "home-in-ms" and
// "home-cpu-ms" are the time and the process's CPU time at the end of its first paint in its
// place (the slide's last frame). With SD_HOME_IN_PNG set the window is saved there as it looks
// then (after the figures were taken), to compare two builds.
class HomeInWatch : public QObject
{
public:
    HomeInWatch(StartupProbe *probe, QWidget *window)
        : m_probe(probe)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's child is polished when it is first shown.
        if (!m_up && event->type() == QEvent::ChildPolished) {
            m_up = qobject_cast<HomePageUpUi *>(static_cast<QChildEvent *>(event)->child());
            if (m_up) {
                watched->removeEventFilter(this);
                m_up->installEventFilter(this);
            }
            return false;
        }
        if (m_up && watched == m_up && !m_seen && event->type() == QEvent::Paint && m_up->isVisible() && m_up->y() == 0) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] {
                m_probe->addFigure("home-in-ms", StartupProbe::sinceStart());
                m_probe->addFigure("home-cpu-ms", StartupProbe::processCpuMs());
                const QString picture = qEnvironmentVariable("SD_HOME_IN_PNG");
                if (!picture.isEmpty())
                    m_up->window()->grab().save(picture);
            });
        }
        return false;
    }

private:
    StartupProbe *const m_probe;
    HomePageUpUi *m_up = nullptr;
    bool m_seen = false;
};

int main(int argc, char *argv[])
{
    StudyApplication::prepareProcess();
    QApplication app(argc, argv);
    QTranslator translator;
    StudyApplication::prepareApplication(translator);
    StartupProbe *probe = StartupProbe::install();
    // The libraries studydesk loads after its start lie beside it in the build's program folder
    // (this program runs from a copy of that folder without them).
    DataKit::setFolder(QStringLiteral(SD_PROGRAM_FOLDER));
    ModuleKit::setFolder(QStringLiteral(SD_PROGRAM_FOLDER));
    // The bank's key derivation runs while the window is made.
    StartUpController::prepareConfiguredBank();
    MainWidget window;
    HomeInWatch homeIn(probe, &window);
    window.startInTurns();
    return app.exec();
}
