// A note store that cannot be opened or written (a full disk among the reasons, told with the
// folder): the user is told at start and at a failed store, the typed text stays in the editor,
// and a damaged file is never written to.

#include "EventWait.h"
#include "FullDisk.h"
#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/FindBaseListView.h"
#include "jotpad/FindListViewDelegate.h"
#include "jotpad/JotpadWindow.h"
#include "jotpad/NoteBookWidget.h"
#include "NoteFixture.h"
#include "jotpad/NoteStore.h"
#include "jotpad/StoreNotice.h"
#include "platform/DesktopDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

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

    void toldAtStartAndAtStore_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("startReason"); // empty: the store opens
        QTest::addColumn<QString>("storeReason");
        QTest::newRow("garbage file") << "garbage" << "文件已损坏" << "便签文件没有打开";
        QTest::newRow("folder") << "folder" << "文件无法打开或写入" << "便签文件没有打开";
        QTest::newRow("read-only, no file") << "readonly-missing" << "文件无法打开或写入" << "便签文件没有打开";
        QTest::newRow("read-only store") << "readonly" << QString() << "文件只读";
        // The disk fills up as the note is stored: its write is cut short after some bytes.
        QTest::newRow("full disk") << "full" << QString() << "磁盘空间不足,无法写入";
    }
    void toldAtStartAndAtStore()
    {
        QFETCH(QString, setup);
        QFETCH(QString, startReason);
        QFETCH(QString, storeReason);
        QTemporaryDir dir;
        const FinishStore finishFirst; // the window's last writes are made before the folder goes
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        const QString path = dir.filePath(kStore);
        if (setup == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("not a note store, but a damaged file of the user. ").repeated(200));
        } else if (setup == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(kStore));
        } else if (setup == "readonly" || setup == "full") {
            QVERIFY(NoteFixture::open("./" + kStore));
        }
        if (setup.startsWith("readonly"))
            NoteStore::setExtraConnectOptionsForTesting(QStringLiteral("QSQLITE_OPEN_READONLY"));
        const QByteArray before = contents(path);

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
                QVERIFY(shown.first()->text().contains(startReason));
                shot(shown.first(), "store-start-" + setup);
                shown.first()->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }

            std::unique_ptr<FullDisk::Limit> full(setup == "full" ? new FullDisk::Limit(dir.path(), 1000) : nullptr);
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
            QVERIFY2(shown.first()->text().contains(storeReason), qPrintable(shown.first()->text()));
            if (setup == "full") // the store's folder is named
                QVERIFY2(shown.first()->text().contains(QDir::toNativeSeparators(QDir(dir.path()).absolutePath())),
                         qPrintable(shown.first()->text()));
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

        // The file is left exactly as it was.
        if (setup == "folder") {
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        } else if (setup == "readonly-missing") {
            QVERIFY(!QFile::exists(path));
        } else {
            QCOMPARE(contents(path), before);
        }
    }

    // A change the store refuses is told in Jotpad's words and the list shows again what is
    // stored: a deleted note comes back to its place, moved notes take back their numbers; a
    // badge of a note that is not in the editor is told as not saved. A file that goes bad
    // under the running program is told when its notes are read.
    void refusedChangeIsToldAndUndone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told");
        QTest::newRow("delete") << "delete" << QStringLiteral("便签没有删除（文件只读）。");
        QTest::newRow("order after a move") << "order" << QStringLiteral("便签的顺序没有保存（文件只读）。");
        QTest::newRow("badge of a note not open") << "badge" << QStringLiteral("便签没有保存（文件只读）。");
        QTest::newRow("read of a file gone bad") << "read" << QStringLiteral("便签读取失败（文件已损坏）。");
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
            QPointer<QMessageBox> question = book->deleteQuestion(); // 删除 asks first
            QVERIFY(question && question->isVisible());
            QTest::mouseClick(question->button(QMessageBox::Ok), Qt::LeftButton);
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
        QCOMPARE(notices(&w).first()->text(), told);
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
        QCOMPARE(notices(&w).first()->text(), QStringLiteral("设置没有保存：磁盘空间不足,无法写入%1。")
                                                  .arg(QDir::toNativeSeparators(QDir(dir.path()).absolutePath())));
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
