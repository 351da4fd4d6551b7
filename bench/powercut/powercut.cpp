// Power-cut trials: each saving path runs until the trial kills it, printing "ACK <n>" when the
// program tells the user that something is done; the check modes then look at what a power cut
// left on disk (after the recorder rebuilt the folder) and print one line: "ok", "corrupt" or
// "lost" with the reason. See README.md; trials.py drives it.
//
//   powercut prepare <path> <folder>   folder for a path: answers, notes, config, jotpadconfig,
//                                      install, lesson, backup, restore, repair, damagedrepair,
//                                      settingsrepair, firstpagerepair, indexes
//   powercut run <path> <folder>       the saving loop (killed by the trial)
//   powercut check <path> <folder> <acknowledged>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include <sqlcipher/sqlite3.h>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "core/AnswerStore.h"
#include "BankBuilder.h"
#include "TestHttpServer.h"
#include "ZipFixtures.h"
#include "core/BankWriter.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/BankFiles.h"
#include "core/IndexBuild.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/SubjectPackage.h"
#include "jotpad/NoteRecord.h"
#include "jotpad/JotpadState.h"
#include "jotpad/NoteStore.h"
#include "video/LessonDownloader.h"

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

bool makeBank(const QString &folder, const QString &marker, int questions = kQuestions)
{
    QDir().mkpath(folder);
    BankBuilder b(folder, SqliteClass::bankKey());
    BankBuilder::SyntheticSize size;
    size.questions = questions;
    size.options = questions * 4;
    size.chapters = 20;
    size.journalRows = 50;
    size.images = 0;
    return b.create() && b.addSynthetic(size)
        && b.addConfig(QStringLiteral("powercutMarker"), marker, QStringLiteral("powercut")) && b.finish();
}

// With POWERCUT_WAL set, the backup, restore and repair paths meet banks that another tool
// switched to WAL mode: when prepared, and again before each round (the program's own
// connection then follows the file into WAL mode until the program puts it back).
bool walTrials()
{
    return qEnvironmentVariableIsSet("POWERCUT_WAL");
}

// Switches the bank file at path to WAL mode as another tool would (when walTrials()).
bool switchToWal(const QString &path)
{
    if (!walTrials())
        return true;
    sqlite3 *tool = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &tool, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
    ok = ok && sqlite3_exec(tool, keying, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_free(keying);
    sqlite3_busy_timeout(tool, 2000);
    ok = ok && sqlite3_exec(tool, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(tool);
    return ok;
}

// The marker of the bank file at path when it opens with the key and passes the integrity
// check; empty otherwise.
QString fileMarker(const QString &path)
{
    // Opened read-write as the program opens it, so a journal left by the cut is rolled back.
    if (!QFileInfo(path).isFile())
        return QString();
    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(path, SqliteClass::bankKey(), SqliteClass::BankAt::File);
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(opened.error));
        return QString();
    }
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

// The marker of the subject's bank in folder (see fileMarker).
QString bankMarker(const QString &folder)
{
    return fileMarker(folder + QStringLiteral("/DarezedAD.db"));
}

// One value of the bank file at path (opened as fileMarker opens it); "<none>" when unreadable.
QString fileValue(const QString &path, const QString &statement)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(path, SqliteClass::bankKey(), SqliteClass::BankAt::File).state != SqliteClass::OpenState::Opened)
        return QStringLiteral("<none>");
    QString value = QStringLiteral("<none>");
    {
        QSqlQuery q(db->database());
        if (q.exec(statement) && q.next())
            value = q.value(0).toString();
    }
    db->closeDatabase();
    return value;
}

