#include "dataservices/DownLoadQThread.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>

#include "core/PublicData.h"
#include "dataservices/WebRequest.h"

DownLoadQThread::DownLoadQThread(QObject *parent)
    : QObject(parent)
{
}

DownLoadQThread::~DownLoadQThread()
{
    abandonPending();
    delete m_manager;
}

QNetworkAccessManager *DownLoadQThread::manager()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    return m_manager;
}

QString DownLoadQThread::getErrorString() const
{
    return m_error;
}

bool DownLoadQThread::isBusy() const
{
    return m_reply != nullptr;
}

void DownLoadQThread::takeReply(QNetworkReply *reply)
{
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &DownLoadQThread::updateDataReadProgress);
}

QNetworkReply *DownLoadQThread::releaseReply()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    return reply;
}

void DownLoadQThread::abandonPending()
{
    if (QNetworkReply *reply = m_reply) {
        reply->disconnect(this);
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->cancelWriting();
        delete m_file; // never committed: the target name is untouched
        m_file = nullptr;
    }
}

QString DownLoadQThread::userMessage(const QString &what) const
{
    if (m_writeFailed)
        return what + QStringLiteral("：无法保存下载的文件，请检查磁盘空间和权限。");
    return WebRequest::message(m_outcome, what);
}

int DownLoadQThread::getJson(QString url)
{
    abandonPending();
    m_outcome = WebRequest::Outcome();
    m_writeFailed = false;
    m_url = QUrl(url, QUrl::TolerantMode);
    takeReply(WebRequest::get(*manager(), WebRequest::request(m_url, WebRequest::Headers::Product)));
    connect(m_reply, &QNetworkReply::finished, this, &DownLoadQThread::receiveGetJsonFinish);
    return 0;
}

void DownLoadQThread::receiveGetJsonFinish()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    m_outcome = WebRequest::outcome(reply);
    const QByteArray body = m_outcome.ok() ? reply->readAll() : QByteArray();
    releaseReply();
    if (!m_outcome.ok()) {
        slotError(errorOf(m_outcome));
        return;
    }
    emit sendGetJsonFinish(body);
}

int DownLoadQThread::downloadFile(QString url, QString folder)
{
    abandonPending();
    m_outcome = WebRequest::Outcome();
    m_writeFailed = false;
    m_url = QUrl(url, QUrl::TolerantMode);
    m_fileName = m_url.fileName(QUrl::FullyDecoded);

    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty() && !QFileInfo(base).isDir())
        QDir().mkpath(base);
    m_filePath = (base.isEmpty() ? QStringLiteral(".") : base) + QLatin1Char('/') + m_fileName;

    // The name comes from the server's address: it may only name a file inside the folder.
    const bool usableName = !m_fileName.isEmpty() && m_fileName != QLatin1String(".") && m_fileName != QLatin1String("..")
        && !m_fileName.contains(QLatin1Char('/')) && !QFileInfo(m_filePath).isDir();
    m_file = new QSaveFile(m_filePath);
    m_file->setDirectWriteFallback(false);
    if (!usableName || !m_file->open(QIODevice::WriteOnly)) {
        delete m_file;
        m_file = nullptr;
        m_error = QStringLiteral("[Error]open:[%1] fail.").arg(m_filePath);
        return -1;
    }
    m_writeFailed = false;

    qDebug().noquote() << QStringLiteral("访问地址encodedUrl：") << '"' + m_url.toString() + '"';
    QNetworkRequest request = WebRequest::request(m_url, WebRequest::Headers::Product);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    takeReply(WebRequest::get(*manager(), request));
    connect(m_reply, &QNetworkReply::readyRead, this, &DownLoadQThread::httpReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownLoadQThread::httpFinished);
    return 0;
}

void DownLoadQThread::httpReadyRead()
{
    if (!m_reply || !m_file)
        return;
    // Only the body of a successful answer goes into the file.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        m_reply->readAll();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (!m_writeFailed && m_file->write(chunk) != chunk.size()) {
        m_writeFailed = true;
        m_error = QStringLiteral("[Error]write:[%1] fail.").arg(m_filePath);
        qDebug().noquote() << m_error;
        m_reply->abort(); // finishes the request at once
    }
}

