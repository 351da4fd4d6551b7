// A note store that cannot be opened or written, each cause made real (a read-only file or
// folder, a file or folder of another user, a full disk, a damaged file, a folder in the
// file's place): the user is told at start and at a failed store, with the cause and the file
// or folder it concerns, the typed text stays in the editor, and the file is left as it was.

#include "EventWait.h"
#include "FullDisk.h"
#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/FindBaseListView.h"
#include "jotpad/FindListViewDelegate.h"
#include "jotpad/JotpadState.h"
#include "jotpad/JotpadWindow.h"
#include "jotpad/NoteBookWidget.h"
#include "NoteFixture.h"
#include "OtherUser.h"
#include "jotpad/NoteStore.h"
#include "jotpad/StoreNotice.h"
#include "platform/DesktopDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include <sys/stat.h>

using namespace jotpad;

namespace {

const QString kStore = QStringLiteral("NoteBook.db");

// Visible message boxes of the window, oldest first.
QList<QMessageBox *> notices(QWidget *window)
{
    QList<QMessageBox *> shown;
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible())
            shown << box;
    }
    return shown;
}

// Screenshots for a person to look at: set JOTPAD_SHOT_DIR.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("JOTPAD_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}

// Waits, when it goes, for the writes asked of the store.
struct FinishStore
{
    ~FinishStore() { NoteStore::instance().finish(); }
};

NoteRecord makeNote(const QString &key, const QString &text)
{
    NoteRecord n;
    n.key = key;
    n.v1 = QStringLiteral("2024-06-21 09:00:00:000");
    n.v2 = QStringLiteral("006");
    n.v3 = text;
    n.v4 = n.v8 = QStringLiteral("0");
    n.v6 = n.v7 = QStringLiteral("1");
    return n;
}

QPoint rowPoint(NoteBookWidget *book, int row, std::optional<FindListViewDelegate::Badge> badge = std::nullopt)
{
    auto *list = book->findChild<FindBaseListView *>("listView");
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    return badge ? FindListViewDelegate::badgeRect(rect, *badge).center() : QPoint(rect.left() + 20, rect.center().y());
}