// --- answers, notes and favourites of the bank ----------------------------------------------
// Operation i touches question i + 1: an answer, a note or a favourite mark, each with a value
// of its own. They are asked of the bank writer as the pages ask them, all at once (the queue
// runs them in order), and acknowledged as their results arrive, as a page shows them saved.
int runAnswers(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
        return result(QStringLiteral("cannot open"));
    BankWriter &writer = BankWriter::instance();
    QObject page;
    std::vector<BankRequest<SavedAnswer>> answers;
    std::vector<BankRequest<SavedNote>> notes;
    std::vector<BankRequest<SavedFavourite>> favourites;
    int acknowledged = 0;
    int failed = 0;
    const auto saved = [&](int i) {
        if (i != acknowledged + 1) {
            ++failed;
            result(QStringLiteral("out of order: %1 after %2").arg(i).arg(acknowledged));
            QCoreApplication::exit(1);
            return;
        }
        acknowledged = i;
        ack(i);
        if (i == kQuestions)
            QCoreApplication::quit();
    };
    const auto refused = [&](const BankError &error) {
        ++failed;
        result(QStringLiteral("save failed: ") + error.text);
        QCoreApplication::exit(1);
    };
    for (int i = 0; i < kQuestions; ++i) {
        if (i % 3 == 0) {
            answers.push_back(writer.saveAnswer(i + 1, QStringLiteral("P%1").arg(i), AnswerState::Wrong));
            answers.back().then(&page, [&saved, i](const SavedAnswer &) { saved(i + 1); }).orElse(&page, refused);
        } else if (i % 3 == 1) {
            notes.push_back(writer.saveNote(i + 1, QStringLiteral("powercut %1").arg(i)));
            notes.back().then(&page, [&saved, i](const SavedNote &) { saved(i + 1); }).orElse(&page, refused);
        } else {
            // The writer stores a favourite as 1 (the bank's questions start at 0).
            favourites.push_back(writer.saveFavourite(i + 1, true));
            favourites.back().then(&page, [&saved, i](const SavedFavourite &) { saved(i + 1); }).orElse(&page, refused);
        }
    }
    const int code = QCoreApplication::exec();
    writer.finish();
    return failed > 0 ? code : 0;
}

int checkAnswers(const QString &folder, int acknowledged)
{
    if (bankMarker(folder).isEmpty())
        return result(QStringLiteral("corrupt bank"));
    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(folder + QStringLiteral("/DarezedAD.db"), SqliteClass::bankKey(),
                                                            SqliteClass::BankAt::File);
    if (!opened)
        return result(QStringLiteral("cannot open: %1").arg(opened.error));
    for (int i = 0; i < acknowledged; ++i) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("select userAnswer, userNote, userFav from tQue where queId = ?"));
        q.addBindValue(i + 1);
        if (!q.exec() || !q.next())
            return result(QStringLiteral("corrupt: question %1 unreadable").arg(i + 1));
        const QString want = i % 3 == 0 ? QStringLiteral("P%1").arg(i)
            : i % 3 == 1               ? QStringLiteral("powercut %1").arg(i)
                                       : QStringLiteral("1");
        if (q.value(i % 3).toString() != want)
            return result(QStringLiteral("lost: operation %1 of %2").arg(i + 1).arg(acknowledged));
    }
    return result(QStringLiteral("ok"));
}

// --- the bank's indexes, built on the writer with answers saved between them --------------------
// The bank of a package: no index of the data layer. The run builds them as the program does
// after its window is up (IndexBuild, one index per write of the bank writer), and saves an answer
// after each index, acknowledged as its result arrives; once all are built it drops them (after
// the writer's queue) and builds them again. Answer k goes to question k + 1 as "I<k>".
const int kIndexQuestions = 6000;
// How long the results of answers already in the bank may take to come at most.
const int kResultsBoundMs = 30000;

int runIndexes(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
        return result(QStringLiteral("cannot open"));
    BankWriter &writer = BankWriter::instance();
    IndexBuild build;
    QObject page;
    std::vector<BankRequest<SavedAnswer>> answers;
    int asked = 0;
    int acknowledged = 0;
    int failed = 0;
    QEventLoop *waiting = nullptr; // while the round's last answers are awaited
    QObject::connect(&build, &IndexBuild::progress, &page, [&](int, int) {
        if (asked >= kIndexQuestions)
            return;
        const int k = asked++;
        answers.push_back(writer.saveAnswer(k + 1, QStringLiteral("I%1").arg(k), AnswerState::Wrong));
        answers.back()
            .then(&page, [&, k](const SavedAnswer &) {
                if (k != acknowledged) {
                    ++failed;
                    result(QStringLiteral("out of order: %1 after %2").arg(k + 1).arg(acknowledged));
                    QCoreApplication::exit(1);
                    return;
                }
                ack(++acknowledged);
                if (waiting && acknowledged == asked)
                    waiting->quit();
            })
            .orElse(&page, [&](const BankError &error) {
                ++failed;
                result(QStringLiteral("save failed: ") + error.text);
                QCoreApplication::exit(1);
            });
    });
    QObject::connect(&build, &IndexBuild::finished, &page, [&] {
        // Every answer asked so far is in the bank; their results reach this thread as the
        // program takes them, in turns of its event loop (through the writer's hand-over, not
        // Qt's posted events), and are acknowledged before the indexes go.
        writer.finish();
        if (acknowledged < asked) {
            QEventLoop loop;
            QTimer bound;
            bound.setSingleShot(true);
            QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
            bound.start(kResultsBoundMs);
            waiting = &loop;
            loop.exec();
            waiting = nullptr;
        }
        if (failed > 0)
            return;
        if (acknowledged < asked) {
            ++failed;
            result(QStringLiteral("not acknowledged: %1 of %2 answers after %3 ms").arg(asked - acknowledged).arg(asked).arg(kResultsBoundMs));
            QCoreApplication::exit(1);
            return;
        }
        QStringList names;
        {
            BankResult<BankStatement> q = db->run(QStringLiteral("select name from sqlite_master where type='index' and name like 'sd!_%' escape '!'"));
            while (q && q->next())
                names << q->value(0).toString();
        }
        for (const QString &name : names) {
            if (!db->execSql(QStringLiteral("drop index %1").arg(name))) {
                result(QStringLiteral("cannot drop ") + name);
                QCoreApplication::exit(1);
                return;
            }
        }
        build.start();
    });
    build.start();
    const int code = QCoreApplication::exec();
    writer.finish();
    return failed > 0 ? code : 0;
}

