#pragma once
// The HTTP clients of the program as the web-request tests drive them: one request of a named
// client against a server, waited for in a real event loop, and how it ended.

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QStringList>

namespace WebClients {

// A JSON answer every service client takes, and an upload's body.
extern const QByteArray kAnswer;
extern const QByteArray kUploadBody;
// What a resumed lesson holds before the resume.
constexpr int kResumeOffset = 5;

// Every client of the program: the JSON answers (link list, catalogue, repair information), the
// package download, the synchronisation's download and upload, feedback, and a lesson fetched
// afresh or resumed (a GET with Range that asks the last bytes of the part again).
extern const QStringList kClients;

// The path a client asks for first.
QString firstPath(const QString &client);

// What one request of a client ended with: done, or the message the user is shown; over is
// false when it did not end within the wait.
struct Ending {
    bool over = false;
    bool done = false;
    QString message;
};

// Runs a real event loop until end is over (set by the client's signals, which quit the loop)
// or ms have passed.
class EndWait
{
public:
    explicit EndWait(Ending &end)
        : m_end(end)
    {
    }
    // Called by the handlers when the request ended.
    void over();
    void wait(int ms = 20000);

private:
    Ending &m_end;
    QEventLoop m_loop;
};

// Sends one request with the client named (its failure worded after "下载失败") and waits for
// its end, at most waitMs. A resumed lesson begins with the first bytes of lesson (the server's
// file) on disk in folder.
Ending run(const QString &client, const QString &base, const QString &folder, const QByteArray &lesson = kAnswer,
           int waitMs = 20000);

} // namespace WebClients
