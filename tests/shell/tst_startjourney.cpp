// A start on a bank that does not open, whole, in the program's own event loop
// (QApplication::exec, which ends when the last window closes, as the program's does): the
// notice, 确定 (by Return or by mouse), then the subject catalogue, with 数据修复 over it where a
// repair can help. This test links the shell only, as the program does: the data services
// (the catalogue, 数据修复) are loaded from the program folder on a thread, and the program must
// not end while no window stands between the notice and them.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <unistd.h>

#include "BankBuilder.h"
#include "EventWait.h"
#include "TestSupport.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "platform/DesktopDefaults.h"
#include "shell/DataKit.h"
#include "shell/MainWidget.h"
#include "widgets/MyMessageBox.h"
#include "widgets/StudyResources.h"

namespace {
// The visible top-level widget of that class (the data services' classes are not linked here).
QWidget *shown(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

// A bank of a few chapters, its schema over several pages.
bool makeBank(const QString &folder)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create() && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    const int chapter = b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一章"));
    const int group = b.addGroup(QStringLiteral("t"), chapter, 1);
    for (int i = 1; ok && i <= 20; ++i)
        ok = b.addQuestion(QStringLiteral("t"), group, QStringLiteral("题%1").arg(i), QStringLiteral("A"), QString()) == i;
    ok = ok && b.addConfig(QStringLiteral("sysTypeGoods"), QStringLiteral("ZY"))
        && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[ZY_S]"));
    return ok && b.finish();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child: the start of the program folder SD_START_JOURNEY, its notices answered as the user
// does, until the window the user acts in next stands. Says "told <notice>" for each notice,
// "landed <class>" and "code <the loop's exit code>" (1: landed; 0: the program ended; 2: no
// window within the guard).
int startMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString program = qEnvironmentVariable("SD_START_JOURNEY");
    const QString kind = qEnvironmentVariable("SD_START_KIND");
    const bool byMouse = qEnvironmentVariableIntValue("SD_START_MOUSE") == 1;
    const bool repairOffered = qEnvironmentVariableIntValue("SD_START_REPAIR") == 1;
    QDir::setCurrent(program);
    initStudyResources();
    DesktopDefaults::apply();
    DataKit::setFolder(qEnvironmentVariable("SD_APP_DIR"));
    const QString bank = program + "/data/A/DarezedAD.db";
    const auto say = [](const QString &line) {
        fprintf(stdout, "%s\n", qPrintable(QString(line).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        fflush(stdout);
    };
    // Another user's bank of mode 600 (as root this process works as another user), or, for
    // an ordinary user, one its owner may not read.
    std::unique_ptr<TestSupport::FileModes> modes;
    if (kind == "unreadable")
        modes.reset(new TestSupport::FileModes(program, {{bank, ::geteuid() == 0 ? 0600u : 0200u}}));
    else if (kind == "closed")
        modes.reset(new TestSupport::FileModes(program, {{program + "/data/A", 0u}}));
    if (modes && !modes->isValid())
        return 3;
    bool answered = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Every notice is read and answered as the user does.
        if (auto *box = qobject_cast<MyMessageBox *>(shown("MyMessageBox"))) {
            say(QStringLiteral("told ") + box->message());
            answered = true;
            if (byMouse)
                QTest::mouseClick(box->findChild<QPushButton *>("pushButton_save"), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        if (!answered) {
            // An owner's own bank that it may not read is made readable again (the program's
            // files are never left read-only): the main window comes.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && qstrcmp(top->metaObject()->className(), "MainWidget") == 0) {
                    say(QStringLiteral("landed MainWidget"));
                    QCoreApplication::exit(1);
                }
            }
            return;
        }
        // The window the user acts in next: the catalogue, 数据修复 over it where offered.
        QWidget *catalogue = shown("SelectSubjectsDialog");
        QWidget *repair = shown("DataRecoveryWidget");
        if (!catalogue || (repairOffered && !repair))
            return;
        QWidget *acted = repairOffered ? repair : catalogue;
        if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != acted)
            return;
        QString landed = QString::fromLatin1(acted->metaObject()->className());
        if (repairOffered && !repair->findChild<QPushButton *>("pushButton_startdatarecovery")->isEnabled())
            landed += QStringLiteral(" (its button disabled)");
        say(QStringLiteral("landed ") + landed);
        QCoreApplication::exit(1);
    });
    user.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(TestSupport::kWaitGuardMs);
    int code = -1;
    {
        MainWidget w;
        w.startInTurns();
        // The program's own loop: it ends when its last window closes.
        code = QApplication::exec();
        user.stop();
        if (w.isVisible())
            say(QStringLiteral("the main window is shown"));
        say(QStringLiteral("code %1").arg(code));
        // The windows of their own (the notices, the data services' dialogs) before the window.
        // Deleting one may delete others of the list (a dialog its popups), so each is held
        // by a guard and asked whether it still stands before it is looked at.
        QList<QPointer<QWidget>> tops;
        for (QWidget *top : QApplication::topLevelWidgets())
            tops << top;
        for (const QPointer<QWidget> &top : tops)
            if (top && top != &w && !top->parentWidget())
                delete top.data();
    }
    SqliteClass::getSqliteClass()->closeDatabase();
    return 0;
}
} // namespace