int checkIndexes(const QString &folder, int acknowledged)
{
    if (bankMarker(folder).isEmpty())
        return result(QStringLiteral("corrupt bank"));
    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    if (!opened)
        return result(QStringLiteral("cannot open: %1").arg(opened.error));
    for (int k = 0; k < acknowledged; ++k) {
        BankResult<BankStatement> q = db->run(QStringLiteral("select userAnswer from tQue where queId = ?"), {k + 1});
        if (!q || !q->next())
            return result(QStringLiteral("corrupt: question %1 unreadable").arg(k + 1));
        if (q->value(0).toString() != QStringLiteral("I%1").arg(k))
            return result(QStringLiteral("lost: answer %1 of %2").arg(k + 1).arg(acknowledged));
    }
    // The next start finishes the build.
    if (const BankResult<> built = db->buildMissingIndexes(); !built)
        return result(QStringLiteral("corrupt: the build does not finish: ") + built.error());
    const BankResult<QStringList> missing = db->missingIndexes();
    if (!missing || !missing->isEmpty())
        return result(QStringLiteral("corrupt: indexes still missing after the build"));
    {
        BankResult<BankStatement> check = db->run(QStringLiteral("PRAGMA integrity_check"));
        if (!check || !check->next() || check->value(0).toString() != QLatin1String("ok"))
            return result(QStringLiteral("corrupt: integrity check after the build"));
    }
    db->closeDatabase();
    return result(QStringLiteral("ok"));
}

// --- Jotpad notes ----------------------------------------------------------------------------
// As the note book stores: each note inserted when typing pauses, then typed on and stored again
// while its first store may still run; the operations are asked of the note store a few ahead and
// acknowledged as their results arrive on the GUI thread (operation 2j + 1 inserts note j,
// 2j + 2 updates it). The store of a fresh folder numbers the keys from 1.
const int kNotesAhead = 4;

QString noteKey(int j)
{
    return QStringLiteral("20260101%1").arg(j + 1, 9, 10, QLatin1Char('0'));
}

QString noteText(int j, bool typedOn)
{
    return typedOn ? QStringLiteral("note %1, typed on").arg(j) : QStringLiteral("note %1").arg(j);
}

