#pragma once
// The restart of studydesk without a widget: a new instance of the program (the arguments this
// one got, the same working folder) and the end of this one; the switch to the bank of another
// subject, which restarts. The main window owns one and tells what failed() says; a test drives
// it alone (with a stand-in launcher).
//
//   restart()           the guard of the one copy (setSingleInstance) is handed over, the new
//                       instance started (platform/ProcessLauncher) and the event loop ended
//                       with 0: true. When the start fails the hand-over is called off, the
//                       failure logged and failed("程序重新启动失败，请关闭后手动启动程序。")
//                       told: this instance stays open, false.
//   switchBank(folder)  "Data/DBPath" becomes folder and "Remove/Type" "0" (PublicData's dbPath
//                       too), then restart().

#include <QObject>
#include <QString>

class SingleInstance;

class RestartController : public QObject
{
    Q_OBJECT
public:
    explicit RestartController(QObject *parent = nullptr);

    // Without one a restart only starts the new copy.
    void setSingleInstance(SingleInstance *instance) { m_instance = instance; }
    bool restart();
    bool switchBank(const QString &folder);

signals:
    void failed(const QString &message);

private:
    SingleInstance *m_instance = nullptr;
};
