// Pictures of the frameless dialogs and panels as the display really shows them: the main window
// over the demo bank, then each dialog over it, taken from the screen (not from the widget), so
// masks, translucency and the window manager's part are in the picture.
//   SD_SOURCE_DIR=<source folder> dialogshots <folder> [tag]
// Run it on an X display (Xvfb alone, with a window manager, with a compositor) and compare.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <vector>

#include "BankBuilder.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "cells/NoteDialog.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "papers/YaTiWidget.h"
#include "shell/MainWidget.h"
#include "shell/SkinDialog.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "shell/AboutApp.h"
#include "dataservices/FeedBaceDialog.h"
#include "bankhome/SetExamTime.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/QuestionConfig.h"
#include "practice/FontBk.h"
#include "practice/CellBk.h"
#include "practice/ReturnQuestionsDialog.h"
#include "practice/InterpretationForm.h"
#include "papers/MyTxtBook.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "exam/HelpDialog.h"
#include "exam/QuestionTypeTipDialogs.h"

namespace {
// Folder the pictures are saved into: the first argument, or else the temporary folder.
QString g_folder;
// Added to each picture's name, so runs on different displays can be compared side by side, e.g.
// backup-shot.png by default.
QString g_tag;

// A fixed wait gives the window manager and compositor time to draw, since the program's own
// events do not tell when the screen is done.
void settle(int ms = 400)
{
    QTest::qWait(ms);
}

void shoot(QWidget *w, const QString &name)
{
    settle();
    // The widget's global rectangle is grown by 12 pixels on each side, so a 400x300 dialog at
    // 100,100 gives 88,88 424x324, and its edges, shadows and mask show against what lies behind.
    const QRect r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).adjusted(-12, -12, 12, 12);
    // Grabbing window 0 takes the desktop itself, so the picture holds what the screen shows,
    // including frames and other windows, not the widget's own rendering.
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    const QString path = QDir(g_folder).filePath(QStringLiteral("%1-%2.png").arg(name, g_tag));
    picture.save(path);
    // The path is printed so the person comparing runs can find each picture.
    qInfo("%s", qPrintable(path));
}

void centre(QWidget *dialog, QWidget *over)
{
    // Puts the dialog's centre on the other widget's centre; for a top-level `over`, geometry() is
    // in screen coordinates.
    dialog->move(over->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShellFixtures::initShellTest();
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    g_tag = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("shot");
    // Creates the folder together with any missing parent folders.
    QDir().mkpath(g_folder);

    ShellFixtures::ProgramFolder program;
    const QString source = TestSupport::sourceDir();
    QFile shipped(source + "/tools/demo/Config.ini");
    shipped.open(QIODevice::ReadOnly);
    QFile config(program.path("Config.ini"));
    config.open(QIODevice::WriteOnly);
    // The shipped configuration is copied with its subject placeholder filled in as ZYYS, the same
    // code as the bank folder data/ZYYS built below.
    config.write(shipped.readAll().replace("@SUBJECT@", "ZYYS"));
    config.close();
    {
        // The braces end the ConfigIni before the bank is built and the main window reads the
        // file.
        ConfigIni ini(program.path("Config.ini"));
        ini.setValue(ConfigKeys::ApiHost, ShellFixtures::closedHost());
    }
    QString error;
    // The bank is built from its text description with the program's own bank key, so the main
    // window can open it; on failure the error is printed and the tool exits with 1.
    if (!BankBuilder::buildFromDescription(source + "/tools/demo/zyys.bank", program.path("data/ZYYS"),
                                           SqliteClass::bankKey(), &error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }

    MainWidget main;
    // A non-zero result from start-up ends the tool with status 1 before any picture is taken.
    if (main.initStartUp() != 0)
        return 1;
    // Placing the window at the screen's top-left makes the places of the dialogs centred over it
    // predictable.
    main.move(0, 0);
    settle(800);
    // Only the main window stays: what start-up opened by itself (the synchronisation) goes.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != &main && w->isVisible())
            w->hide();
    }
    // One skin colour in "r,g,b,a" form is given to every dialog that takes a colour, so all the
    // pictures share one skin.
    const QString colour = QStringLiteral("95,182,2,255");

    // Each dialog is shown, shot, hidden and deleted in turn, so each picture holds only one
    // dialog over the main window.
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
        {QStringLiteral("backup"), [&](QWidget *p) { auto *d = new ConfigDialog(p); d->setSkinColor(colour); return d; }},
        {QStringLiteral("sync"), [&](QWidget *p) { auto *d = new DataSynchronizationDialog(p); d->setSkinColor(colour); return d; }},
        {QStringLiteral("repair"), [&](QWidget *p) { auto *d = new DataRecoveryWidget(p); d->setSkinColor(colour); return d; }},
        {QStringLiteral("exit"), [&](QWidget *p) {
             auto *d = new ChoiceDialog(p);
             d->setButtonColor(colour);
             d->setMessage(QStringLiteral("确定要退出程序吗？"));
             return d;
         }},
        {QStringLiteral("note"), [&](QWidget *p) {
             auto *d = new NoteDialog(p);
             d->setColor(colour);
             d->setText(QStringLiteral("笔记"));
             return d;
         }},
        {QStringLiteral("message"), [](QWidget *p) { return new MyMessageBox(p); }},
        {QStringLiteral("about"), [](QWidget *p) { return new AboutApp(p); }},
        {QStringLiteral("feedback"), [](QWidget *p) { return new FeedBaceDialog(p); }},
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
             d->setContent(QStringLiteral("您确定要提交试卷吗?"));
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
    // Two passes over the same list: parentless dialogs keep the bare name, and those with the
    // main window as parent get "-parented", e.g. exit and exit-parented.
    for (QWidget *parent : {static_cast<QWidget *>(nullptr), static_cast<QWidget *>(&main)}) {
        for (const auto &dialog : dialogs) {
            QWidget *w = dialog.second(parent);
            // With delete-on-close off, the dialog is destroyed only by the delete in `top`.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            top(w, parent ? dialog.first + QStringLiteral("-parented") : dialog.first);
        }
    }
    // The predicted-paper page of a bank whose title category is still to choose.
    SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = 'H' where key = 'sysTypeGoods'"), {});
    {
        auto *page = new YaTiWidget(&main);
        // The page covers the main window below its first 100 pixels.
        page->setGeometry(0, 100, main.width(), main.height() - 100);
        page->initTabButtons(colour);
        page->setSkinColor(colour);
        page->show();
        // Raised above the main window's other children so it is the part the screen grab shows.
        page->raise();
        // Clicking the tab at index 1 is expected to bring up the choice form; when it does not, a
        // warning is printed and no picture is taken.
        page->tabButton(1)->click();
        if (page->choiceForm())
            shoot(page->choiceForm(), QStringLiteral("papertitlechoice"));
        else
            qWarning("no title choice");
        delete page;
    }
    // Invoked by name, as a click on the skin button would; when no SkinDialog child turns up
    // afterwards, no skinchooser picture is taken.
    QMetaObject::invokeMethod(&main, "on_pushButton_skin_clicked");
    if (auto *chooser = main.findChild<SkinDialog *>())
        shoot(chooser, QStringLiteral("skinchooser"));
    return 0;
}
