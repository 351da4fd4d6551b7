// Power-cut trials: each saving path runs until the trial kills it, printing "ACK <n>" when the
// program tells the user that something is done; the check modes then look at what a power cut
// left on disk (after the recorder rebuilt the folder) and print one line: "ok", "corrupt" or
// "lost" with the reason. See README.md; trials.py drives it.
//
//   powercut prepare <path> <folder>   folder for a path: answers, notes, config, install, lesson
//   powercut run <path> <folder>       the saving loop (killed by the trial)
//   powercut check <path> <folder> <acknowledged>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "BankBuilder.h"
#include "TestHttpServer.h"
#include "ZipFixtures.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "dataservices/SubjectPackage.h"
#include "jotpad/NoteRecord.h"
#include "jotpad/SqliteClass.h"
#include "video/DownLoadVideoFilesQThread.h"

namespace {

const int kQuestions = 400;
const char kSubject[] = "data/installnew_PC";

void ack(int n)
{
    std::printf("ACK %d\n", n);
    std::fflush(stdout);
}

int result(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    return 0;
}

QByteArray lessonBody()
{
    return ZipFixtures::noise(3 << 20, 77);
}

bool makeBank(const QString &folder, const QString &marker)
{
    QDir().mkpath(folder);
    BankBuilder b(folder, SqliteClass::bankKey());
    BankBuilder::SyntheticSize size;
    size.questions = kQuestions;
    size.options = kQuestions * 4;
    size.chapters = 20;
    size.journalRows = 50;
    size.images = 0;
    return b.create() && b.addSynthetic(size)
        && b.addConfig(QStringLiteral("powercutMarker"), marker, QStringLiteral("powercut")) && b.finish();
}

// The marker of a bank that opens with the key and passes the integrity check; empty otherwise.
QString bankMarker(const QString &folder)
{
    // Opened read-write as the program opens it, so a journal left by the cut is rolled back.
    const QString path = folder + QStringLiteral("/DarezedAD.db");
    if (!QFileInfo(path).isFile())
        return QString();
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(path, SqliteClass::bankKey(), SqliteClass::BankAt::File) != 2)
        return QString();
    QSqlQuery q(db->database());
    QString marker;
    if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() && q.value(0).toString() == QLatin1String("ok")) {
        QSqlQuery m(db->database());
        if (m.exec(QStringLiteral("select value from sysConfig where key = 'powercutMarker'")) && m.next())
            marker = m.value(0).toString();
    }
    q.clear();
    db->closeDatabase();
    return marker;
}

// --- answers, notes and favourites of the bank ----------------------------------------------
// Operation i touches question i + 1: an answer, a note or a favourite mark, each with a value
// of its own.
int runAnswers(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder) != 2)
        return result(QStringLiteral("cannot open"));
    for (int i = 0; i < kQuestions; ++i) {
        int rc;
        if (i % 3 == 0)
            rc = db->saveAnswer(i + 1, QStringLiteral("P%1").arg(i), AnswerState::Wrong, journalCode(JournalKind::Answer));
        else if (i % 3 == 1)
            rc = db->saveNote(i + 1, QStringLiteral("powercut %1").arg(i));
        else
            rc = db->saveFavourite(i + 1, 1000 + i);
        if (rc != 0)
            return result(QStringLiteral("save failed: ") + db->lastError());
        ack(i + 1);
    }
    return 0;
}

int checkAnswers(const QString &folder, int acknowledged)
{
    if (bankMarker(folder).isEmpty())
        return result(QStringLiteral("corrupt bank: %1").arg(SqliteClass::getSqliteClass()->lastError()));
    SqliteClass *db = SqliteClass::getSqliteClass();
    db->openDatabase(folder + QStringLiteral("/DarezedAD.db"), SqliteClass::bankKey(), SqliteClass::BankAt::File);
    for (int i = 0; i < acknowledged; ++i) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("select userAnswer, userNote, userFav from tQue where queId = ?"));
        q.addBindValue(i + 1);
        if (!q.exec() || !q.next())
            return result(QStringLiteral("corrupt: question %1 unreadable").arg(i + 1));
        const QString want = i % 3 == 0 ? QStringLiteral("P%1").arg(i)
            : i % 3 == 1               ? QStringLiteral("powercut %1").arg(i)
                                       : QString::number(1000 + i);
        if (q.value(i % 3).toString() != want)
            return result(QStringLiteral("lost: operation %1 of %2").arg(i + 1).arg(acknowledged));
    }
    return result(QStringLiteral("ok"));
}

