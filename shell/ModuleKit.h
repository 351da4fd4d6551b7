#pragma once
// The module pages (question bank, papers, test sites, lessons) and what the window takes from
// their layers (the exam-date dialog, the exam guide, the cells' error report form) live in a
// library beside the executable, libstudymodulekit.so, loaded the first time one of them is
// wanted: the home screen's start maps and relocates only what it shows. The window reaches
// them through this interface, made by the library's entry point; the library, once loaded,
// stays loaded (its pages live as long as the window).
//
// A program that links the library itself (the tests, some benchmarks) is served by the copy
// it has; any other loads the file from folder().

#include <QDate>
#include <QString>
#include <functional>

#include "core/Kinds.h"

class QObject;
class QWidget;

class ModuleKit
{
public:
    virtual ~ModuleKit() = default;

    // The kit, loaded on the first call; null when the library cannot be loaded, with the
    // reason in *reason (its file missing, the loader's message, no entry point). Loading it
    // also installs the cells' error report form (the feedback dialog).
    static ModuleKit *get(QString *reason);
    // The kit when the library is loaded (or linked), else null; loads nothing.
    static ModuleKit *loaded();
    // Loads the library on a thread of its own (the loader's work off the GUI thread) and calls
    // done in context's thread with the kit, or null and the reason. A kit already loaded is
    // given at once.
    static void load(QObject *context, std::function<void(ModuleKit *kit, const QString &reason)> done);
    // The folder the library is loaded from: the program's folder unless set (an empty folder
    // restores it).
    static QString folder();
    static void setFolder(const QString &folder);
    static QString fileName();
    // What the user is told when the library cannot be loaded.
    static QString failureMessage(const QString &reason);

    // The question-bank module, a hidden child of window. restartWanted: it asks for a restart
    // (a bank of another subject was put in place). staged: its frame only, which makes its
    // home page and bar over the next turns of the event loop (whenFirstPageMade tells when
    // they are); else all its first pages now.
    virtual QWidget *makeQuestions(QWidget *window, const QString &contactText, bool staged,
                                   std::function<void()> restartWanted) = 0;
    // Runs done in context's thread, queued, once the staged module's first page is made.
    virtual void whenFirstPageMade(QWidget *questions, QObject *context, std::function<void()> done) = 0;
    virtual void makeRemainingPages(QWidget *questions) = 0;
    // The video module's computer-based exam, run in the question-bank module.
    virtual void openVideoComputerExam(QWidget *questions, ExamKind kind) = 0;
    // Reads the pages' data again (after a synchronisation).
    virtual void refresh(QWidget *questions) = 0;
    // Typed answers of chapter practice not recorded.
    virtual bool hasUnrecordedAnswers(QWidget *questions) = 0;
    virtual void hideSearchCompleter(QWidget *questions) = 0;

    // A paper page of that kind (predicted, circled, secret papers).
    virtual QWidget *makePaperPage(ExamKind kind) = 0;
    // Each time the secret papers' page has been shown: it reads its list.
    virtual void secretPapersShown(QWidget *page) = 0;
    virtual QWidget *makeTestSites() = 0;
    // computerExam: the video page's exam tab asks for the computer-based exam.
    virtual QWidget *makeVideo(QObject *context, std::function<void(ExamKind)> computerExam) = 0;

    // The exam-date dialog; chosen gets the date the user sets (in context's thread).
    virtual QWidget *makeExamDateDialog(QObject *context, std::function<void(const QDate &)> chosen) = 0;
    virtual void setExamDate(QWidget *dialog, const QDate &date) = 0;
    // The exam guide; returned runs when its return button is pressed (in context's thread).
    virtual QWidget *makeExamGuide(QObject *context, std::function<void()> returned) = 0;
    virtual void showExamGuide(QWidget *guide) = 0;

    // The cells' error button opens the feedback dialog's question report.
    virtual void installErrorReportForm() = 0;
};

// The library's entry point, resolved by name: the one kit of the process.
#define MODULE_KIT_ENTRY "studymodulekit_instance"
using ModuleKitEntry = ModuleKit *(*)();
