// Pictures of studydesk's windows, pages and dialogs as the display really shows them, each
// checked against the screen: the main window over the demo bank with its home screen and every
// module page, the frameless dialogs and panels, the exam window with its dialogs, the
// computer-based exam's entry screens and the report window. The pictures are taken from the
// screen (not from the widget), so masks, translucency and the window manager's part are in them.
//   SD_SOURCE_DIR=<source folder> dialogshots [<folder> [tag]]
// (without a folder, the pictures go to a new folder under the temporary one.)
// Run it on an X display (Xvfb alone, with a window manager, with a compositor; at several screen
// sizes: run-all.sh beside it) and compare. It prints the path of each picture and an
// "outside:" line for each window, and each button shown in it, that does not lie inside the
// screen's available geometry; its exit status is the number of those lines.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

#include "EventWait.h"
#include "widgets/DialogStyles.h"
#include "BankBuilder.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "bankhome/SetExamTime.h"
#include "cells/NoteDialog.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/FeedbackDialog.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "exam/HelpDialog.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "exam/ComputerExamForm.h"
#include "exam/ComputerExamScreens.h"
#include "exam/ComputerExamWidget.h"
#include "papers/MyTxtBook.h"
#include "papers/PaperPage.h"
#include "practice/CellBk.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/FontBk.h"
#include "practice/InterpretationForm.h"
#include "practice/QuestionConfig.h"
#include "practice/ReturnQuestionsDialog.h"
#include "questionbank/QuestionsMainUI.h"
#include "reports/ViewReport.h"
#include "shell/AboutApp.h"
#include "shell/MainWidget.h"
#include "shell/SkinDialog.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"

namespace {
QString g_folder;
QString g_tag;
int g_outside = 0;

// On purpose a fixed time: the pictures are of a real screen, drawn by the window manager in its
// own time, which the program's events do not tell (this tool is run by hand, not by the tests).
void settle(int ms = 400)
{
    QTest::qWait(ms);
}

bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    return TestSupport::waitUntil(done, ms);
}

QRect room()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Every window shown, and the part of each button shown in it that its parents do not clip
// (a button scrolled out of view is not there to click, and not asked for), inside the room.
void check(const QString &name)
{
    const QRect screen = room();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
            continue;
        const QString label = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                             : window->objectName();
        if (!screen.contains(window->frameGeometry())) {
            qWarning("outside: %s: window %s at %s, room %s", qPrintable(name), qPrintable(label),
                     qPrintable(describe(window->frameGeometry())), qPrintable(describe(screen)));
            ++g_outside;
        }
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (!button->isVisible())
                continue;
            QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
            for (QWidget *p = button->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
                shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
            if (shown.isEmpty() || screen.contains(shown))
                continue;
            qWarning("outside: %s: %s in %s at %s, room %s", qPrintable(name), qPrintable(button->objectName()),
                     qPrintable(label), qPrintable(describe(shown)), qPrintable(describe(screen)));
            ++g_outside;
        }
    }
}

void save(const QPixmap &picture, const QString &name)
{
    const QString path = QDir(g_folder).filePath(QStringLiteral("%1-%2.png").arg(name, g_tag));
    picture.save(path);
    qInfo("%s", qPrintable(path));
}

// The widget with a margin around it, for comparing the dialogs' edges.
void shoot(QWidget *w, const QString &name)
{
    settle();
    const QRect r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).adjusted(-12, -12, 12, 12);
    save(QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()), name);
    check(name);
}

// The whole screen.
void shootScreen(const QString &name, int ms = 400)
{
    settle(ms);
    save(QGuiApplication::primaryScreen()->grabWindow(0), name);
    check(name);
}

