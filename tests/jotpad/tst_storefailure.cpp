// A note store that cannot be opened or written (a full disk among the reasons, told with the
// folder): the user is told at start and at a failed store, the typed text stays in the editor,
// and a damaged file is never written to.

#include "EventWait.h"
#include "FullDisk.h"
#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/MainWidget.h"
#include "jotpad/NoteBookWidget.h"
#include "jotpad/SqliteClass.h"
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
        SqliteClass::setExtraConnectOptionsForTesting(QString());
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
            QCOMPARE(SqliteClass::instance()->openStore("./" + kStore), 0);
        }
        if (setup.startsWith("readonly"))
            SqliteClass::setExtraConnectOptionsForTesting(QStringLiteral("QSQLITE_OPEN_READONLY"));
        const QByteArray before = contents(path);

        {
            MainWidget w;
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
                QCOMPARE(shown.first()->text(), StoreNotice::startText(SqliteClass::instance()->openError()));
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

    // The autostart setting on a full disk: told in a notice, with the folder.
    void autoRunSettingOnFullDiskIsTold()
    {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        QVERIFY(QDir().mkpath(dir.path() + "/xdg/autostart"));
        MainWidget w;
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
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/xdg"));
        MainWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TestSupport::drainEvents(); // the notice at start is queued by the window's making
        QVERIFY(SqliteClass::instance()->openError().isEmpty());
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