class tst_StartJourney : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QDir::setCurrent(m_start); }

    // The configured bank does not open: its notice says why in the program's words; after
    // 确定 (Return or a click) the program goes on to the subject catalogue, with 数据修复 over
    // it for a damaged bank, and waits there for the user; the bank's file is as it was.
    void failedOpenEndsInAWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<bool>("repairOffered");
        QTest::addColumn<QString>("cause"); // words of the cause in the notice
        const QString damaged = QStringLiteral("“数据修复”");
        const struct {
            const char *name;
            const char *kind;
            bool repair;
            QString cause;
        } cases[] = {
            {"cut in the middle of a page", "cut", true, damaged},
            {"cut at a page boundary", "cutpage", true, damaged},
            {"first page spoiled", "firstpage", true, damaged},
            {"another user's, or one its owner may not read", "unreadable", false, QStringLiteral("的权限")},
            {"in a folder the user may not enter", "closed", false, QStringLiteral("没有读取")},
            {"a link to nothing", "dangling", false, QStringLiteral("是一个链接，它指向的文件不存在")},
        };
        for (const auto &c : cases) {
            for (const bool mouse : {false, true})
                QTest::addRow("%s, %s", c.name, mouse ? "mouse" : "Return") << QString::fromLatin1(c.kind) << mouse << c.repair << c.cause;
        }
    }
    void failedOpenEndsInAWindow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byMouse);
        QFETCH(bool, repairOffered);
        QFETCH(QString, cause);
        QTemporaryDir program;
        QVERIFY(program.isValid());
        QDir::setCurrent(program.path());
        const QString folder = program.filePath("data/A");
        const QString bank = folder + "/DarezedAD.db";
        {
            QFile config(program.filePath("Config.ini"));
            QVERIFY(config.open(QIODevice::WriteOnly));
            // The web services are a closed port on this machine.
            config.write("[Data]\nDBPath=data/A\n\n[AppModel]\nIsDataSycnchronization=0\n\n[WebServices]\n"
                         "ApiHost=http://127.0.0.1:1\nDownloadHost=http://127.0.0.1:1\nSyncHost=http://127.0.0.1:1\n");
        }
        QVERIFY(QDir().mkpath(folder));
        if (kind == "dangling") {
            QVERIFY(QFile::link(folder + "/gone.db", bank));
        } else if (kind == "closed") {
            QVERIFY(makeBank(folder));
        } else {
            QVERIFY(makeBank(folder));
            QFile file(bank);
            QVERIFY(file.size() > 4096);
            if (kind == "cut") {
                QVERIFY(file.resize(1024 + 300));
            } else if (kind == "cutpage") {
                QVERIFY(file.resize(2 * 1024));
            } else if (kind == "firstpage") {
                QVERIFY(file.open(QIODevice::ReadWrite));
                QCOMPARE(file.write(QByteArray(1024, char(0xA5))), qint64(1024));
            }
        }
        const QByteArray before = fileBytes(bank);

        // The start in a process of its own: the data services are loaded anew, as at every
        // start of the program.
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SD_START_JOURNEY"), program.path());
        env.insert(QStringLiteral("SD_START_KIND"), kind);
        env.insert(QStringLiteral("SD_START_MOUSE"), byMouse ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("SD_START_REPAIR"), repairOffered ? QStringLiteral("1") : QStringLiteral("0"));
        start.setProcessEnvironment(env);
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(start.waitForFinished(TestSupport::kWaitGuardMs * 2));
        QCOMPARE(start.exitStatus(), QProcess::NormalExit);
        const QStringList said = QString::fromUtf8(start.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int code = said.filter(QRegularExpression(QStringLiteral("^code "))).value(0).mid(5).toInt();
        const QString landed = said.filter(QRegularExpression(QStringLiteral("^landed "))).value(0).mid(7);
        QStringList told;
        for (const QString &line : said.filter(QRegularExpression(QStringLiteral("^told "))))
            told << line.mid(5);
        // 0: the program ended; 2: no window came.
        QVERIFY2(code == 1, qPrintable(QStringLiteral("the loop ended with %1; told: %2").arg(code).arg(told.join(" | "))));
        if (kind == "unreadable" && ::geteuid() != 0) {
            // Only root can give this user another user's bank: its own is read after all.
            QCOMPARE(landed, QStringLiteral("MainWidget"));
            QVERIFY2(told.isEmpty(), qPrintable(told.join(" | ")));
            return;
        }
        QCOMPARE(landed, QString::fromLatin1(repairOffered ? "DataRecoveryWidget" : "SelectSubjectsDialog"));
        // The bank's notice (another user's may be told of settings it cannot store too).
        const QStringList bankNotices = told.filter(QStringLiteral("题库"));
        QVERIFY2(!bankNotices.isEmpty(), qPrintable(told.join(" | ")));
        const QString notice = bankNotices.first();
        QVERIFY2(notice.startsWith(QStringLiteral("题库没有打开：")), qPrintable(notice));
        QVERIFY2(notice.contains(cause), qPrintable(notice));
        QCOMPARE(fileBytes(bank), before);
    }

private:
    const QString m_start = QDir::currentPath();
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("SD_START_JOURNEY"))
        return startMain(argc, argv);
    QApplication app(argc, argv);
    tst_StartJourney test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startjourney.moc"
