// The module library: the pages of the modules and the dialogs of their layers, as the main
// window asks for them through shell/ModuleKit.h.

#include "bankhome/ExamOutlineWidget.h"
#include "bankhome/SetExamTime.h"
#include "cells/ErrorReports.h"
#include "dataservices/FeedbackDialog.h"
#include "papers/PaperPage.h"
#include "papers/ReadTestSitesUi.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/ModuleKit.h"
#include "video/VideoMainUi.h"

namespace {

// A plain static_cast with no type check; every widget passed to the questions methods below must
// be a page made by makeQuestions.
QuestionsMainUI *questionsOf(QWidget *page)
{
    return static_cast<QuestionsMainUI *>(page);
}

// Each factory creates a page or dialog and connects its signal to a callback from the caller.
// Each connection has a context object, so the callback stops being called once that object is
// destroyed.
class ModuleKitImpl final : public ModuleKit
{
public:
    QWidget *makeQuestions(QWidget *window, const QString &contactText, bool staged,
                           std::function<void()> restartWanted) override
    {
        // It stays a hidden child of the window until it is shown.
        auto *questions = new QuestionsMainUI(window);
        questions->hide();
        // The page itself is the context, so the restart callback lives exactly as long as the
        // page.
        QObject::connect(questions, &QuestionsMainUI::sendMainWidget, questions, std::move(restartWanted));
        questions->setContactText(contactText);
        // staged calls makeFirstPageInStages, which pairs with whenFirstPageMade and
        // makeRemainingPages; otherwise initModulePages runs.
        if (staged)
            questions->makeFirstPageInStages();
        else
            questions->initModulePages();
        return questions;
    }

    void whenFirstPageMade(QWidget *questions, QObject *context, std::function<void()> done) override
    {
        // Queued, so done runs later from the event loop, not inside the call that emits
        // firstPageMade.
        QObject::connect(questionsOf(questions), &QuestionsMainUI::firstPageMade, context, std::move(done), Qt::QueuedConnection);
    }

    void makeRemainingPages(QWidget *questions) override { questionsOf(questions)->makeRemainingPages(); }
    void openVideoComputerExam(QWidget *questions, ExamKind kind) override { questionsOf(questions)->receiveVideoComputerExam(kind); }
    void refresh(QWidget *questions) override { questionsOf(questions)->refresh(); }
    bool hasUnrecordedAnswers(QWidget *questions) override { return questionsOf(questions)->hasUnrecordedAnswers(); }
    void hideSearchCompleter(QWidget *questions) override { questionsOf(questions)->hideSearchCompleter(); }

    // No parent is passed here, unlike makeQuestions, which parents its page to the window.
    QWidget *makePaperPage(ExamKind kind) override { return new PaperPage(kind); }
    void secretPapersShown(QWidget *page) override { static_cast<PaperPage *>(page)->initPaperList(); }
    QWidget *makeTestSites() override { return new ReadTestSitesUi; }

    QWidget *makeVideo(QObject *context, std::function<void(ExamKind)> computerExam) override
    {
        auto *video = new VideoMainUi;
        QObject::connect(video, &VideoMainUi::sendVideoComputerExam, context, std::move(computerExam));
        return video;
    }

    QWidget *makeExamDateDialog(QObject *context, std::function<void(const QDate &)> chosen) override
    {
        auto *dialog = new SetExamTime;
        QObject::connect(dialog, &SetExamTime::sendDateTime, context, std::move(chosen));
        return dialog;
    }

    void setExamDate(QWidget *dialog, const QDate &date) override { static_cast<SetExamTime *>(dialog)->setDate(date); }

    QWidget *makeExamGuide(QObject *context, std::function<void()> returned) override
    {
        auto *guide = new ExamOutlineWidget;
        // The lambda drops the two int arguments of sendReturnId, because returned takes none.
        QObject::connect(guide, &ExamOutlineWidget::sendReturnId, context, [returned = std::move(returned)](int, int) { returned(); });
        return guide;
    }

    void showExamGuide(QWidget *guide) override { static_cast<ExamOutlineWidget *>(guide)->initData(); }

    void installErrorReportForm() override
    {
        // Registered once with ErrorReports. Each report opens a feedback dialog from the report's
        // origin, question id, question text and source, and the opener returns that dialog.
        ErrorReports::setOpener([](const QuestionErrorReport &r) -> QWidget * {
            return FeedbackDialog::openQuestionReport(r.origin, r.questionId, r.questionText, r.from);
        });
    }
};

} // namespace

// C linkage leaves the exported name unmangled, so the library can be looked up by this name. The
// function-local static gives one kit for the whole process, built on the first call.
extern "C" Q_DECL_EXPORT ModuleKit *studymodulekit_instance()
{
    static ModuleKitImpl kit;
    return &kit;
}