int runNotes(const QString &folder)
{
    jotpad::NoteStore &store = jotpad::NoteStore::instance();
    QObject page;
    int acknowledged = 0;
    int asked = 0;
    std::function<void()> askNext;
    const auto stored = [&](int operation, const jotpad::NoteResult<jotpad::StoredNote> &r) {
        if (!r) {
            result(QStringLiteral("save failed: ") + r.failure().text);
            QCoreApplication::exit(1);
            return;
        }
        if (operation != acknowledged + 1) {
            result(QStringLiteral("out of order: %1 after %2").arg(operation).arg(acknowledged));
            QCoreApplication::exit(1);
            return;
        }
        acknowledged = operation;
        ack(operation);
        askNext();
    };
    askNext = [&] {
        while (asked < acknowledged + kNotesAhead) {
            const int operation = ++asked;
            const int j = (operation - 1) / 2;
            jotpad::NoteRecord note;
            // A new note takes its key from the store, as the note book's do.
            note.key = operation % 2 == 1 ? store.newNoteKey(QDate(2026, 1, 1)) : noteKey(j);
            note.v1 = QStringLiteral("2026-01-01 10:00:00:000");
            note.v2 = QStringLiteral("006");
            note.v3 = noteText(j, operation % 2 == 0);
            note.v4 = note.v6 = note.v7 = QStringLiteral("1");
            note.v8 = QStringLiteral("0");
            if (note.key != noteKey(j)) {
                result(QStringLiteral("unexpected key %1 for note %2").arg(note.key).arg(j));
                QCoreApplication::exit(1);
                return;
            }
            store.storeNote(note, &page, [&stored, operation](const jotpad::NoteResult<jotpad::StoredNote> &r) { stored(operation, r); });
        }
    };
    store.open(folder + QStringLiteral("/NoteBook.db"), &page, [&askNext](const jotpad::NoteResult<void> &opened) {
        if (!opened) {
            result(QStringLiteral("cannot open: ") + opened.failure().text);
            QCoreApplication::exit(1);
            return;
        }
        askNext();
    });
    return QCoreApplication::exec();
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
    for (int operation = 1; operation <= acknowledged; ++operation) {
        const int j = (operation - 1) / 2;
        if (operation % 2 == 1 && operation + 1 <= acknowledged)
            continue; // its update is acknowledged too: looked at with it
        QSqlQuery n(db);
        n.prepare(QStringLiteral("select V3 from ConfigTable where Key = ? and V2 = '006'"));
        n.addBindValue(noteKey(j));
        if (!n.exec())
            return result(QStringLiteral("corrupt: no table"));
        if (!n.next())
            return result(QStringLiteral("lost: note %1 (operation %2 of %3)").arg(j).arg(operation).arg(acknowledged));
        const QString text = n.value(0).toString();
        // An insert acknowledged alone may be followed by its update on disk; an acknowledged
        // update must be there.
        if (text != noteText(j, true) && (operation % 2 == 0 || text != noteText(j, false)))
            return result(QStringLiteral("lost: note %1 reads \"%2\" (operation %3 of %4)").arg(j).arg(text).arg(operation).arg(acknowledged));
    }
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("select count(*) from ConfigTable")) || !count.next())
        return result(QStringLiteral("corrupt: no table"));
    if (count.value(0).toInt() < (acknowledged + 1) / 2)
        return result(QStringLiteral("lost: %1 notes of %2").arg(count.value(0).toInt()).arg((acknowledged + 1) / 2));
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

