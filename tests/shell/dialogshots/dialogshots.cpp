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

namespace {
QString g_folder;
QString g_tag;

void settle(int ms = 400)
{
    QTest::qWait(ms);
}

void shoot(QWidget *w, const QString &name)
{
    settle();
    const QRect r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).adjusted(-12, -12, 12, 12);
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    const QString path = QDir(g_folder).filePath(QStringLiteral("%1-%2.png").arg(name, g_tag));
    picture.save(path);
    qInfo("%s", qPrintable(path));
}

void centre(QWidget *dialog, QWidget *over)
{
    dialog->move(over->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShellFixtures::initShellTest();
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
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
    }
    QString error;
    if (!BankBuilder::buildFromDescription(source + "/tools/demo/zyys.bank", program.path("data/ZYYS"),
                                           SqliteClass::bankKey(), &error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }

    MainWidget main;
    if (main.initStartUp() != 0)
        return 1;
    main.move(0, 0);
    settle(800);
    // Only the main window stays: what start-up opened by itself (the synchronisation) goes.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != &main && w->isVisible())
            w->hide();
    }
    const QString colour = QStringLiteral("95,182,2,255");

    auto top = [&](QWidget *dialog, const QString &name) {
        centre(dialog, &main);
        dialog->show();
        shoot(dialog, name);
        dialog->hide();
        delete dialog;
    };
    {
        auto *d = new ConfigDialog;
        d->setSkinColor(colour);
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        top(d, QStringLiteral("backup"));
    }
    {
        auto *d = new DataSynchronizationDialog;
        d->setSkinColor(colour);
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        top(d, QStringLiteral("sync"));
    }
    {
        auto *d = new DataRecoveryWidget;
        d->setSkinColor(colour);
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        top(d, QStringLiteral("repair"));
    }
    {
        auto *d = new ChoiceDialog;
        d->setButtonColor(colour);
        d->setMessage(QStringLiteral("确定要退出程序吗？"));
        top(d, QStringLiteral("exit"));
    }
    {
        auto *d = new NoteDialog;
        d->setColor(colour);
        d->setText(QStringLiteral("笔记"));
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        top(d, QStringLiteral("note"));
    }
    // The other frameless windows, as they come.
    {
        const std::vector<std::pair<QString, std::function<QWidget *()>>> others{
            {QStringLiteral("message"), [] { return new MyMessageBox; }},
            {QStringLiteral("about"), [] { return new AboutApp; }},
            {QStringLiteral("feedback"), [] { return new FeedBaceDialog; }},
            {QStringLiteral("examdate"), [] { return new SetExamTime; }},
            {QStringLiteral("clearrecords"), [] { return new ClearQuestionsRecord; }},
            {QStringLiteral("practicesettings"), [] { return new QuestionConfig; }},
            {QStringLiteral("fontpopup"), [] { return new FontBk; }},
            {QStringLiteral("cellpopup"), [] { return new CellBk; }},
            {QStringLiteral("returnquestions"), [] { return new ReturnQuestionsDialog; }},
            {QStringLiteral("interpretation"), [] { return new InterpretationForm; }},
            {QStringLiteral("textbook"), [] { return new MyTxtBook; }},
        };
        for (const auto &other : others) {
            QWidget *w = other.second();
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            top(w, other.first);
        }
    }
    // The predicted-paper page of a bank whose title category is still to choose.
    SqliteClass::getSqliteClass()->execSql(QStringLiteral("update sysConfig set value = 'H' where key = 'sysTypeGoods'"), {});
    {
        auto *page = new YaTiWidget(&main);
        page->setGeometry(0, 100, main.width(), main.height() - 100);
        page->initTabButtons(colour);
        page->setSkinColor(colour);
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
    return 0;
}
