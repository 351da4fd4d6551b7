// The one place that words failures for the user (widgets/FailureWords.h): every text it can
// produce, for every step and cause, carries no statement, no Latin word and no number beyond
// the place it names, says what failed first and why after; a damaged bank is told once, with
// the offer of 数据修复, whichever page meets it; every other failure in a box of the page's
// window with its cause.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestSupport.h"
#include "core/FailureCause.h"
#include "core/QuestionTypes.h"
#include "bankhome/RecordListPage.h"
#include "core/PublicIniData.h"
#include "exam/ComputerExamForm.h"
#include "reports/NewKnowWidget.h"
#include "dataservices/SafeUnzip.h"
#include "jotpad/StoreNotice.h"
#include "platform/DurableFile.h"
#include "platform/DurableIni.h"
#include "shell/StudyApplication.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"

using FailureWords::Step;
using ShellTestTools::topLevels;

namespace {
// The places a failure names, as the program would: files of every kind and folders, with
// Latin letters, digits and an SQL word in them (they belong to the place, not the text).
const QStringList kPlaces = {
    QStringLiteral("/home/user7/studydesk/data/installnew_N12/DarezedAD.db"),
    QStringLiteral("/home/user7/studydesk/data/installnew_N12/BKDarezedAD.db"),
    QStringLiteral("/opt/select from/Config.ini"),
    QStringLiteral("/home/user7/studydesk/DataRecovery"),
    QStringLiteral("/home/user7/studydesk/DataRecovery/installnew_ZY1.zip"),
    QStringLiteral("/home/user7/studydesk/data/ZY/DarezedAD.db.repair"),
    QString(),
};

// Every failure text of both programs, as tools/failurewords prints them: each studydesk step with
// each cause and place, each Jotpad notice with each kind of failure of its note store.
QStringList everyText()
{
    QStringList texts;
    for (const Step step : FailureWords::allSteps()) {
        for (const FailureCause cause : FailureCauses::all()) {
            for (const QString &place : kPlaces)
                texts << FailureWords::text(step, cause, place);
        }
    }
    for (const jotpad::StoreNotice::Told told : jotpad::StoreNotice::allTold()) {
        for (const jotpad::NoteFailure kind : jotpad::StoreNotice::allFailures()) {
            for (bool fileThere : {true, false})
                texts << jotpad::StoreNotice::text(told, jotpad::StoreNotice::reason(kind, QStringLiteral("/home/user7/jotpad/NoteBook.db")), fileThere);
        }
    }
    return texts;
}

// An ASCII comma, full stop, colon, semicolon, question or exclamation mark or parenthesis beside
// a Chinese character or a Chinese mark: Chinese sentences take Chinese punctuation.
const QRegularExpression &asciiBesideChinese()
{
    static const QRegularExpression mixed(
        QStringLiteral("[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}“”][,.:;?!()]|[,.:;?!()][\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}“”]"));
    return mixed;
}

// The words a form shows (a label's or a button's text, a title, a tool tip, a box's entries):
// every string of the form that is not marked as no text for the user (a style sheet, a name),
// rich text without its tags, each with the form's name and line.
QStringList formTexts(const QString &form)
{
    QFile file(form);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("%1: not read").arg(form)};
    QStringList texts;
    QXmlStreamReader xml(&file);
    const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("string")
            || xml.attributes().value(QStringLiteral("notr")) == QLatin1String("true"))
            continue;
        const qint64 line = xml.lineNumber();
        QString text = xml.readElementText();
        text.remove(QRegularExpression(QStringLiteral("<head>.*</head>|<style[^>]*>.*</style>"),
                                       QRegularExpression::DotMatchesEverythingOption));
        text.remove(tag);
        // A space written as an entity; an option's letter keeps its dot ("A.正确") as every
        // option of a question does.
        text.remove(QRegularExpression(QStringLiteral("&[A-Za-z]+;")));
        text.remove(QRegularExpression(QStringLiteral("^[A-Z]\\.")));
        texts << QStringLiteral("%1:%2: %3").arg(QFileInfo(form).fileName()).arg(line).arg(text);
    }
    return texts;
}