// --- Jotpad's Config.ini ----------------------------------------------------------------------
int runJotpadConfig(const QString &folder)
{
    QDir::setCurrent(folder);
    for (int i = 1; i < 100000; ++i) {
        if (!jotpad::JotpadState::writeConfig(QStringLiteral("Trial/Counter"), QString::number(i)))
            return result(QStringLiteral("write failed"));
        ack(i);
    }
    return 0;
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
    auto *download = new LessonDownloader;
    QObject::connect(download, &LessonDownloader::sendDownloadFinished, qApp, [](const QString &) { ack(1); });
    QObject::connect(download, &LessonDownloader::sendDownloadFailed, qApp, [](const QString &m) {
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

// After something is told as done, the user does nothing for a while: no later write (a save's
// journal, say) happens to sync the folder a rename lies in.
void idle()
{
    QThread::msleep(100);
}

// --- backup ----------------------------------------------------------------------------------
// Round i saves the answer "P<i>" to question 1, then backs the bank up to BKDarezedAD.db and
// acknowledges i once the backup is told as done.
int runBackup(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
        return result(QStringLiteral("cannot open"));
    for (int i = 1; i < 100000; ++i) {
        if (!switchToWal(folder + QStringLiteral("/DarezedAD.db")))
            return result(QStringLiteral("switch to WAL failed"));
        const BankResult<QString> saved = db->answers().saveAnswer(1, QStringLiteral("P%1").arg(i), AnswerState::Wrong, journalCode(JournalKind::Answer));
        if (!saved)
            return result(QStringLiteral("save failed: ") + saved.error());
        const BankFileOutcome backedUp = db->files().backupBank(folder + QStringLiteral("/BKDarezedAD.db"));
        if (!backedUp)
            return result(QStringLiteral("backup failed %1: %2").arg(int(backedUp.result)).arg(backedUp.error));
        ack(i);
        idle();
    }
    return 0;
}

int answerNumber(const QString &path)
{
    const QString answer = fileValue(path, QStringLiteral("select userAnswer from tQue where queId = 1"));
    return answer.startsWith(QLatin1Char('P')) ? answer.mid(1).toInt() : 0;
}

int checkBackup(const QString &folder, int acknowledged)
{
    if (bankMarker(folder).isEmpty())
        return result(QStringLiteral("corrupt bank"));
    const int live = answerNumber(folder + QStringLiteral("/DarezedAD.db"));
    const QString backup = folder + QStringLiteral("/BKDarezedAD.db");
    const bool there = QFileInfo(backup).isFile();
    if (there && fileMarker(backup).isEmpty())
        return result(QStringLiteral("corrupt backup"));
    if (acknowledged > 0) {
        if (!there)
            return result(QStringLiteral("lost: no backup after %1").arg(acknowledged));
        const int saved = answerNumber(backup);
        if (saved < acknowledged)
            return result(QStringLiteral("lost: backup %1 of %2").arg(saved).arg(acknowledged));
        if (live < saved)
            return result(QStringLiteral("lost: the bank holds answer %1, its backup %2").arg(live).arg(saved));
    }
    return result(QStringLiteral("ok (backup %1)").arg(there ? QString::number(answerNumber(backup)) : QStringLiteral("none")));
}

// --- restore ---------------------------------------------------------------------------------
// Three backups with markers s0, s1, s2; round i restores s<i mod 3> and acknowledges i. A rename
// that a power cut undid would bring back the restore before the last acknowledged one.
QString restoreSource(const QString &folder, int round)
{
    return folder + QStringLiteral("/s%1.db").arg(round % 3);
}

int prepareRestore(const QString &folder)
{
    if (!makeBank(folder, QStringLiteral("bank")))
        return 1;
    // Backups of a bank the program has opened: they hold the indexes it adds, so opening a
    // restored bank writes nothing (which would sync the folder).
    QTemporaryDir temp;
    SqliteClass *db = SqliteClass::getSqliteClass();
    for (int i = 0; i < 3; ++i) {
        const QString made = temp.filePath(QString::number(i));
        if (!makeBank(made, QStringLiteral("s%1").arg(i)) || db->openDatabase(made, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
            return 1;
        db->closeDatabase();
        if (!QFile::copy(made + QStringLiteral("/DarezedAD.db"), restoreSource(folder, i)) || !switchToWal(restoreSource(folder, i)))
            return 1;
    }
    return switchToWal(folder + QStringLiteral("/DarezedAD.db")) ? 0 : 1;
}

int runRestore(const QString &folder)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
        return result(QStringLiteral("cannot open"));
    for (int i = 1; i < 100000; ++i) {
        if (!switchToWal(folder + QStringLiteral("/DarezedAD.db")) || !switchToWal(restoreSource(folder, i)))
            return result(QStringLiteral("switch to WAL failed"));
        const BankFileOutcome restored = db->files().restoreBank(restoreSource(folder, i));
        if (!restored)
            return result(QStringLiteral("restore failed %1: %2").arg(int(restored.result)).arg(restored.error));
        ack(i);
        idle();
    }
    return 0;
}

int checkRestore(const QString &folder, int acknowledged)
{
    const QString marker = bankMarker(folder);
    if (marker.isEmpty())
        return result(QStringLiteral("corrupt bank"));
    // What the bank may hold: the last acknowledged restore's backup, or the next one's.
    const QStringList allowed = acknowledged > 0
        ? QStringList{QStringLiteral("s%1").arg(acknowledged % 3), QStringLiteral("s%1").arg((acknowledged + 1) % 3)}
        : QStringList{QStringLiteral("bank"), QStringLiteral("s1")};
    if (!allowed.contains(marker))
        return result(QStringLiteral("lost: the bank is %1 after restore %2").arg(marker).arg(acknowledged));
    return result(QStringLiteral("ok (%1)").arg(marker));
}

// --- repair ----------------------------------------------------------------------------------
// The user's bank (kQuestions questions, question 1 answered) is repaired again and again with
// a package of kQuestions + 20 questions from a loopback server; each repair told as done is
// acknowledged.
// firstpagerepair's bank lies where the catalogue installs a subject, and so says its subject.
QString g_repairData = QStringLiteral("data/ZY");

bool makeRepairBank(const QString &folder, int questions, bool answered)
{
    QDir().mkpath(folder);
    BankBuilder b(folder, SqliteClass::bankKey());
    BankBuilder::SyntheticSize size;
    size.questions = questions;
    size.options = questions * 4;
    size.chapters = 20;
    size.journalRows = 50;
    size.images = 0;
    bool ok = b.create() && b.addSynthetic(size) && b.addConfig(QStringLiteral("sysTypeGoods"), QStringLiteral("ZY"))
        && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[ZY_S]"));
    if (answered)
        ok = ok && b.exec(QStringLiteral("update tQue set userAnswer = 'B''s', userStatus = '2' where queId = 1"));
    return ok && b.finish();
}

int prepareRepair(const QString &folder)
{
    if (!makeRepairBank(folder + QLatin1Char('/') + g_repairData, kQuestions, true)
        || !switchToWal(folder + QLatin1Char('/') + g_repairData + QStringLiteral("/DarezedAD.db")))
        return 1;
    QTemporaryDir temp;
    if (!makeRepairBank(temp.path(), kQuestions + 20, false) || !switchToWal(temp.filePath(QStringLiteral("DarezedAD.db"))))
        return 1;
    const QByteArray package = ZipFixtures::zipBytes(
        {{QStringLiteral("DarezedAD.db"), ZipFixtures::readFile(temp.filePath(QStringLiteral("DarezedAD.db")))}});
    return ZipFixtures::writeFile(folder + QStringLiteral("/package.zip"), package) ? 0 : 1;
}

// damagedSubject: the bank cannot say its subject (settingsrepair, firstpagerepair) and the
// program read nothing of it at start: the repair finds it elsewhere (the backup's goods, whose
// package information links to ZY1; the folder's name).
int runRepair(const QString &folder, bool damagedSubject)
{
    QDir::setCurrent(folder);
    auto *server = new TestHttpServer;
    if (!server->start())
        return result(QStringLiteral("no server"));
    server->route("GET", QStringLiteral("/mobi/verDb.php"),
                  damagedSubject ? TestHttpServer::Reply::json("{\"downlink\":\"" + server->baseUrl().toUtf8() + "/install_ZY1.zip\"}")
                                 : TestHttpServer::Reply::json("{\"downlink\":\"unused\"}"));
    // The banks are synthetic: their own settings name the subject SYN01 (the backup's, where
    // the bank's own do not read).
    for (const QString &name : {QStringLiteral("/installnew_ZY1.zip"), QStringLiteral("/installnew_SYN01.zip")})
        server->route("GET", name, TestHttpServer::Reply::file(ZipFixtures::readFile(folder + QStringLiteral("/package.zip"))));
    {
        ConfigIni ini;
        ini.setValue(QStringLiteral("WebServices/ApiHost"), server->baseUrl());
        ini.setValue(QStringLiteral("WebServices/DownloadHost"), server->baseUrl());
    }
    if (!damagedSubject)
        PublicData::getPublicData()->subjectCode = QStringLiteral("ZY1");
    if (SqliteClass::getSqliteClass()->openDatabase(g_repairData, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened
        && !damagedSubject)
        return result(QStringLiteral("cannot open"));
    auto count = std::make_shared<int>(0);
    std::function<void()> next = [&next, count] {
        if (BankFiles::probeBankFile(g_repairData + QStringLiteral("/DarezedAD.db"), SqliteClass::bankKey())
            && !switchToWal(g_repairData + QStringLiteral("/DarezedAD.db"))) {
            result(QStringLiteral("switch to WAL failed"));
            qApp->exit(1);
            return;
        }
        auto *dialog = new DataRecoveryWidget;
        QObject::connect(dialog, &DataRecoveryWidget::sendDataRecovery, dialog, [dialog, &next, count] {
            ack(++*count);
            dialog->close();
            dialog->deleteLater();
            QTimer::singleShot(100, next); // the user does nothing for a while (see idle())
        });
        dialog->init(true);
    };
    next();
    return qApp->exec();
}

int checkRepair(const QString &folder, int acknowledged)
{
    const QString data = folder + QLatin1Char('/') + g_repairData;
    const QString live = data + QStringLiteral("/DarezedAD.db");
    // Opened as the program opens it (a journal left by the cut is rolled back), then checked.
    if (fileValue(live, QStringLiteral("PRAGMA integrity_check")) != QLatin1String("ok"))
        return result(QStringLiteral("corrupt bank"));
    const QString answer = fileValue(live, QStringLiteral("select userAnswer || userStatus from tQue where queId = 1"));
    if (answer != QLatin1String("B's2"))
        return result(QStringLiteral("lost: the user's answer (%1)").arg(answer));
    const int questions = fileValue(live, QStringLiteral("select count(*) from tQue")).toInt();
    if (questions != kQuestions && questions != kQuestions + 20)
        return result(QStringLiteral("corrupt: %1 questions").arg(questions));
    if (acknowledged > 0 && questions != kQuestions + 20)
        return result(QStringLiteral("lost: the repair told as done is not there (%1 questions)").arg(questions));
    const QString backup = data + QStringLiteral("/BKDarezedAD.db");
    if (QFileInfo(backup).isFile() && fileValue(backup, QStringLiteral("PRAGMA integrity_check")) != QLatin1String("ok"))
        return result(QStringLiteral("corrupt backup"));
    return result(QStringLiteral("ok (%1 questions)").arg(questions));
}

// --- repair of a damaged bank -------------------------------------------------------------
// As repair, on a bank of which one page (the root of examOutline, no record of the user's)
// was overwritten after the program had opened it once (so opening it writes nothing more):
// the first repair rescues the user's records into the package's bank and keeps the damaged
// file aside; the repairs after it are ordinary ones. "damaged.orig" keeps the damaged bytes.
// The repair's bank with one page overwritten: the root of the table rootOf, or the first page
// where rootOf is empty; a copy of it left beside it as the backup first where backupFirst.
int prepareDamagedBank(const QString &folder, const QString &rootOf, bool backupFirst)
{
    if (prepareRepair(folder) != 0)
        return 1;
    const QString data = folder + QLatin1Char('/') + g_repairData;
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
        return 1;
    int page = rootOf.isEmpty() ? 1 : 0;
    int pageSize = 0;
    {
        QSqlQuery q(db->database());
        if (!rootOf.isEmpty()) {
            q.prepare(QStringLiteral("select rootpage from sqlite_master where name = ?"));
            q.addBindValue(rootOf);
            if (q.exec() && q.next())
                page = q.value(0).toInt();
        }
        if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
            pageSize = q.value(0).toInt();
    }
    db->closeDatabase();
    QFile bank(data + QStringLiteral("/DarezedAD.db"));
    if (backupFirst && !QFile::copy(bank.fileName(), data + QStringLiteral("/BKDarezedAD.db")))
        return 1;
    if ((!rootOf.isEmpty() && page < 2) || pageSize < 512 || !bank.open(QIODevice::ReadWrite)
        || !bank.seek(qint64(page - 1) * pageSize) || bank.write(QByteArray(pageSize, char(0xA5))) != pageSize)
        return 1;
    bank.close();
    if (BankFiles::checkBankFile(bank.fileName(), SqliteClass::bankKey()))
        return 1;
    return ZipFixtures::writeFile(folder + QStringLiteral("/damaged.orig"), ZipFixtures::readFile(bank.fileName())) ? 0 : 1;
}

int prepareDamagedRepair(const QString &folder)
{
    return prepareDamagedBank(folder, QStringLiteral("examOutline"), false);
}

// What a repair of a damaged bank leaves of the damaged bank: every bank kept aside is the
// damaged one, and the damaged bank is still in place (not yet told as repaired) or kept
// aside. Empty where the repaired bank is in place, to be checked further.
std::optional<int> checkDamagedKeptAside(const QString &folder, int acknowledged)
{
    const QString data = folder + QLatin1Char('/') + g_repairData;
    const QString live = data + QStringLiteral("/DarezedAD.db");
    const QByteArray damaged = ZipFixtures::readFile(folder + QStringLiteral("/damaged.orig"));
    const QStringList kept = QDir(data).entryList({QStringLiteral("DarezedAD-damaged-*.db")});
    for (const QString &name : kept) {
        if (ZipFixtures::readFile(data + QLatin1Char('/') + name) != damaged)
            return result(QStringLiteral("corrupt: the damaged bank kept aside (%1) is not the damaged bank").arg(name));
    }
    if (ZipFixtures::readFile(live) == damaged) {
        if (acknowledged > 0)
            return result(QStringLiteral("lost: the repair told as done is not there (the damaged bank)"));
        return result(QStringLiteral("ok (the damaged bank, %1 kept aside)").arg(kept.size()));
    }
    if (kept.isEmpty())
        return result(QStringLiteral("lost: the damaged bank was replaced and not kept aside"));
    return std::nullopt;
}

int checkDamagedRepair(const QString &folder, int acknowledged)
{
    if (const std::optional<int> told = checkDamagedKeptAside(folder, acknowledged))
        return *told;
    return checkRepair(folder, acknowledged);
}

// --- repair of a bank that cannot say its subject ------------------------------------------
// settingsrepair: as damagedrepair, the page overwritten being the root of sysConfig (the bank
// opens, its settings do not read), with a backup beside it that knows the subject's goods.
// firstpagerepair: the first page overwritten (the bank does not open, nothing of it reads), in
// the catalogue's folder of the subject (data/installnew_ZY1), without a backup.
int prepareSubjectlessRepair(const QString &folder, bool firstPage)
{
    return firstPage ? prepareDamagedBank(folder, QString(), false) : prepareDamagedBank(folder, QStringLiteral("sysConfig"), true);
}

// As checkDamagedRepair; nothing of a bank whose first page is gone can be read, so the
// repaired bank is the package's with no answer of the user.
int checkFirstPageRepair(const QString &folder, int acknowledged)
{
    if (const std::optional<int> told = checkDamagedKeptAside(folder, acknowledged))
        return *told;
    const QString data = folder + QLatin1Char('/') + g_repairData;
    const QString live = data + QStringLiteral("/DarezedAD.db");
    if (fileValue(live, QStringLiteral("PRAGMA integrity_check")) != QLatin1String("ok"))
        return result(QStringLiteral("corrupt bank"));
    const int questions = fileValue(live, QStringLiteral("select count(*) from tQue")).toInt();
    if (questions != kQuestions + 20)
        return result(QStringLiteral("corrupt: %1 questions").arg(questions));
    const QString backup = data + QStringLiteral("/BKDarezedAD.db");
    if (QFileInfo(backup).isFile() && fileValue(backup, QStringLiteral("PRAGMA integrity_check")) != QLatin1String("ok"))
        return result(QStringLiteral("corrupt backup"));
    return result(QStringLiteral("ok (%1 questions)").arg(questions));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("POWERCUT_LOG")) // the program's log, to look into a run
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
    if (path == QLatin1String("firstpagerepair"))
        g_repairData = QStringLiteral("data/installnew_ZY1");
    if (action == QLatin1String("prepare")) {
        QDir().mkpath(folder);
        if (path == QLatin1String("answers"))
            return makeBank(folder, QStringLiteral("bank")) ? 0 : 1;
        if (path == QLatin1String("indexes"))
            return makeBank(folder, QStringLiteral("bank"), kIndexQuestions) ? 0 : 1;
        if (path == QLatin1String("config") || path == QLatin1String("jotpadconfig")) {
            QDir::setCurrent(folder);
            ConfigIni ini;
            ini.setValue(QStringLiteral("Skin/SkinName"), QStringLiteral("绿色"));
            return 0;
        }
        if (path == QLatin1String("install"))
            return prepareInstall(folder);
        if (path == QLatin1String("notes")) { // the store as Jotpad leaves it at its first start
            bool opened = false;
            jotpad::NoteStore::instance().open(folder + QStringLiteral("/NoteBook.db"), nullptr,
                                               [&opened](const jotpad::NoteResult<void> &r) { opened = r.ok(); });
            jotpad::NoteStore::instance().finish();
            QCoreApplication::sendPostedEvents();
            return opened ? 0 : 1;
        }
        if (path == QLatin1String("backup"))
            return makeBank(folder, QStringLiteral("bank")) && switchToWal(folder + QStringLiteral("/DarezedAD.db")) ? 0 : 1;
        if (path == QLatin1String("restore"))
            return prepareRestore(folder);
        if (path == QLatin1String("repair"))
            return prepareRepair(folder);
        if (path == QLatin1String("damagedrepair"))
            return prepareDamagedRepair(folder);
        if (path == QLatin1String("settingsrepair") || path == QLatin1String("firstpagerepair"))
            return prepareSubjectlessRepair(folder, path == QLatin1String("firstpagerepair"));
        return 0; // lesson: an empty folder
    }
    if (action == QLatin1String("run")) {
        if (path == QLatin1String("answers"))
            return runAnswers(folder);
        if (path == QLatin1String("indexes"))
            return runIndexes(folder);
        if (path == QLatin1String("notes"))
            return runNotes(folder);
        if (path == QLatin1String("config"))
            return runConfig(folder);
        if (path == QLatin1String("jotpadconfig"))
            return runJotpadConfig(folder);
        if (path == QLatin1String("install"))
            return runInstall(folder);
        if (path == QLatin1String("lesson"))
            return runLesson(folder);
        if (path == QLatin1String("backup"))
            return runBackup(folder);
        if (path == QLatin1String("restore"))
            return runRestore(folder);
        if (path == QLatin1String("repair") || path == QLatin1String("damagedrepair"))
            return runRepair(folder, false);
        if (path == QLatin1String("settingsrepair") || path == QLatin1String("firstpagerepair"))
            return runRepair(folder, true);
    }
    if (action == QLatin1String("check")) {
        if (path == QLatin1String("answers"))
            return checkAnswers(folder, acknowledged);
        if (path == QLatin1String("indexes"))
            return checkIndexes(folder, acknowledged);
        if (path == QLatin1String("notes"))
            return checkNotes(folder, acknowledged);
        if (path == QLatin1String("config") || path == QLatin1String("jotpadconfig"))
            return checkConfig(folder, acknowledged);
        if (path == QLatin1String("install"))
            return checkInstall(folder, acknowledged);
        if (path == QLatin1String("lesson"))
            return checkLesson(folder, acknowledged);
        if (path == QLatin1String("backup"))
            return checkBackup(folder, acknowledged);
        if (path == QLatin1String("restore"))
            return checkRestore(folder, acknowledged);
        if (path == QLatin1String("repair"))
            return checkRepair(folder, acknowledged);
        if (path == QLatin1String("damagedrepair") || path == QLatin1String("settingsrepair"))
            return checkDamagedRepair(folder, acknowledged);
        if (path == QLatin1String("firstpagerepair"))
            return checkFirstPageRepair(folder, acknowledged);
    }
    std::fprintf(stderr, "unknown %s %s\n", qPrintable(action), qPrintable(path));
    return 2;
}
