/*
 * Opens, keeps and closes the main window's dialogs, each centred over the window and in the
 * skin's colour. Dialogs that come from the data services or the module library are made inside
 * the loader's callback, which puts the dialog in its QPointer slot, schedules the previous one
 * for deletion, then centres and shows it. A load failure shows a message box instead. The about
 * box and the two confirmation dialogs are made on first use, reused, and deleted with this
 * object. Choices come back as signals; a restart's action waits in m_pendingRestart until 确定.
 */
#include "shell/MainDialogs.h"

#include <QEventLoopLocker>
#include <QWidget>

#include "core/InstalledEdition.h"
#include "shell/AboutApp.h"
#include "shell/DataKit.h"
#include "shell/ModuleKit.h"
#include "shell/SkinController.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"

// Parented to the window, so it is deleted with it.
MainDialogs::MainDialogs(QWidget *window, const SkinController *skin)
    : QObject(window)
    , m_window(window)
    , m_skin(skin)
{
}

// A QPointer whose dialog is already gone reads null, and deleting null does nothing.
MainDialogs::~MainDialogs()
{
    delete m_message;
    delete m_exit;
    delete m_restart;
    delete m_catalogue;
    delete m_backup;
    delete m_feedback;
    delete m_repair;
    delete m_examDate;
    delete m_about;
}

void MainDialogs::centre(QWidget *dialog) const
{
    // Uses the dialog's current size. For a window at x 100, 800 wide, and a dialog 400 wide: x =
    // 100 + (800 − 400) / 2 = 300.
    dialog->move(m_window->x() + (m_window->width() - dialog->width()) / 2,
                 m_window->y() + (m_window->height() - dialog->height()) / 2);
}

void MainDialogs::replace(QPointer<QWidget> &slot, QWidget *dialog)
{
    // deleteLater defers the deletion to the event loop, so a dialog whose own handler is still on
    // the stack is not destroyed under it.
    if (slot)
        slot->deleteLater();
    slot = dialog;
}

void MainDialogs::withDataKit(std::function<void(DataKit *kit)> made)
{
    DataKit::load(this, [this, made = std::move(made)](DataKit *kit, const QString &reason) {
        // A null kit means loading failed; reason is turned into the user's message.
        if (kit)
            made(kit);
        else
            showMessage(DataKit::failureMessage(reason));
    });
}

void MainDialogs::openCatalogue(bool centred, const QString &packageUrl)
{
    withDataKit([this, centred, packageUrl](DataKit *kit) {
        replace(m_catalogue, kit->makeCatalogue(this, [this](const QString &folder) { emit bankChosen(folder); }));
        if (centred)
            centre(m_catalogue);
        m_catalogue->show();
        // Centred gives an empty address and false. Not centred, a non-empty packageUrl is passed
        // along with true.
        kit->startCatalogue(m_catalogue, centred ? QString() : packageUrl, !centred && !packageUrl.isEmpty());
    });
}

void MainDialogs::closeCatalogue()
{
    // After a catalogue still to be opened.
    withDataKit([this](DataKit *) {
        if (m_catalogue)
            m_catalogue->close();
    });
}

void MainDialogs::openBackup()
{
    withDataKit([this](DataKit *kit) {
        replace(m_backup, kit->makeBackup());
        centre(m_backup);
        m_backup->show();
    });
}

void MainDialogs::openFeedback()
{
    withDataKit([this](DataKit *kit) {
        replace(m_feedback, kit->makeFeedback());
        centre(m_feedback);
        m_feedback->show();
    });
}

void MainDialogs::openRepair(bool atStart)
{
    withDataKit([this, atStart](DataKit *kit) {
        replace(m_repair, kit->makeRepair(atStart, this, [this] {
            // The dialog closes before repaired is emitted.
            m_repair->close();
            emit repaired();
        }));
        centre(m_repair);
        m_repair->show();
    });
}

void MainDialogs::holdUntilOpened(std::shared_ptr<QEventLoopLocker> hold)
{
    // Served after the requests made before it, in their order.
    DataKit::load(this, [hold = std::move(hold)](DataKit *, const QString &) mutable { hold.reset(); });
}

void MainDialogs::openExamDate()
{
    // The dialog comes with the module library, loaded on a thread when it is not there yet.
    ModuleKit::load(this, [this](ModuleKit *kit, const QString &reason) {
        if (!kit) {
            showMessage(ModuleKit::failureMessage(reason));
            return;
        }
        // The previous exam-date dialog is deleted later, as replace does for the others.
        if (m_examDate)
            m_examDate->deleteLater();
        m_examDate = kit->makeExamDateDialog(this, [this](const QDate &date) { emit examDateChosen(date); });
        centre(m_examDate);
        m_examDate->show();
    });
}

void MainDialogs::setExamDate(const QDate &date)
{
    // m_examDate is only ever set once the module library has loaded, so the library is there when
    // it is set.
    if (m_examDate)
        ModuleKit::get(nullptr)->setExamDate(m_examDate, date);
}

void MainDialogs::openAbout(const QString &version, Edition edition)
{
    // Made once; version, edition number and logo are set again on each opening.
    if (!m_about)
        m_about = new AboutApp;
    m_about->setVersionText(version, QString::number(toStored(edition)));
    m_about->setLogo(edition, InstalledEdition::bigLogoPath());
    centre(m_about);
    m_about->show();
}

QString MainDialogs::exitQuestion(bool unrecordedAnswers)
{
    if (!unrecordedAnswers)
        return QStringLiteral("确定要退出程序吗？");
    return QStringLiteral("您输入的答案还没有记录（按“显示答案”才会记录），程序关闭后将不再保留。确定要退出程序吗？");
}

QString MainDialogs::restartQuestion()
{
    return QStringLiteral("您输入的答案还没有记录（按“显示答案”才会记录），程序重新启动后将不再保留。确定要重新启动程序吗？");
}

void MainDialogs::confirmExit(const QString &question)
{
    if (!m_exit) {
        m_exit = new ChoiceDialog;
        // 确定 ends the program (and what was typed and not recorded): Return keeps it running.
        m_exit->setOpensOnCancel(true);
        connect(m_exit, &ChoiceDialog::sendOk, this, &MainDialogs::exitConfirmed);
    }
    m_exit->setButtonColor(m_skin->skin().color);
    centre(m_exit);
    m_exit->setMessage(question);
    m_exit->show();
}

void MainDialogs::confirmRestart(const QString &question, std::function<void()> go)
{
    if (!m_restart) {
        m_restart = new ChoiceDialog;
        m_restart->setOpensOnCancel(true);
        connect(m_restart, &ChoiceDialog::sendOk, this, [this] {
            // Moved out and cleared before it runs: a go that asks for another restart leaves its
            // newer action pending, and a second 确定 with no new question does nothing.
            const std::function<void()> confirmed = std::move(m_pendingRestart);
            m_pendingRestart = nullptr;
            if (confirmed)
                confirmed();
        });
    }
    // A newer go replaces one still waiting; raise() brings an already open dialog to the front.
    m_pendingRestart = std::move(go);
    m_restart->setButtonColor(m_skin->skin().color);
    centre(m_restart);
    m_restart->setMessage(question);
    m_restart->show();
    m_restart->raise();
}

void MainDialogs::showMessage(const QString &message)
{
    UserNotice::showIn(m_message, {message, nullptr, m_skin->skin().color});
    // Centred after showIn, with the size the message box has by then.
    centre(m_message);
}