QList<ChoiceDialog *> shownQuestions()
{
    QList<ChoiceDialog *> shown;
    for (ChoiceDialog *d : topLevels<ChoiceDialog>()) {
        if (d->isVisible())
            shown << d;
    }
    return shown;
}

QList<MyMessageBox *> shownBoxes()
{
    QList<MyMessageBox *> shown;
    for (MyMessageBox *b : topLevels<MyMessageBox>()) {
        if (b->isVisible())
            shown << b;
    }
    return shown;
}
} // namespace

class tst_FailureWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void cleanup()
    {
        ShellFixtures::cleanUp();
        FailureWords::RepairOffer::instance().forget();
    }

    // Every text of every step and cause: what failed, "：", why, in Chinese; nothing of a
    // statement, of English or of an error number outside the place it names.
    void noStatementNoLatinNoNumber()
    {
        const QRegularExpression latinOrDigit(QStringLiteral("[A-Za-z0-9]"));
        int texts = 0;
        for (const Step step : FailureWords::allSteps()) {
            const QString head = FailureWords::text(step, FailureCause::Unknown).section(QStringLiteral("："), 0, 0);
            QVERIFY2(!head.isEmpty(), qPrintable(FailureWords::name(step)));
            for (const FailureCause cause : FailureCauses::all()) {
                for (const QString &place : kPlaces) {
                    const QString text = FailureWords::text(step, cause, place);
                    ++texts;
                    const QString row = FailureWords::name(step) + QLatin1Char('/') + FailureCauses::name(cause) + QLatin1Char('/') + place
                        + QStringLiteral(": ") + text;
                    QVERIFY2(text.startsWith(head + QStringLiteral("：")), qPrintable(row));
                    QVERIFY2(text.endsWith(QStringLiteral("。")), qPrintable(row));
                    QString rest = text;
                    rest.remove(QDir::toNativeSeparators(place));
                    QVERIFY2(!rest.contains(latinOrDigit), qPrintable(row));
                    // The reason is more than the step's own words.
                    QVERIFY2(rest.size() > head.size() + 4, qPrintable(row));
                }
            }
        }
        QVERIFY(texts > 1000);
    }

    // Chinese sentences take Chinese punctuation: no ASCII comma, full stop, colon, semicolon,
    // question or exclamation mark beside a Chinese character or a Chinese mark, in any text of
    // either program (the places named are left out: a path keeps its own dots).
    void noAsciiPunctuationBesideChinese()
    {
        const QRegularExpression &mixed = asciiBesideChinese();
        QVERIFY(mixed.isValid());
        const QStringList texts = everyText();
        QVERIFY(texts.size() > 1000);
        for (QString text : texts) {
            const QString row = text;
            for (const QString &place : kPlaces + QStringList{QStringLiteral("/home/user7/jotpad/NoteBook.db"), QStringLiteral("/home/user7/jotpad")}) {
                if (!place.isEmpty())
                    text.remove(QDir::toNativeSeparators(place));
            }
            QVERIFY2(!mixed.match(text).hasMatch(), qPrintable(row));
        }
    }

    // The same for the words the forms of both programs show and for the captions of the
    // question types (the sections of an exam are named by them).
    void formsAndTypeCaptionsTakeChinesePunctuation()
    {
        const QString source = TestSupport::sourceDir();
        QVERIFY(!source.isEmpty());
        QStringList texts;
        int forms = 0;
        QDirIterator it(source + QStringLiteral("/forms"), {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            texts << formTexts(it.next());
            ++forms;
        }
        QVERIFY(forms > 50);
        QVERIFY(texts.size() > 300);
        for (int code = 0; code <= 20; ++code)
            texts << QStringLiteral("type %1: %2").arg(code).arg(QString::fromUtf8(QuestionTypes::type(code).examCaption).arg(QStringLiteral("A1型题")));
        QStringList mixed;
        for (const QString &text : qAsConst(texts)) {
            if (text.contains(asciiBesideChinese()))
                mixed << text;
        }
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(QLatin1Char('\n'))));
    }

    // One vocabulary for both programs: a cause reads the same whichever part meets it (the
    // bank's steps, a settings file, a download's unpacking, Jotpad's note store).
    void oneWordingForEachCause_data()
    {
        const QString folder = QStringLiteral("/home/user7/学习 文件夹");
        const QString store = folder + QStringLiteral("/NoteBook.db");
        using jotpad::NoteFailure;
        using jotpad::StoreNotice::reason;
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("expected");
        const QString full = QStringLiteral("磁盘空间不足，无法写入“%1”，请先腾出磁盘空间").arg(folder);
        QTest::newRow("full disk: a step of the bank") << FailureWords::text(Step::Backup, FailureCause::DiskFull, folder) << full;
        QTest::newRow("full disk: a file written durably") << DurableFile::diskFullMessage(folder) << full;
        QTest::newRow("full disk: a settings file") << DurableIni::failureMessage(folder + QStringLiteral("/Config.ini"), true) << full;
        SafeUnzip::Result unpacked;
        unpacked.failure = SafeUnzip::Failure::DiskFull;
        unpacked.folder = folder;
        QTest::newRow("full disk: a package unpacked") << SafeUnzip::describe(unpacked) << full;
        QTest::newRow("full disk: the note store") << reason(NoteFailure::DiskFull, store) << full;
        const QString readOnlyFolder = QStringLiteral("文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试").arg(folder);
        QTest::newRow("read-only folder: a step of the bank") << FailureWords::text(Step::SaveAnswer, FailureCause::ReadOnlyFolder, folder)
                                                               << readOnlyFolder;
        QTest::newRow("read-only folder: the note store") << reason(NoteFailure::FolderReadOnly, store) << readOnlyFolder;
        const QString othersFolder = QStringLiteral("没有写入“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限").arg(folder);
        QTest::newRow("another user's folder: a step of the bank") << FailureWords::text(Step::Restore, FailureCause::NoPermission, folder)
                                                                    << othersFolder;
        QTest::newRow("another user's folder: a file written durably") << DurableFile::notWritableMessage(folder, EACCES) << othersFolder;
        QTest::newRow("another user's folder: the note store") << reason(NoteFailure::FolderNoPermission, store) << othersFolder;
        const QString readOnlyDisk = QStringLiteral("“%1”所在的磁盘是只读的，无法写入").arg(folder);
        QTest::newRow("read-only disk: a step of the bank") << FailureWords::text(Step::SaveAnswer, FailureCause::ReadOnlyDisk, folder)
                                                             << readOnlyDisk;
        QTest::newRow("read-only disk: a file written durably") << DurableFile::notWritableMessage(folder, EROFS) << readOnlyDisk;
        QTest::newRow("read-only disk: the note store") << reason(NoteFailure::DiskReadOnly, store) << readOnlyDisk;
        const QString unreadable = QStringLiteral("没有读取“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限").arg(store);
        QTest::newRow("unreadable: a step of the bank") << FailureWords::text(Step::OpenBank, FailureCause::Unreadable, store) << unreadable;
        QTest::newRow("unreadable: the note store") << reason(NoteFailure::Unreadable, store) << unreadable;
        const QString folderInPlace = QStringLiteral("“%1”是一个文件夹，不是").arg(store);
        QTest::newRow("a folder in the file's place: a step of the bank")
            << FailureWords::text(Step::OpenBank, FailureCause::FolderInPlace, store) << folderInPlace;
        QTest::newRow("a folder in the file's place: the note store") << reason(NoteFailure::IsFolder, store) << folderInPlace;
    }
    void oneWordingForEachCause()
    {
        QFETCH(QString, told);
        QFETCH(QString, expected);
        QVERIFY2(told.contains(expected), qPrintable(told));
    }

    // The causes a user can act on are told apart, each in its own words (a row that falls
    // back on another cause's words is a fault).
    void causesToldApart()
    {
        const QString bank = QStringLiteral("/d/DarezedAD.db");
        QStringList seen;
        for (const FailureCause cause : FailureCauses::all()) {
            const QString why = FailureWords::text(Step::Restore, cause, bank).section(QStringLiteral("："), 1);
            QVERIFY2(!seen.contains(why), qPrintable(FailureCauses::name(cause) + ": " + why));
            seen << why;
        }
    }

    // The cause of a failure of the bank: decided by its code, the file system telling the
    // rest, never by its words (which here would mislead).
    void bankErrorsByCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("placeIsFolder");
        QTest::newRow("read-only (the connection's)") << 8 << int(FailureCause::ReadOnlyFile) << false;
        QTest::newRow("no permission (the connection's)") << 3 << int(FailureCause::ReadOnlyFile) << false;
        QTest::newRow("no journal could be made") << 14 << int(FailureCause::Unknown) << true;
        QTest::newRow("disk full") << 13 << int(FailureCause::DiskFull) << true;
        QTest::newRow("held") << 5 << int(FailureCause::Held) << false;
        QTest::newRow("a table held") << 6 << int(FailureCause::Held) << false;
        QTest::newRow("damaged") << 11 << int(FailureCause::Damaged) << false;
        QTest::newRow("not a bank") << 26 << int(FailureCause::Damaged) << false;
        QTest::newRow("other") << 10 << int(FailureCause::Unknown) << false;
        QTest::newRow("none") << -1 << int(FailureCause::Unknown) << false;
    }
    void bankErrorsByCode()
    {
        QFETCH(int, code);
        QFETCH(int, cause);
        QFETCH(bool, placeIsFolder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString bank = dir.filePath(QStringLiteral("DarezedAD.db"));
        QFile file(bank);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bank");
        file.close();
        const BankError error{QStringLiteral("update tQue set userStatus = '0':database or disk is full, locked, readonly"), code};
        const FileFailure found = FailureCauses::ofBankError(error, bank);
        QCOMPARE(FailureCauses::name(found.cause), FailureCauses::name(FailureCause(cause)));
        QCOMPARE(found.place, placeIsFolder ? QFileInfo(dir.path()).absoluteFilePath() : QFileInfo(bank).absoluteFilePath());
    }

    // What is in the bank's place, looked at before it is read: a folder, a link to nothing, a
    // link in a circle, nothing.
    void readCauses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("cause");
        QTest::newRow("a bank") << "file" << int(FailureCause::Unknown);
        QTest::newRow("a folder in its place") << "folder" << int(FailureCause::FolderInPlace);
        QTest::newRow("a link to nothing") << "dangling" << int(FailureCause::BrokenLink);
        QTest::newRow("a link in a circle") << "loop" << int(FailureCause::LinkLoop);
        QTest::newRow("nothing") << "none" << int(FailureCause::Missing);
    }
    void readCauses()
    {
        QFETCH(QString, kind);
        QFETCH(int, cause);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString bank = dir.filePath(QStringLiteral("DarezedAD.db"));
        if (kind == "file") {
            QFile f(bank);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(bank));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(dir.filePath("gone.db"), bank));
        } else if (kind == "loop") {
            QVERIFY(QFile::link(dir.filePath("other.db"), bank));
            QVERIFY(QFile::link(bank, dir.filePath("other.db")));
        }
        QCOMPARE(FailureCauses::name(FailureCauses::ofRead(bank).cause), FailureCauses::name(FailureCause(cause)));
        if (kind == "folder" || kind == "dangling" || kind == "loop")
            QCOMPARE(FailureCauses::name(FailureCauses::ofWrite(bank).cause), FailureCauses::name(FailureCause(cause)));
    }

    // Causes made real as a user meets them (the process works as the user "nobody" where it
    // runs as root, whom modes do not stop): each told as what the user must change, at the place
    // to change it.
    void causesOfSetUps_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("look"); // write, read, folder (made in "bank/sub"), errno (EACCES met writing)
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("place"); // under the test's folder
        QTest::newRow("own read-only file") << "readonly-file" << "write" << int(FailureCause::ReadOnlyFile) << "bank/DarezedAD.db";
        QTest::newRow("writable file in a read-only folder") << "readonly-folder" << "write" << int(FailureCause::ReadOnlyFolder) << "bank";
        QTest::newRow("writable file in a read-only folder, refused") << "readonly-folder" << "errno" << int(FailureCause::ReadOnlyFolder) << "bank";
        QTest::newRow("a file where the folder should be, written") << "file-for-folder" << "write" << int(FailureCause::FileInPlace) << "bank";
        QTest::newRow("a file where the folder should be, read") << "file-for-folder" << "read" << int(FailureCause::FileInPlace) << "bank";
        QTest::newRow("a file where the folder should be, a folder made in it") << "file-for-folder" << "folder" << int(FailureCause::FileInPlace) << "bank";
        QTest::newRow("two closed folders, read") << "two-closed" << "read" << int(FailureCause::Unreadable) << "bank";
        QTest::newRow("two closed folders, written") << "two-closed" << "write" << int(FailureCause::Unreadable) << "bank";
        QTest::newRow("two closed folders, a folder made in the inner") << "two-closed" << "folder" << int(FailureCause::Unreadable) << "bank";
        QTest::newRow("read-only file system, file marked read-only") << "rofs-readonly-file" << "write" << int(FailureCause::ReadOnlyDisk) << "bank/DarezedAD.db";
        QTest::newRow("read-only file system, file marked read-only, refused") << "rofs-readonly-file" << "errno" << int(FailureCause::ReadOnlyDisk) << "bank/DarezedAD.db";
        QTest::newRow("read-only file system, writable file") << "rofs-writable-file" << "write" << int(FailureCause::ReadOnlyDisk) << "bank/DarezedAD.db";
        QTest::newRow("read-only file system, another user's file") << "rofs-others-file" << "write" << int(FailureCause::ReadOnlyDisk) << "bank/DarezedAD.db";
        QTest::newRow("read-only file system, no file yet") << "rofs-missing" << "write" << int(FailureCause::ReadOnlyDisk) << "bank";
    }
    void causesOfSetUps()
    {
        QFETCH(QString, setup);
        QFETCH(QString, look);
        QFETCH(int, cause);
        QFETCH(QString, place);
        if (::geteuid() != 0)
            QSKIP("the set-ups need root to make them (another user's file, a read-only mount)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const uid_t nobody = 65534;
        const QString bankFolder = dir.filePath(QStringLiteral("bank"));
        const QString bank = bankFolder + QStringLiteral("/DarezedAD.db");
        const QByteArray folderName = QFile::encodeName(bankFolder);
        const QByteArray fileName = QFile::encodeName(bank);
        const auto makeFile = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("bank") == 4;
        };
        bool mounted = false;
        if (setup == "file-for-folder") {
            QVERIFY(makeFile(bankFolder)); // "bank" is a file
        } else if (setup == "two-closed") {
            QVERIFY(QDir().mkpath(bankFolder + QStringLiteral("/inner")));
            QVERIFY(makeFile(bankFolder + QStringLiteral("/inner/DarezedAD.db")));
            QCOMPARE(::chmod(QFile::encodeName(bankFolder + QStringLiteral("/inner")).constData(), 0), 0);
            QCOMPARE(::chmod(folderName.constData(), 0), 0);
        } else {
            QVERIFY(QDir().mkpath(bankFolder));
            if (setup.startsWith(QLatin1String("rofs"))) {
                // A file system of its own, mounted read-only, in a mount namespace of this test.
                if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                    QSKIP("no mount namespace can be made here");
                QCOMPARE(::mount("tmpfs", folderName.constData(), "tmpfs", 0, "mode=0755"), 0);
                mounted = true;
            }
            if (setup != "rofs-missing")
                QVERIFY(makeFile(bank));
            // The user's own folder and file, but another user's file where the row says so.
            QCOMPARE(::chown(folderName.constData(), nobody, nobody), 0);
            if (setup != "rofs-missing" && setup != "rofs-others-file")
                QCOMPARE(::chown(fileName.constData(), nobody, nobody), 0);
            if (setup.endsWith(QLatin1String("readonly-file")))
                QCOMPARE(::chmod(fileName.constData(), 0444), 0);
            if (setup == "rofs-others-file")
                QCOMPARE(::chmod(fileName.constData(), 0644), 0);
            if (setup == "readonly-folder")
                QCOMPARE(::chmod(folderName.constData(), 0555), 0);
            if (mounted)
                QCOMPARE(::mount(nullptr, folderName.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        }
        const QString target = setup == "two-closed" ? bankFolder + QStringLiteral("/inner/DarezedAD.db") : bank;
        FileFailure found;
        {
            QVERIFY(::setegid(nobody) == 0 && ::seteuid(nobody) == 0);
            if (look == "write")
                found = FailureCauses::ofWrite(target);
            else if (look == "read")
                found = FailureCauses::ofRead(target);
            else if (look == "folder")
                found = FailureCauses::ofFolderWrite(QFileInfo(target).absolutePath() + QStringLiteral("/sub"));
            else
                found = FailureCauses::ofErrorNumber(EACCES, target);
            if (::seteuid(0) != 0 || ::setegid(0) != 0)
                qFatal("the test cannot become root again");
        }
        if (mounted)
            QCOMPARE(::umount2(folderName.constData(), MNT_DETACH), 0);
        if (setup == "two-closed") {
            ::chmod(folderName.constData(), 0755);
            ::chmod(QFile::encodeName(bankFolder + QStringLiteral("/inner")).constData(), 0755);
        }
        if (setup == "readonly-folder")
            ::chmod(folderName.constData(), 0755);
        QCOMPARE(FailureCauses::name(found.cause), FailureCauses::name(FailureCause(cause)));
        QCOMPARE(found.place, QFileInfo(dir.filePath(place)).absoluteFilePath());
        // And told as such: the cause's words with the place, no advice to take off a mark on a
        // read-only file system.
        const QString told = FailureWords::text(Step::SaveSettings, found);
        QVERIFY2(told.contains(QDir::toNativeSeparators(found.place)), qPrintable(told));
        if (found.cause == FailureCause::ReadOnlyDisk)
            QVERIFY2(!told.contains(QStringLiteral("只读属性")), qPrintable(told));
    }

    // A program folder that cannot be written (the user's own, read-only, as "nobody" where the
    // test runs as root): a setting that says what the file holds already writes nothing and
    // tells nothing; what the program keeps for itself is not told at every start; a setting the
    // user chose is told once in the run, by its name, with the cause.
    void settingsNotKeptToldOnceByName()
    {
        if (::geteuid() != 0)
            QSKIP("the set-up needs root to make the folder the user's own");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        const QString config = folder + QStringLiteral("/Config.ini");
        {
            ConfigIni ini(config);
            ini.setValue(ConfigKeys::SkinImage, QStringLiteral("blue"));
            ini.setValue(ConfigKeys::VersionProgram, QStringLiteral("1.0"));
        }
        const uid_t nobody = 65534;
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
        QCOMPARE(::chown(QFile::encodeName(config).constData(), nobody, nobody), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        ConfigIni::setWriteFailureHandler(&StudyApplication::tellSettingsNotSaved);
        const QByteArray before = [&] { QFile f(config); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
        QStringList toldAt;
        const auto told = [&toldAt](const char *step) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            for (MyMessageBox *box : shownBoxes()) {
                toldAt << QString::fromLatin1(step) + QStringLiteral(": ") + box->message();
                box->close();
            }
        };
        QVERIFY(::setegid(nobody) == 0 && ::seteuid(nobody) == 0);
        {
            ConfigIni ini(config); // as every start: what is there already
            ini.setValue(ConfigKeys::SkinImage, QStringLiteral("blue"));
            ini.setValue(ConfigKeys::VersionProgram, QStringLiteral("1.0"));
        }
        told("unchanged");
        {
            ConfigIni ini(config); // the program's own: raised at a start
            ini.setValue(ConfigKeys::VersionProgram, QStringLiteral("2.0"));
        }
        told("the program's own");
        {
            ConfigIni ini(config); // the user chose another skin
            ini.setValue(ConfigKeys::SkinImage, QStringLiteral("green"));
        }
        told("the user's");
        {
            ConfigIni ini(config); // and another
            ini.setValue(ConfigKeys::SkinImage, QStringLiteral("red"));
        }
        told("the user's again");
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            qFatal("the test cannot become root again");
        ConfigIni::setWriteFailureHandler({});
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(toldAt, QStringList{QStringLiteral("the user's: 设置“皮肤”没有保存：文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试。")
                                         .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()))});
        const QByteArray after = [&] { QFile f(config); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
        QCOMPARE(after, before);
    }

    // A damaged bank met by two pages: one question, with 数据修复 on its button; choosing it
    // asks for the repair. Another bank (after a restore or a repair) is told again.
    void damagedBankOfferedOnce()
    {
        QWidget first;
        QWidget second;
        first.show();
        second.show();
        const BankError damaged{QStringLiteral("select 1:database disk image is malformed"), 11};
        QSignalSpy wanted(&FailureWords::RepairOffer::instance(), &FailureWords::RepairOffer::repairWanted);
        FailureWords::tell(&first, Step::ReadRecentChapters, damaged);
        FailureWords::tell(&second, Step::ReadSections, damaged);
        QCOMPARE(FailureWords::meet(&second, Step::ClearRecords, damaged).section(QStringLiteral("："), 1),
                 QStringLiteral("题库文件已损坏，请使用“数据修复”修复题库。本节的记录没有改变。"));
        QVERIFY(FailureWords::forBox(&second, Step::SaveExamDate, damaged).isEmpty());
        QList<ChoiceDialog *> questions = shownQuestions();
        QCOMPARE(questions.size(), 1);
        QVERIFY(shownBoxes().isEmpty());
        QVERIFY2(questions.first()->message().startsWith(QStringLiteral("最近的学习记录未能读出：题库文件已损坏")),
                 qPrintable(questions.first()->message()));
        auto *repair = questions.first()->findChild<QPushButton *>(QStringLiteral("pushButton_save"));
        QCOMPARE(repair->text(), QStringLiteral("数据修复"));
        QTest::mouseClick(repair, Qt::LeftButton);
        QCOMPARE(wanted.size(), 1);
        QVERIFY(TestSupport::waitUntil([] { return shownQuestions().isEmpty(); }));

        FailureWords::RepairOffer::instance().forget();
        FailureWords::tell(&first, Step::ReadRecords, damaged);
        QCOMPARE(shownQuestions().size(), 1);
    }

    // A page that read only a part of what it lists says what is listed and why the rest is
    // not, with the cause the bank's failure comes to (never a generic sentence of its own);
    // a damaged bank is offered the repair instead.
    void partReadToldWithItsCause_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");
        const QString held = QStringLiteral("题库正被其他程序使用，请关闭该程序后再试");
        QTest::newRow("a record list, the bank held") << 0 << 5 << QStringLiteral("记录没有全部读出：%1。列出的只是已读出的记录。").arg(held);
        QTest::newRow("the answered questions, the bank held")
            << 1 << 5 << QStringLiteral("做题记录没有全部读出：%1。列出的只是已读出的题目。").arg(held);
        QTest::newRow("an exam paper, the bank held") << 2 << 6 << QStringLiteral("试卷没有全部读出：%1。本次考试只含已读出的题目。").arg(held);
        QTest::newRow("a record list, the bank damaged") << 0 << 11 << QString();
        QTest::newRow("an exam paper, the bank damaged") << 2 << 26 << QString();
    }
    void partReadToldWithItsCause()
    {
        QFETCH(int, page);
        QFETCH(int, code);
        QFETCH(QString, told);
        QWidget window;
        window.show();
        const BankError error{QStringLiteral("select * from tQue:database is locked"), code};
        const QString words = page == 0 ? RecordListPage::readInPartText(&window, error)
            : page == 1                 ? NewKnowWidget::readInPartText(&window, error)
                                        : ComputerExamForm::paperReadInPartText(&window, error);
        QCOMPARE(words, told);
        // The damage is offered the repair (once), the rest told in the page's box.
        QCOMPARE(shownQuestions().size(), told.isEmpty() ? 1 : 0);
    }

    // Any other failure a page meets is told in a box of its window, with its cause.
    void otherFailuresToldWithTheirCause()
    {
        QWidget page;
        page.show();
        FailureWords::tell(&page, Step::DeleteLearningRecord, BankError{QStringLiteral("delete from ConfigTable:database is locked"), 5});
        const QList<MyMessageBox *> boxes = shownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->message(), QStringLiteral("学习记录没有删除：题库正被其他程序使用，请关闭该程序后再试。"));
        QVERIFY(shownQuestions().isEmpty());
    }
};

QTEST_MAIN(tst_FailureWords)
#include "tst_failurewords.moc"
