/*
 * Drives each HTTP client of the program once against a test server and turns how it ended into an
 * Ending. run() picks the client by name, wires its finish and error signals to set done or
 * message and call EndWait::over(), starts the request at base plus firstPath, then blocks in
 * EndWait::wait until over() or the time limit. A client that does not start returns an Ending
 * with over false and no message.
 */
#include "WebClients.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>

#include "dataservices/LoginBaseClass.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/WebDownload.h"
#include "dataservices/WebRequest.h"
#include "video/LessonDownloader.h"

namespace WebClients {

const QByteArray kAnswer = R"({"status":0,"msg":"好"})";
const QByteArray kUploadBody = "type=client&data=%3CTable%3E%E5%A5%BD%3C%2FTable%3E&mobi=13900001111";
const QStringList kClients{"link list", "package", "synchronisation", "upload", "feedback", "lesson", "lesson resume"};

QString firstPath(const QString &client)
{
    // Feedback has its own fixed path, any name beginning with "lesson" asks for /r.mp4, and every
    // other client asks for /r.
    if (client == "feedback")
        return QStringLiteral("/other/feedback.php");
    if (client.startsWith("lesson"))
        return QStringLiteral("/r.mp4");
    return QStringLiteral("/r");
}

void EndWait::over()
{
    // The flag is set before quitting, so a wait() that begins after the end returns at once
    // instead of sitting out its whole limit.
    m_end.over = true;
    m_loop.quit();
}

void EndWait::wait(int ms)
{
    if (m_end.over)
        return;
    // Without an end, the guard quits the loop after ms, and over stays false.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    guard.start(ms);
    m_loop.exec();
}

// Sends one request with the client named and waits for its end. A resumed lesson begins
// with the first bytes of lesson (the server's file) on disk.
Ending run(const QString &client, const QString &base, const QString &folder, const QByteArray &lesson, int waitMs)
{
    Ending end;
    const QString address = base + firstPath(client);
    EndWait waiter(end);
    const auto wait = [&waiter, waitMs] { waiter.wait(waitMs); };
    if (client == "link list" || client == "package") {
        WebDownload d;
        QObject::connect(&d, &WebDownload::sendGetJsonFinish, [&] { end.done = true, waiter.over(); });
        QObject::connect(&d, &WebDownload::sendDownFileFinish, [&] { end.done = true, waiter.over(); });
        QObject::connect(&d, &WebDownload::sendNetworkError, [&] {
            end.message = d.userMessage(QStringLiteral("下载失败"));
            waiter.over();
        });
        if (client == "link list")
            d.getJson(address);
        else if (d.downloadFile(address, folder) != 0)
            return end;
        wait();
        return end;
    }
    if (client == "synchronisation" || client == "upload") {
        NetworkManager m;
        QObject::connect(&m, &NetworkManager::sendReplyFinished, [&] {
            if (m.outcome().ok())
                end.done = true;
            else
                end.message = WebRequest::message(m.outcome(), QStringLiteral("下载失败"));
            waiter.over();
        });
        if (client == "upload") {
            m.setNetWorkType(NetworkManager::Post, address);
            m.setPostData(kUploadBody);
            m.post();
        } else {
            m.setNetWorkType(NetworkManager::Get, address + QStringLiteral("?sysTime=0&keMu=ZYYS01"));
            m.get();
        }
        wait();
        return end;
    }
    if (client == "feedback") {
        LoginBaseClass c;
        QObject::connect(&c, &LoginBaseClass::sendUserFinish, [&](FeedbackAnswer answer, const QString &msg) {
            end.done = answer == FeedbackAnswer::Accepted;
            // The client words its failures after "提交失败"; the reason is what counts here.
            end.message = end.done ? QString() : msg.section(QStringLiteral("提交失败："), 1);
            // The reason is prefixed with "下载失败：" so that failures of all clients are worded
            // alike; an empty reason stays empty.
            if (!end.message.isEmpty())
                end.message = QStringLiteral("下载失败：") + end.message;
            waiter.over();
        });
        c.UserFeedBack(QStringLiteral("意见"), QStringLiteral("2024-01-01 00:00:00"));
        wait();
        return end;
    }
    // lesson, afresh or behind a part already there
    if (client == "lesson resume") {
        QDir().mkpath(folder);
        QFile part(folder + QStringLiteral("/r.mp4.part"));
        // (A body too short to begin a .part is no lesson: any bytes do.)
        const QByteArray begun = (lesson.size() >= kResumeOffset ? lesson : kAnswer).left(kResumeOffset);
        // A part that cannot be opened or is written short returns an Ending that is not over.
        if (!part.open(QIODevice::WriteOnly) || part.write(begun) != kResumeOffset)
            return end;
    }
    LessonDownloader v;
    const auto failed = [&] {
        // The lesson client's own prefix is replaced with the shared "下载失败：" wording.
        end.message = v.userMessage().replace(QStringLiteral("视频下载失败："), QStringLiteral("下载失败："));
        waiter.over();
    };
    QObject::connect(&v, &LessonDownloader::sendDownloadFinished, [&] { end.done = true, waiter.over(); });
    // A network error and a failed download end the wait in the same way.
    QObject::connect(&v, &LessonDownloader::sendNetworkError, failed);
    QObject::connect(&v, &LessonDownloader::sendDownloadFailed, failed);
    if (v.downloadFile(address, folder) != 0)
        return end;
    wait();
    return end;
}

} // namespace WebClients