void DownLoadQThread::httpFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    if (!m_writeFailed)
        httpReadyRead();
    m_outcome = WebRequest::outcome(reply);
    QNetworkReply::NetworkError error = m_writeFailed ? QNetworkReply::UnknownContentError : errorOf(m_outcome);
    releaseReply();

    QSaveFile *file = m_file;
    m_file = nullptr;
    if (error == QNetworkReply::NoError && !file->commit()) {
        m_writeFailed = true;
        m_error = QStringLiteral("[Error]write:[%1] fail.").arg(m_filePath);
        qDebug().noquote() << m_error;
        error = QNetworkReply::UnknownContentError;
    }
    if (error != QNetworkReply::NoError)
        file->cancelWriting();
    delete file;

    if (error != QNetworkReply::NoError) {
        slotError(error);
        return;
    }
    emit sendDownFileFinish(m_filePath);
}

QNetworkReply::NetworkError DownLoadQThread::errorOf(const WebRequest::Outcome &outcome)
{
    if (outcome.ok())
        return QNetworkReply::NoError;
    if (outcome.error != QNetworkReply::NoError)
        return outcome.error;
    return QNetworkReply::ProtocolFailure; // an answer that is no success, e.g. a status 1xx or 3xx
}

void DownLoadQThread::updateDataReadProgress(qint64 current, qint64 total)
{
    emit sendUpdateDataProgress(current, total);
}

void DownLoadQThread::slotError(QNetworkReply::NetworkError error)
{
    qDebug() << "slotError:" << int(error);
    emit sendNetworkError(error);
}

int DownLoadQThread::copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool coverFileIfExist)
{
    const QDir source(fromDir);
    QDir target(toDir);
    if (!target.exists() && !target.mkdir(target.absolutePath())) {
        m_error = QStringLiteral("[error]:创建%1失败").arg(target.absolutePath());
        qDebug().noquote() << m_error;
        return -1;
    }
    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                                       QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString targetPath = target.filePath(entry.fileName());
        if (entry.isDir() && !entry.isSymLink()) {
            if (copyDirectoryFiles(entry.filePath(), targetPath, coverFileIfExist) != 0) {
                m_error = QStringLiteral("[error]:copyDirectoryFiles:拷贝【%1】\n to【%2】失败.").arg(source.path(), targetPath);
                qDebug().noquote() << m_error;
                return -1;
            }
            continue;
        }
        const QFileInfo existing(targetPath);
        if (coverFileIfExist && (existing.exists() || existing.isSymLink()) && !target.remove(entry.fileName())) {
            m_error = QStringLiteral("[error]:当允许覆盖操作时，将旧文件进行删除[%1]操作失败.").arg(entry.fileName());
            qDebug().noquote() << m_error;
            return -1;
        }
        if (entry.isFile() && !QFile::copy(entry.filePath(), targetPath)) {
            m_error = QStringLiteral("[error]:拷贝【%1】\n to【%2】失败.").arg(entry.filePath(), targetPath);
            qDebug().noquote() << m_error;
            return -1;
        }
    }
    return 0;
}

int DownLoadQThread::removeDirWithContent(const QString &dirName)
{
    const QFileInfo top(dirName);
    if (!top.exists() && !top.isSymLink())
        return 0;
    if (top.isSymLink() || !top.isDir())
        return QFile::remove(dirName) ? 0 : -1;

    // Breadth first: files go at once, folders are collected and removed deepest first.
    QStringList folders{QDir(dirName).absolutePath()};
    for (int i = 0; i < folders.size(); ++i) {
        const QFileInfoList entries = QDir(folders.at(i)).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::Readable | QDir::Writable);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir() && !entry.isSymLink())
                folders << entry.absoluteFilePath();
            else if (!QFile::remove(entry.absoluteFilePath()))
                return -1;
        }
    }
    for (int i = folders.size() - 1; i >= 0; --i) {
        if (!QDir().rmdir(folders.at(i)))
            return -1;
    }
    return 0;
}
