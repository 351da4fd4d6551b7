#pragma once
// The main window's dialogs, each in the skin's colour and centred over the window: the ones
// made anew on each opening (the last one goes: subject catalogue, backup, feedback, repair,
// exam date) and the ones kept (about box, exit confirmation, message box). What the user
// decides in them comes back as a signal the window hands to the flow it concerns. The
// catalogue, backup, feedback and repair dialogs come with the data services (shell/DataKit.h):
// when these are still loading, the dialog opens once they are, each request in its order.

#include <QDate>
#include <QObject>
#include <functional>
#include <memory>
#include <QPointer>
#include <QString>

#include "core/Kinds.h"

class AboutApp;
class ChoiceDialog;
class DataKit;
class MyMessageBox;
class QEventLoopLocker;
class QWidget;
class SkinController;

class MainDialogs : public QObject
{
    Q_OBJECT
public:
    MainDialogs(QWidget *window, const SkinController *skin);
    ~MainDialogs() override;

    // The subject catalogue. centred: over the window, the catalogue of the subjects; else where
    // it opens by itself (in place of the window), with the package of packageUrl when one is set.
    void openCatalogue(bool centred, const QString &packageUrl = QString());
    void closeCatalogue();
    void openBackup();
    void openFeedback();
    // atStart: asked for by the synchronisation at start.
    void openRepair(bool atStart);
    void openExamDate();
    // Keeps hold until the dialogs asked for before it are open (or the data services' failure
    // told), then lets it go.
    void holdUntilOpened(std::shared_ptr<QEventLoopLocker> hold);
    // The stored date for the exam-date dialog, when one is open.
    void setExamDate(const QDate &date);
    void openAbout(const QString &version, Edition edition);
    // Asks the question before the program exits (exitConfirmed on 确定). It opens on 取消.
    void confirmExit(const QString &question);
    // Asks the question before the program restarts: go runs on 确定; 取消, the close button
    // and Esc leave everything as it is. A question still open is asked again for the newer go.
    // It opens on 取消.
    void confirmRestart(const QString &question, std::function<void()> go);
    // The exit's question: that the program closes, and, when answers typed in chapter practice
    // are not recorded, that they go with it.
    static QString exitQuestion(bool unrecordedAnswers);
    // The question before a restart that would take answers typed and not recorded with it.
    static QString restartQuestion();
    void showMessage(const QString &message);
    void centre(QWidget *dialog) const;

signals:
    void bankChosen(const QString &folder);
    // The repair is done and the user chose to go on from its outcome (its dialog closed).
    void repaired();
    void examDateChosen(const QDate &date);
    void exitConfirmed();

private:
    // Runs made with the data services (now, or once they are loaded); tells the user when
    // they cannot be loaded.
    void withDataKit(std::function<void(DataKit *kit)> made);
    // The new dialog in slot, the one there before going.
    static void replace(QPointer<QWidget> &slot, QWidget *dialog);

    QWidget *const m_window;
    const SkinController *const m_skin;
    QPointer<QWidget> m_catalogue;
    QPointer<QWidget> m_backup;
    QPointer<QWidget> m_feedback;
    QPointer<QWidget> m_repair;
    QPointer<QWidget> m_examDate; // the exam-date dialog of the module library
    AboutApp *m_about = nullptr;
    ChoiceDialog *m_exit = nullptr;
    ChoiceDialog *m_restart = nullptr;
    std::function<void()> m_pendingRestart;
    QPointer<MyMessageBox> m_message;
};