void centre(QWidget *dialog, QWidget *over)
{
    dialog->move(over->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

void closeOthers(QWidget *keep)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != keep && w->isVisible())
            w->hide();
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShellFixtures::initShellTest();
    // The focus frame as the program draws it.
    DialogStyles::applyFocusFrame();
    // Without a folder, a new one of its own under the temporary folder (kept: the pictures are
    // what it makes), never the shared folder itself, where another user's files may lie.
    if (argc > 1) {
        g_folder = QString::fromLocal8Bit(argv[1]);
    } else {
        QTemporaryDir own;
        own.setAutoRemove(false);
        g_folder = own.path(); // empty when it could not be made
    }
    if (g_folder.isEmpty()) {
        qWarning("no folder for the pictures");
        return 1;
    }
    g_tag = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("shot");
    QDir().mkpath(g_folder);

    ShellFixtures::ProgramFolder program;
    const QString source = TestSupport::sourceDir();
    QFile shipped(source + "/tools/demo/Config.ini");
    shipped.open(QIODevice::ReadOnly);
    QFile config(program.path("Config.ini"));
    config.open(QIODevice::WriteOnly);
    config.write(shipped.readAll().replace("@SUBJECT@", "ZYYS"));
    config.close();
    {
        ConfigIni ini(program.path("Config.ini"));
        ini.setValue(ConfigKeys::ApiHost, ShellFixtures::closedHost());
        // SD_SHOT_SKIN names the skin to take the pictures in (the demo's own when unset).
        const QString skin = qEnvironmentVariable("SD_SHOT_SKIN");
        if (const std::optional<Skin> colors = Theme::skinNamed(skin)) {
            ini.setValue(ConfigKeys::SkinImage, skin);
            ini.setValue(ConfigKeys::SkinColor, colors->color);
        }
    }
    QString error;
    if (!BankBuilder::buildFromDescription(source + "/tools/demo/zyys.bank", program.path("data/ZYYS"),
                                           SqliteClass::bankKey(), &error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }

    // The main window where it opens, with its home screen and each module page.
    MainWidget main;
    main.initStartUp();
    settle(800);
    // Only the main window stays: what start-up opened by itself (the synchronisation) goes.
    closeOthers(&main);
    shootScreen(QStringLiteral("main-home"));
    const std::vector<std::pair<ModuleId, QString>> modules{
        {ModuleId::Questions, QStringLiteral("questionbank")}, {ModuleId::PredictedPapers, QStringLiteral("predicted")},
        {ModuleId::Video, QStringLiteral("video")},            {ModuleId::SecretPapers, QStringLiteral("secret")},
        {ModuleId::TestSites, QStringLiteral("testsites")},    {ModuleId::MoreFunctions, QStringLiteral("more")}};
    for (const auto &module : modules) {
        main.showModule(module.first);
        shootScreen(QStringLiteral("main-") + module.second, 800);
    }
    // The question bank's own pages.
    if (auto *bank = main.findChild<QuestionsMainUI *>()) {
        main.showModule(ModuleId::Questions);
        const char *const pages[] = {"bankhome", "chapters", "wrong", "favourites", "notes", "simulated", "talk",
                                     "search", "review", "recitation", "report", "skills"};
        for (std::size_t i = 0; i < BankPages::all.size(); ++i) {
            bank->showPage(BankPages::all[i]);
            shootScreen(QStringLiteral("bank-") + QString::fromLatin1(pages[i]), 600);
        }
        // Chapter practice on the first section with questions of its own.
        for (int id = 1; id < 200; ++id) {
            const BankResult<std::optional<ChapterRow>> read = SqliteClass::getSqliteClass()->chapters().statistics(id);
            const std::optional<ChapterRow> row = read ? *read : std::nullopt;
            if (row && row->questions > 0 && row->children == 0) {
                bank->receiveChapterPracticePage(*row, SectionEntry::ChapterList, row->name);
                shootScreen(QStringLiteral("bank-practice"), 1500);
                break;
            }
        }
    }
    main.showModule(ModuleId::Home);
    settle(600);
    const QString colour = Theme::current().color();

    auto top = [&](QWidget *dialog, const QString &name) {
        centre(dialog, &main);
        dialog->show();
        shoot(dialog, name);
        dialog->hide();
        delete dialog;
    };
    // Every frameless dialog, first without a parent, then with the main window as its parent
    // (a dialog must still be a window of its own then, not drawn inside the main window).
    const std::vector<std::pair<QString, std::function<QWidget *(QWidget *)>>> dialogs{
        {QStringLiteral("backup"), [&](QWidget *p) { auto *d = new ConfigDialog(p); return d; }},
        {QStringLiteral("sync"), [&](QWidget *p) { auto *d = new DataSynchronizationDialog(p); return d; }},
        {QStringLiteral("repair"), [&](QWidget *p) { auto *d = new DataRecoveryWidget(p); return d; }},
        {QStringLiteral("exit"), [&](QWidget *p) {
             auto *d = new ChoiceDialog(p);
             d->setButtonColor(colour);
             d->setMessage(QStringLiteral("确定要退出程序吗？"));
             return d;
         }},
        {QStringLiteral("note"), [&](QWidget *p) {
             auto *d = new NoteDialog(p);
             d->setText(QStringLiteral("笔记"));
             return d;
         }},
        {QStringLiteral("message"), [](QWidget *p) { return new MyMessageBox(p); }},
        {QStringLiteral("about"), [](QWidget *p) { return new AboutApp(p); }},
        {QStringLiteral("feedback"), [](QWidget *p) { return new FeedbackDialog(p); }},
        {QStringLiteral("examdate"), [](QWidget *p) { return new SetExamTime(p); }},
        {QStringLiteral("subjects"), [](QWidget *p) { return new SelectSubjectsDialog(p); }},
        {QStringLiteral("clearrecords"), [](QWidget *p) { return new ClearQuestionsRecord(p); }},
        {QStringLiteral("practicesettings"), [](QWidget *p) { return new QuestionConfig(p); }},
        {QStringLiteral("fontpopup"), [](QWidget *p) { return new FontBk(p); }},
        {QStringLiteral("cellpopup"), [](QWidget *p) { return new CellBk(p); }},
        {QStringLiteral("returnquestions"), [](QWidget *p) { return new ReturnQuestionsDialog(p); }},
        {QStringLiteral("interpretation"), [](QWidget *p) { return new InterpretationForm(p); }},
        {QStringLiteral("textbook"), [](QWidget *p) { return new MyTxtBook(p); }},
        {QStringLiteral("examhelp"), [](QWidget *p) {
             auto *d = new HelpDialog(p);
             d->setTypeDescription(QStringLiteral("每一道考题下面有五个备选答案"));
             return d;
         }},
        {QStringLiteral("exampaper"), [](QWidget *p) {
             auto *d = new QuestionTypeTipDialog(p);
             d->setPaperSections({QStringLiteral("A1型题"), QStringLiteral("B1型题")});
             return d;
         }},
        {QStringLiteral("examnext"), [](QWidget *p) {
             auto *d = new ExamTipDialog(ExamTipDialog::Kind::NextSection, p);
             d->setNextSection(QStringLiteral("每一道考题下面有五个备选答案"), QStringLiteral("A1型题"), QStringLiteral("B1型题"));
             return d;
         }},
        {QStringLiteral("examsubmit"), [](QWidget *p) {
             auto *d = new ExamTipDialog(ExamTipDialog::Kind::Submit, p);
             d->setContent(QStringLiteral("您确定要提交试卷吗？"));
             return d;
         }},
        {QStringLiteral("examscore"), [](QWidget *p) {
             auto *d = new ExamTipDialog(ExamTipDialog::Kind::Score, p);
             d->setContent(QStringLiteral("得分：80"));
             return d;
         }},
        {QStringLiteral("examrefused"), [](QWidget *p) {
             auto *d = new ExamTipDialog(ExamTipDialog::Kind::RefusedMove, p);
             d->setContent(QStringLiteral("本部分已结束，不能返回。"));
             return d;
         }},
    };
    for (QWidget *parent : {static_cast<QWidget *>(nullptr), static_cast<QWidget *>(&main)}) {
        for (const auto &dialog : dialogs) {
            QWidget *w = dialog.second(parent);
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            top(w, parent ? dialog.first + QStringLiteral("-parented") : dialog.first);
        }
    }

    // The computer-based exam: its entry screens, then the exam window with each of its dialogs.
    {
        ComputerExamWidget talk;
        talk.openWelcome();
        if (talk.welcomeDialog()) {
            shootScreen(QStringLiteral("talk-welcome"));
            if (auto *login = talk.welcomeDialog()->findChild<QPushButton *>(QStringLiteral("btn_login")))
                login->click();
            shootScreen(QStringLiteral("talk-login"));
        } else {
            qWarning("no check-in screen");
        }
        closeOthers(&main);
    }
    {
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> exam = ComputerExamForm::openWindow(refusal);
        exam->startComputerExam(1, ExamKind::ComputerExam);
        if (!waitFor([&] { return !exam->isLoading(); }))
            qWarning("the paper did not load");
        shootScreen(QStringLiteral("exam-paper"));
        if (exam->paperDialog())
            exam->paperDialog()->close();
        exam->activateWindow();
        settle(200);
        QTest::keyClick(exam, Qt::Key_B);
        shootScreen(QStringLiteral("exam-window"));
        exam->on_pushButton_help_clicked();
        shootScreen(QStringLiteral("exam-help"));
        if (exam->helpDialog())
            exam->helpDialog()->close();
        exam->close(); // answered, not handed in: it asks
        shootScreen(QStringLiteral("exam-quit"));
        if (exam->quitDialog())
            exam->quitDialog()->close();
        exam->on_btn_submit_clicked();
        shootScreen(QStringLiteral("exam-submit"));
        if (exam->submitDialog())
            exam->submitDialog()->clickConfirm();
        shootScreen(QStringLiteral("exam-score"));
        if (exam->scoreDialog())
            exam->scoreDialog()->close();
        shootScreen(QStringLiteral("exam-submitted"));
        exam->close();
        settle(200);
        closeOthers(&main);
    }
    {
        auto *report = new ViewReport(nullptr);
        report->setTitle(QStringLiteral("考点阅读"));
        report->readSharedColours();
        QString text;
        for (int i = 1; i <= 60; ++i)
            text += QStringLiteral("第%1段：心主血脉，其华在面，开窍于舌。\n").arg(i);
        report->setReportText(text);
        report->show();
        shootScreen(QStringLiteral("report"), 800);
        delete report;
    }

    // The predicted-paper page of a bank whose title category is still to choose.
    const BankResult<> goods =
        SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = 'H' where key = 'sysTypeGoods'"));
    if (!goods)
        qWarning() << goods.error();
    {
        auto *page = new PaperPage(ExamKind::PredictedPaper, &main);
        page->setGeometry(0, 100, main.width(), main.height() - 100);
        page->show();
        page->raise();
        page->tabButton(1)->click();
        if (page->choiceForm())
            shoot(page->choiceForm(), QStringLiteral("papertitlechoice"));
        else
            qWarning("no title choice");
        delete page;
    }
    QMetaObject::invokeMethod(&main, "on_pushButton_skin_clicked");
    if (auto *chooser = main.findChild<SkinDialog *>())
        shoot(chooser, QStringLiteral("skinchooser"));
    if (g_outside > 0)
        qWarning("%d outside the screen", g_outside);
    return g_outside;
}