// The question's button that deletes the note.
QAbstractButton *deleteButton(QWidget *question)
{
    for (QAbstractButton *b : question->findChildren<QAbstractButton *>()) {
        if (b->isVisible() && b->text() == QStringLiteral("删除"))
            return b;
    }
    return nullptr;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestStoreFailure : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(jotpad_resources);
        DesktopDefaults::apply();
        QCoreApplication::setApplicationName("Jotpad");
        m_cwd = QDir::currentPath();
    }
    void cleanup()
    {
        NoteStore::instance().finish();
        NoteStore::setExtraConnectOptionsForTesting(QString());
        QDir::setCurrent(m_cwd);
    }

    // Reasons: "%1" the program folder, "%2" the store's file (as the user reads them).
    void toldAtStartAndAtStore_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("startReason"); // empty: the store opens
        QTest::addColumn<QString>("storeReason");
        QTest::newRow("garbage file") << "garbage" << "便签文件“%2”已损坏，无法使用" << "便签文件在启动时没有打开";
        QTest::newRow("damaged page") << "damaged" << "便签文件“%2”已损坏，无法使用" << "便签文件在启动时没有打开";
        QTest::newRow("folder in the file's place") << "folder" << "“%2”是一个文件夹，不是便签文件" << "便签文件在启动时没有打开";
        QTest::newRow("read-only file") << "readonly-file" << QString() << "便签文件“%2”是只读的，无法写入，请去掉它的只读属性后再试";
        QTest::newRow("read-only folder") << "readonly-folder" << QString() << "文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试";
        QTest::newRow("read-only folder, no file yet") << "readonly-folder-missing" << "文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试"
                                                       << "便签文件在启动时没有打开";
        QTest::newRow("no right to read the file") << "unreadable" << "没有读取“%2”的权限，请换用有权限的用户，或请电脑的管理员开放权限" << "便签文件在启动时没有打开";
        QTest::newRow("another user's file") << "others-file" << QString() << "没有写入“%2”的权限，请换用有权限的用户，或请电脑的管理员开放权限";
        QTest::newRow("another user's folder") << "others-folder" << QString() << "没有写入“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限";
        // Opened read-only by the connection (the file and folder may be written): nothing else is known.
        QTest::newRow("opened read-only, no file") << "readonly-missing" << "便签文件“%2”无法打开或写入" << "便签文件在启动时没有打开";
        QTest::newRow("opened read-only") << "readonly" << QString() << "便签文件“%2”是只读的，无法写入，请去掉它的只读属性后再试";
        // The disk fills up as the note is stored: its write is cut short after some bytes.
        QTest::newRow("full disk") << "full" << QString() << "磁盘空间不足，无法写入“%1”，请先腾出磁盘空间";
    }
    void toldAtStartAndAtStore()
    {
        QFETCH(QString, setup);
        QFETCH(QString, startReason);
        QFETCH(QString, storeReason);
        if (setup.startsWith("others") && !OtherUser::anotherOwnerPossible())
            QSKIP("only a test run as root can make a file of another owner");
        QTemporaryDir dir;
        const FinishStore finishFirst; // the window's last writes are made before the folder goes
        QVERIFY(dir.isValid());
        // The program folder, inside the test's own.
        const QString program = dir.filePath("program");
        QVERIFY(QDir().mkpath(program));
        QDir::setCurrent(program);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        const QString path = QDir(program).filePath(kStore);
        for (QString *reason : {&startReason, &storeReason})
            *reason = reason->replace("%1", QDir::toNativeSeparators(program)).replace("%2", QDir::toNativeSeparators(path));
        const QByteArray folder = QFile::encodeName(program);
        const QByteArray file = QFile::encodeName(path);
        if (setup == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("not a note store, but a damaged file of the user. ").repeated(200));
        } else if (setup == "folder") {
            QVERIFY(QDir(program).mkdir(kStore));
        } else if (!setup.endsWith("missing")) {
            QVERIFY(NoteFixture::open(path));
            QVERIFY(NoteFixture::store(makeNote("20240621080000001", "kept")));
            QVERIFY(NoteFixture::open(dir.filePath("elsewhere.db"))); // the file is let go
        }
        if (setup == "damaged") {
            // Every page after the first (the schema's) overwritten: the notes' table and its key index.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            QVERIFY(size > 4096);
            QVERIFY(f.seek(4096));
            f.write(QByteArray(int(size - 4096), 'x'));
        }
        // Taken before the rights are set: a user may not read back a file made unreadable.
        const QByteArray before = contents(path);
        QVERIFY(before.isEmpty() == (setup.endsWith("missing") || setup == "folder"));
        // The rights, as a user would find them (what the process is stopped by: see OtherUser).
        if (setup == "readonly-file")
            QCOMPARE(::chmod(file.constData(), 0444), 0);
        if (setup == "readonly-folder" || setup == "others-folder")
            QCOMPARE(::chmod(file.constData(), 0666), 0);
        if (setup.startsWith("readonly-folder"))
            QCOMPARE(::chmod(folder.constData(), 0555), 0);
        if (setup == "unreadable")
            QCOMPARE(::chmod(file.constData(), 0000), 0);
        if (setup == "others-file")
            QCOMPARE(::chmod(file.constData(), 0644), 0);
        if (setup == "others-folder")
            QCOMPARE(::chmod(folder.constData(), 0755), 0);
        if (setup == "readonly" || setup == "readonly-missing")
            NoteStore::setExtraConnectOptionsForTesting(QStringLiteral("QSQLITE_OPEN_READONLY"));
        const QStringList entries = QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Rows whose rights are to stop the program: as a user they stop (see OtherUser).
        const bool byRights = setup.startsWith("readonly-f") || setup == "unreadable" || setup.startsWith("others");
        std::unique_ptr<OtherUser> other(byRights ? new OtherUser(dir.path()) : nullptr);
        QVERIFY(!other || other->isValid());

        {
            JotpadWindow w;
            w.resize(650, 450);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY_WITH_TIMEOUT(w.calendar()->cells().size() == 42 && !w.calendar()->isLoading(), TestSupport::kWaitGuardMs);
            TestSupport::drainEvents(); // the notice at start is queued by the window's making
            QList<QMessageBox *> shown = notices(&w);
            if (startReason.isEmpty()) {
                QCOMPARE(shown.size(), 0);
            } else {
                QCOMPARE(shown.size(), 1);
                QVERIFY(NoteStore::instance().openFailure());
                QCOMPARE(shown.first()->text(), StoreNotice::startText(*NoteStore::instance().openFailure()));
                QVERIFY2(shown.first()->text().contains(QStringLiteral("（%1）").arg(startReason)), qPrintable(shown.first()->text()));
                // That the file was left as it was is said only of a note file there is.
                const bool fileThere = !setup.endsWith("missing") && setup != "folder";
                QVERIFY2(shown.first()->text().contains(QStringLiteral("原文件没有改动")) == fileThere, qPrintable(shown.first()->text()));
                QVERIFY(shown.first()->text().endsWith(QStringLiteral("。")));
                shot(shown.first(), "store-start-" + setup);
                shown.first()->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }

            std::unique_ptr<FullDisk::Limit> full(setup == "full" ? new FullDisk::Limit(program, 1000) : nullptr);
            // A new note is typed into; the store after the pause fails and is told once.
            CellData cell;
            cell.date = QDate::currentDate();
            w.receiveCheckTableView(cell);
            NoteBookWidget *book = w.noteBook();
            QVERIFY(book);
            book->findChild<QPushButton *>("pushButton_additem")->click();
            auto *edit = book->findChild<QTextEdit *>("textEdit");
            QTest::keyClicks(edit, "abc");
            QTRY_COMPARE_WITH_TIMEOUT(notices(&w).size(), 1, TestSupport::kWaitGuardMs);
            shown = notices(&w);
            QVERIFY2(shown.first()->text().contains(QStringLiteral("（%1）").arg(storeReason)), qPrintable(shown.first()->text()));
            QVERIFY(shown.first()->text().startsWith(QStringLiteral("便签没有保存")));
            QVERIFY(!shown.first()->isModal());
            shot(shown.first(), "store-failed-" + setup);
            QCOMPARE(edit->toPlainText(), QStringLiteral("abc"));

            // Typing on, the next failed store is not told again; the text is all there.
            QTest::keyClicks(edit, "def");
            // The store after the pause takes the text; a fixed wait then on purpose, for its
            // failure to come back: nothing more may be told in this time.
            QTRY_VERIFY_WITH_TIMEOUT(book->openNote()->v3.contains("abcdef"), 20000);
            QTest::qWait(700);
            QCOMPARE(notices(&w).size(), 1);
            QCOMPARE(edit->toPlainText(), QStringLiteral("abcdef"));
        }

        NoteStore::instance().finish();
        other.reset();
        ::chmod(folder.constData(), 0755);
        if (!setup.endsWith("missing") && setup != "folder")
            ::chmod(file.constData(), 0644);
        // The file is left exactly as it was, and nothing was made beside it.
        if (setup == "folder") {
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        } else if (setup.endsWith("missing")) {
            QVERIFY(!QFile::exists(path));
        } else {
            QCOMPARE(contents(path), before);
        }
        if (setup != "full")
            QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    }

    // A change the store refuses is told in Jotpad's words and the list shows again what is
    // stored: a deleted note comes back to its place, moved notes take back their numbers; a
    // badge of a note that is not in the editor is told as not saved. A file that goes bad
    // under the running program is told when its notes are read.
    void refusedChangeIsToldAndUndone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told"); // %1: the store's file
        const QString readOnly = QStringLiteral("便签文件“%1”是只读的，无法写入，请去掉它的只读属性后再试");
        QTest::newRow("delete") << "delete" << QStringLiteral("便签没有删除（%1）。").arg(readOnly);
        QTest::newRow("order after a move") << "order" << QStringLiteral("便签的顺序没有保存（%1）。").arg(readOnly);
        QTest::newRow("badge of a note not open") << "badge" << QStringLiteral("便签没有保存（%1）。").arg(readOnly);
        QTest::newRow("read of a file gone bad") << "read" << QStringLiteral("便签读取失败（便签文件“%1”已损坏，无法使用）。");
    }
    void refusedChangeIsToldAndUndone()
    {
        QFETCH(QString, change);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const FinishStore finishFirst; // the window's last writes are made before the folder goes
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        QVERIFY(NoteFixture::open("./" + kStore));
        QVERIFY(NoteFixture::store(makeNote("20240621080000001", "first")));
        QVERIFY(NoteFixture::store(makeNote("20240621080000002", "second")));
        if (change != "read")
            NoteStore::setExtraConnectOptionsForTesting(QStringLiteral("QSQLITE_OPEN_READONLY"));

        JotpadWindow w;
        w.resize(650, 450);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.calendar()->cells().size() == 42 && !w.calendar()->isLoading(), TestSupport::kWaitGuardMs);
        TestSupport::drainEvents();
        QCOMPARE(notices(&w).size(), 0);
        if (change == "read") {
            QFile file(dir.filePath(kStore));
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            file.write(QByteArray("gone bad ").repeated(int(size / 9) + 1).left(int(size)));
            file.close();
        }
        CellData cell;
        cell.date = QDate(2024, 6, 21);
        w.receiveCheckTableView(cell);
        NoteBookWidget *book = w.noteBook();
        auto *list = book->findChild<FindBaseListView *>("listView");
        if (change == "read") {
            QCOMPARE(book->rowCount(), 1); // the invitation to add a note
            QCOMPARE(book->noteAt(0)->key, QStringLiteral("0"));
        } else if (change == "delete") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(book, 0));
            QTest::mouseClick(book->findChild<QPushButton *>("pushButton_delete"), Qt::LeftButton);
            QPointer<QDialog> question = book->deleteQuestion(); // 删除 asks first
            QVERIFY(question && question->isVisible());
            QTest::mouseClick(deleteButton(question), Qt::LeftButton);
            QCOMPARE(book->rowCount(), 1); // gone at once
            QTRY_COMPARE_WITH_TIMEOUT(book->rowCount(), 2, TestSupport::kWaitGuardMs);
            QCOMPARE(book->noteAt(0)->key, QStringLiteral("20240621080000001"));
            QCOMPARE(book->noteAt(1)->key, QStringLiteral("20240621080000002"));
        } else if (change == "order") {
            QVERIFY(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 2));
            QCOMPARE(book->noteAt(0)->v5, QStringLiteral("1")); // the order asked
            QTRY_COMPARE_WITH_TIMEOUT(book->noteAt(0)->v5, QStringLiteral("2"), TestSupport::kWaitGuardMs);
            QCOMPARE(book->noteAt(1)->v5, QStringLiteral("1"));
        } else if (change == "badge") {
            QVERIFY(!book->openNote());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(book, 0, FindListViewDelegate::Completion));
            QCOMPARE(book->noteAt(0)->v7, QStringLiteral("2"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(notices(&w).size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(notices(&w).first()->text(), told.arg(QDir::toNativeSeparators(QDir::current().absoluteFilePath(kStore))));
        shot(notices(&w).first(), "store-refused-" + change);
        if (change != "read") {
            NoteStore::setExtraConnectOptionsForTesting(QString());
            const QVector<NoteRecord> stored = NoteStore::instance().dayNotes("20240621").valueOr({});
            QCOMPARE(stored.size(), 2);
            QCOMPARE(stored.at(0).key, QStringLiteral("20240621080000001"));
            QCOMPARE(stored.at(0).v7, QStringLiteral("1"));
        }
    }

    // The autostart setting on a full disk: told in a notice, with the folder.
    void autoRunSettingOnFullDiskIsTold()
    {
        QTemporaryDir dir;
        const FinishStore finishFirst; // the window's last writes are made before the folder goes
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        QVERIFY(QDir().mkpath(dir.path() + "/xdg/autostart"));
        JotpadWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.calendar()->cells().size() == 42 && !w.calendar()->isLoading(), TestSupport::kWaitGuardMs);
        {
            FullDisk::Limit full(dir.path(), 0);
            w.findChild<QCheckBox *>("checkBox_startrun")->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(notices(&w).size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(notices(&w).first()->text(), QStringLiteral("设置没有保存：磁盘空间不足，无法写入“%1”，请先腾出磁盘空间。")
                                                  .arg(QDir::toNativeSeparators(QDir(dir.path()).absolutePath())));
    }

    // The desktop's autostart entry cannot be written (its folder is a file) or removed (a folder
    // stands in its place): told with the entry's path; the box, the stored choice and the
    // desktop stay as they were.
    void autoRunEntryFailureIsTold_data()
    {
        QTest::addColumn<bool>("wasOn");
        QTest::addColumn<QString>("told"); // "%1": the entry
        QTest::newRow("turning on") << false << QStringLiteral("开机启动没有设置：无法写入%1。");
        QTest::newRow("turning off") << true << QStringLiteral("开机启动没有取消：无法删除%1。");
    }
    void autoRunEntryFailureIsTold()
    {
        QFETCH(bool, wasOn);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const FinishStore finishFirst;
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        QVERIFY(QDir().mkpath(dir.path() + "/xdg"));
        const QString entry = dir.path() + "/xdg/autostart/Jotpad.desktop";
        QVERIFY(JotpadState::writeConfig("AutoRun/Jotpad", wasOn ? "1" : "0"));
        if (wasOn) {
            QVERIFY(QDir().mkpath(entry)); // a folder the entry's removal cannot remove
        } else {
            QFile blocker(dir.path() + "/xdg/autostart"); // a file where the folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        JotpadWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.calendar()->cells().size() == 42 && !w.calendar()->isLoading(), TestSupport::kWaitGuardMs);
        auto *box = w.findChild<QCheckBox *>("checkBox_startrun");
        QCOMPARE(box->isChecked(), wasOn);
        box->click();
        QTRY_COMPARE_WITH_TIMEOUT(notices(&w).size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(notices(&w).first()->text(), told.arg(QDir::toNativeSeparators(entry)));
        QCOMPARE(box->isChecked(), wasOn);
        QCOMPARE(JotpadState::readConfig("AutoRun/Jotpad"), wasOn ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(QFileInfo(entry).isDir(), wasOn);
    }

    // Every word told comes from the failure's kind, which the result code decides (refined by
    // the file system where the file could not be opened or written): the driver's text (for
    // the log) decides nothing, not even when it names another failure.
    void wordsComeFromTheKind_data()
    {
        QTest::addColumn<int>("code"); // -1: a failure without a result code of the database
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason"); // "%1": the store's folder, "%2" its file
        const int readOnly = int(NoteFailure::ReadOnly), full = int(NoteFailure::DiskFull);
        const int damaged = int(NoteFailure::Damaged), busy = int(NoteFailure::Busy);
        const int cannotOpen = int(NoteFailure::CannotOpen), other = int(NoteFailure::Other);
        QTest::newRow("read-only, words of a full disk") << 8 << readOnly << "database or disk is full" << "便签文件“%2”是只读的，无法写入，请去掉它的只读属性后再试";
        QTest::newRow("read-only, extended code") << 1032 << readOnly << "file is not a database" << "便签文件“%2”是只读的，无法写入，请去掉它的只读属性后再试";
        QTest::newRow("no permission") << 3 << readOnly << "database is locked" << "便签文件“%2”是只读的，无法写入，请去掉它的只读属性后再试";
        QTest::newRow("full disk, words of a read-only file")
            << 13 << full << "attempt to write a readonly database" << "磁盘空间不足，无法写入“%1”，请先腾出磁盘空间";
        QTest::newRow("damaged, words of a store not open") << 11 << damaged << "the note store is not open" << "便签文件“%2”已损坏，无法使用";
        QTest::newRow("not a database, words of a full disk") << 26 << damaged << "disk full" << "便签文件“%2”已损坏，无法使用";
        QTest::newRow("busy, words of damage") << 5 << busy << "database disk image is malformed" << "便签文件正被其他程序使用，请关闭该程序后再试";
        QTest::newRow("locked table") << 6 << busy << "read only" << "便签文件正被其他程序使用，请关闭该程序后再试";
        QTest::newRow("cannot open, words of a full disk") << 14 << cannotOpen << "disk is full" << "便签文件“%2”无法打开或写入";
        QTest::newRow("another code, words of a read-only file")
            << 1 << other << "attempt to write a readonly database" << "便签文件“%2”无法打开或写入";
        QTest::newRow("no code, words of damage") << -1 << other << "file is not a database" << "便签文件“%2”无法打开或写入";
        QTest::newRow("not open, words of a full disk") << -1 << int(NoteFailure::NotOpen) << "database or disk is full"
                                                        << "便签文件在启动时没有打开";
        // Kinds the file system gives (the code said the file could not be opened or written).
        QTest::newRow("another user's file") << 8 << int(NoteFailure::NoPermission) << "attempt to write a readonly database"
                                             << "没有写入“%2”的权限，请换用有权限的用户，或请电脑的管理员开放权限";
        QTest::newRow("read-only folder") << 1544 << int(NoteFailure::FolderReadOnly) << "disk is full"
                                          << "文件夹“%1”是只读的，无法在其中写入，请去掉它的只读属性后再试";
        QTest::newRow("another user's folder") << 14 << int(NoteFailure::FolderNoPermission) << "unable to open database file"
                                               << "没有写入“%1”的权限，请换用有权限的用户，或请电脑的管理员开放权限";
        QTest::newRow("read-only disk") << 8 << int(NoteFailure::DiskReadOnly) << "attempt to write a readonly database"
                                        << "“%1”所在的磁盘是只读的，无法写入";
        QTest::newRow("folder in the file's place") << 14 << int(NoteFailure::IsFolder) << "unable to open database file"
                                                    << "“%2”是一个文件夹，不是便签文件";
    }
    void wordsComeFromTheKind()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(NoteFixture::open(dir.filePath(kStore)));
        const QString folder = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
        reason.replace("%1", folder).replace("%2", QDir::toNativeSeparators(dir.filePath(kStore)));

        // A store that never opened has no result code, and the file system's kinds are not the
        // code's: those kinds are given, not found.
        const QList<NoteFailure> codeKinds{NoteFailure::ReadOnly, NoteFailure::DiskFull, NoteFailure::Damaged,
                                           NoteFailure::Busy,     NoteFailure::CannotOpen, NoteFailure::Other};
        const bool byCode = codeKinds.contains(NoteFailure(kind));
        const NoteError error = byCode ? NoteError::fromCode(code, text) : NoteError{NoteFailure(kind), text, code};
        QCOMPARE(int(error.kind), kind);
        QCOMPARE(StoreNotice::reason(error), reason);
        const QStringList told = {StoreNotice::startText(error), StoreNotice::storeText(error),
                                  StoreNotice::storeText(error, false), StoreNotice::deleteText(error),
                                  StoreNotice::orderText(error), StoreNotice::readText(error)};
        // The same kind with other words of the driver (or none) is told the same, word for word.
        NoteError otherWords = error;
        otherWords.text = QStringLiteral("disk I/O error: read only, database is locked, malformed, not open, full");
        NoteError noWords = error;
        noWords.text.clear();
        for (const NoteError &same : {otherWords, noWords}) {
            QCOMPARE(StoreNotice::reason(same), reason);
            QCOMPARE(QStringList({StoreNotice::startText(same), StoreNotice::storeText(same),
                                  StoreNotice::storeText(same, false), StoreNotice::deleteText(same),
                                  StoreNotice::orderText(same), StoreNotice::readText(same)}),
                     told);
        }
        for (const QString &message : told) {
            QVERIFY2(message.contains(QStringLiteral("（%1）").arg(reason)), qPrintable(message));
            QVERIFY2(!message.contains(text), qPrintable(message));
        }
        NoteStore::instance().finish();
    }

    // A store that works: nothing is told.
    void workingStoreIsQuiet()
    {
        QTemporaryDir dir;
        const FinishStore finishFirst; // the window's last writes are made before the folder goes
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        JotpadWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TestSupport::drainEvents(); // the notice at start is queued by the window's making
        QVERIFY(!NoteStore::instance().openFailure());
        CellData cell;
        cell.date = QDate::currentDate();
        w.receiveCheckTableView(cell);
        w.noteBook()->findChild<QPushButton *>("pushButton_additem")->click();
        QTest::keyClicks(w.noteBook()->findChild<QTextEdit *>("textEdit"), "abc");
        // The store after the pause takes the text; then, a fixed wait on purpose: its
        // success may tell nothing in this time.
        QTRY_VERIFY_WITH_TIMEOUT(w.noteBook()->openNote()->v3.contains("abc"), 20000);
        QTest::qWait(700);
        QCOMPARE(notices(&w).size(), 0);
    }

private:
    QString m_cwd;
};

QTEST_MAIN(TestStoreFailure)
#include "tst_storefailure.moc"