// --- Jotpad notes ----------------------------------------------------------------------------
int runNotes(const QString &folder)
{
    jotpad::SqliteClass *store = jotpad::SqliteClass::instance();
    if (store->openStore(folder + QStringLiteral("/NoteBook.db")) != 0)
        return result(QStringLiteral("cannot open"));
    for (int i = 0; i < 100000; ++i) {
        jotpad::NoteRecord note;
        note.key = QStringLiteral("20260101%1").arg(i, 9, 10, QLatin1Char('0'));
        note.v1 = QStringLiteral("2026-01-01 10:00:00:000");
        note.v2 = QStringLiteral("006");
        note.v3 = QStringLiteral("note %1").arg(i);
        note.v4 = note.v6 = note.v7 = QStringLiteral("1");
        note.v8 = QStringLiteral("0");
        if (store->storeNote(&note) != 0)
            return result(QStringLiteral("save failed: ") + store->getLastError());
        ack(i + 1);
    }
    return 0;
}

int checkNotes(const QString &folder, int acknowledged)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(folder + QStringLiteral("/NoteBook.db"));
    if (!db.open())
        return result(QStringLiteral("corrupt: does not open"));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok"))
        return result(QStringLiteral("corrupt store"));
    QSqlQuery n(db);
    if (!n.exec(QStringLiteral("select count(*) from ConfigTable where V2 = '006'")) || !n.next())
        return result(QStringLiteral("corrupt: no table"));
    const int count = n.value(0).toInt();
    if (count < acknowledged)
        return result(QStringLiteral("lost: %1 notes of %2").arg(count).arg(acknowledged));
    return result(QStringLiteral("ok"));
}

// --- Config.ini ------------------------------------------------------------------------------
int runConfig(const QString &folder)
{
    QDir::setCurrent(folder);
    for (int i = 1; i < 100000; ++i) {
        PublicData::getPublicData()->setConfigValue(QStringLiteral("Trial/Counter"), QString::number(i));
        ack(i);
    }
    return 0;
}

int checkConfig(const QString &folder, int acknowledged)
{
    QDir::setCurrent(folder);
    ConfigIni ini;
    if (ini.status() != QSettings::NoError || ini.value(QStringLiteral("Skin/SkinName")).toString() != QStringLiteral("绿色"))
        return result(QStringLiteral("corrupt Config.ini"));
    const int value = ini.value(QStringLiteral("Trial/Counter")).toInt();
    if (value < acknowledged)
        return result(QStringLiteral("lost: counter %1 of %2").arg(value).arg(acknowledged));
    return result(QStringLiteral("ok"));
}

// --- package installation (a reinstall over an installed subject) ----------------------------
int prepareInstall(const QString &folder)
{
    QDir::setCurrent(folder);
    {
        ConfigIni ini;
        ini.setValue(ConfigKeys::DBPath, QStringLiteral("data/ZYYS"));
    }
    if (!makeBank(folder + QLatin1Char('/') + kSubject, QStringLiteral("old")))
        return 1;
    ZipFixtures::writeFile(folder + QLatin1Char('/') + kSubject + QStringLiteral("/images/old.png"), "old");
    QTemporaryDir temp;
    if (!makeBank(temp.path(), QStringLiteral("new")))
        return 1;
    QList<ZipFixtures::Entry> images;
    for (int i = 0; i < 20; ++i)
        images << ZipFixtures::Entry{QStringLiteral("images/q%1.png").arg(i), ZipFixtures::noise(20000, i)};
    const QByteArray package = ZipFixtures::zipBytes(
        {{QStringLiteral("DarezedAD.db"), ZipFixtures::readFile(temp.filePath(QStringLiteral("DarezedAD.db")))},
         {QStringLiteral("images.zip"), ZipFixtures::zipBytes(images), false, true}});
    QDir().mkpath(folder + QStringLiteral("/IniFilePath"));
    return ZipFixtures::writeFile(folder + QStringLiteral("/IniFilePath/p.zip"), package) ? 0 : 1;
}

int runInstall(const QString &folder)
{
    QDir::setCurrent(folder);
    auto *installer = new PackageInstaller(QStringLiteral("IniFilePath/p.zip"), QLatin1String(kSubject),
                                           SqliteClass::bankKey());
    QObject::connect(installer, &PackageInstaller::sendInstalled, qApp, [](bool ok, QString message, QString detail) {
        if (!ok) {
            result(QStringLiteral("install failed: %1 %2").arg(message, detail));
            qApp->exit(1);
            return;
        }
        // As the catalogue does once the install reports success.
        PublicData::getPublicData()->setConfigValue(ConfigKeys::DBPath, QLatin1String(kSubject));
        ack(1);
    });
    installer->start();
    return qApp->exec();
}

int checkInstall(const QString &folder, int acknowledged)
{
    QDir::setCurrent(folder);
    const QString subject = folder + QLatin1Char('/') + kSubject;
    const QString marker = bankMarker(subject);
    if (marker.isEmpty())
        return result(QStringLiteral("corrupt: the subject has no whole bank"));
    const QString path = ConfigIni().value(ConfigKeys::DBPath).toString();
    if (acknowledged > 0) {
        if (marker != QLatin1String("new") || path != QLatin1String(kSubject))
            return result(QStringLiteral("lost: bank %1, Data/DBPath %2").arg(marker, path));
        for (int i = 0; i < 20; ++i) {
            if (ZipFixtures::readFile(subject + QStringLiteral("/images/q%1.png").arg(i)) != ZipFixtures::noise(20000, i))
                return result(QStringLiteral("lost: picture %1").arg(i));
        }
    }
    if (path == QLatin1String(kSubject) && marker != QLatin1String("new"))
        return result(QStringLiteral("corrupt: Data/DBPath names a subject whose new bank is not there"));
    return result(QStringLiteral("ok (%1 bank)").arg(marker));
}

// --- a lesson download -----------------------------------------------------------------------
int runLesson(const QString &folder)
{
    auto *server = new TestHttpServer;
    if (!server->start())
        return result(QStringLiteral("no server"));
    server->route("GET", QStringLiteral("/v/lesson.mp4"), TestHttpServer::Reply::file(lessonBody()));
    auto *download = new DownLoadVideoFilesQThread;
    QObject::connect(download, &DownLoadVideoFilesQThread::sendDownloadFinished, qApp, [](const QString &) { ack(1); });
    QObject::connect(download, &DownLoadVideoFilesQThread::sendDownloadFailed, qApp, [](const QString &m) {
        result(QStringLiteral("download failed: ") + m);
        qApp->exit(1);
    });
    if (download->downloadFile(server->baseUrl() + QStringLiteral("/v/lesson.mp4"), folder + QStringLiteral("/lesson")) != 0)
        return result(QStringLiteral("download not started"));
    return qApp->exec();
}

int checkLesson(const QString &folder, int acknowledged)
{
    const QString lesson = folder + QStringLiteral("/lesson/lesson.mp4");
    const bool there = QFileInfo(lesson).isFile();
    if (there && ZipFixtures::readFile(lesson) != lessonBody())
        return result(QStringLiteral("corrupt: lesson of %1 bytes").arg(QFileInfo(lesson).size()));
    if (acknowledged > 0 && !there)
        return result(QStringLiteral("lost: lesson gone"));
    return result(there ? QStringLiteral("ok (lesson there)") : QStringLiteral("ok (no lesson)"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: powercut prepare|run|check <path> <folder> [acknowledged]\n");
        return 2;
    }
    const QString action = args.at(1);
    const QString path = args.at(2);
    const QString folder = QDir(args.at(3)).absolutePath();
    const int acknowledged = args.size() > 4 ? args.at(4).toInt() : 0;
    if (action == QLatin1String("prepare")) {
        QDir().mkpath(folder);
        if (path == QLatin1String("answers"))
            return makeBank(folder, QStringLiteral("bank")) ? 0 : 1;
        if (path == QLatin1String("config")) {
            QDir::setCurrent(folder);
            ConfigIni ini;
            ini.setValue(QStringLiteral("Skin/SkinName"), QStringLiteral("绿色"));
            return 0;
        }
        if (path == QLatin1String("install"))
            return prepareInstall(folder);
        if (path == QLatin1String("notes")) // the store as Jotpad leaves it at its first start
            return jotpad::SqliteClass::instance()->openStore(folder + QStringLiteral("/NoteBook.db")) == 0 ? 0 : 1;
        return 0; // lesson: an empty folder
    }
    if (action == QLatin1String("run")) {
        if (path == QLatin1String("answers"))
            return runAnswers(folder);
        if (path == QLatin1String("notes"))
            return runNotes(folder);
        if (path == QLatin1String("config"))
            return runConfig(folder);
        if (path == QLatin1String("install"))
            return runInstall(folder);
        if (path == QLatin1String("lesson"))
            return runLesson(folder);
    }
    if (action == QLatin1String("check")) {
        if (path == QLatin1String("answers"))
            return checkAnswers(folder, acknowledged);
        if (path == QLatin1String("notes"))
            return checkNotes(folder, acknowledged);
        if (path == QLatin1String("config"))
            return checkConfig(folder, acknowledged);
        if (path == QLatin1String("install"))
            return checkInstall(folder, acknowledged);
        if (path == QLatin1String("lesson"))
            return checkLesson(folder, acknowledged);
    }
    std::fprintf(stderr, "unknown %s %s\n", qPrintable(action), qPrintable(path));
    return 2;
}
