// A new user's way through the demo bank in the question-bank module: in chapter practice a
// question is marked as favourite, one answered wrong and one given a note; each is then
// found on its list page, by search and in today's review. Screenshots of every page are
// saved (Practice2Fixture::screenshot) for a look.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "BankFixture.h"
#include "DataFixture.h"
#include "EventWait.h"
#include "Practice2Fixture.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "bankhome/CollectionWidget.h"
#include "bankhome/ErrorQuestionWidget.h"
#include "bankhome/FindQuestionWidget.h"
#include "bankhome/SearchHitModel.h"
#include "widgets/SearchLineEdit.h"
#include "bankhome/UserTextWidget.h"
#include "cells/QuestionCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/SqliteClass.h"
#include "practice/ExamQuestionsWidget.h"
#include "practice/ChapterPracticePage.h"
#include "questionbank/NavigationForm.h"
#include "widgets/PushButton.h"
#include "questionbank/QuestionsMainUI.h"
#include "reports/DrawCurveForm.h"
#include "reports/NewKnowWidget.h"
#include "widgets/Theme.h"

using ShellFixtures::ProgramFolder;

namespace {
// Accent colour handed to the theme in markFindAndReview, together with the name "blue" and the
// current light setting.
const QString kBlue = QStringLiteral("95,182,2,255");

// Matches by substring on column 0 only, so a row text such as "1. " followed by the question
// still matches a bare question prefix. An empty model gives false, and an empty text would match
// any row.
bool listed(const QAbstractItemView *table, const QString &text)
{
    const QAbstractItemModel *model = table->model();
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->index(i, 0).data().toString().contains(text))
            return true;
    }
    return false;
}

// Pending events are processed first so layouts and repaints land before the grab. A file with 8
// or fewer colours fails the check, which catches blank or unpainted captures. A failed QVERIFY
// returns from this helper only, but the failure is still recorded for the test.
void shoot(QWidget *widget, const QString &name)
{
    QCoreApplication::processEvents();
    const QString file = Practice2Fixture::screenshot(widget, name + QStringLiteral(".png"));
    QVERIFY(!file.isEmpty());
    QVERIFY2(Practice2Fixture::colourCount(file) > 8, qPrintable(file));
    qDebug() << "screenshot" << file;
}
} // namespace

// The demo bank is opened once for the whole run. m_module is created in the single test and lives
// until cleanupTestCase, so each screenshot shows the same window.
class tst_ListTrial : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{BankFixture::buildDemo};
    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<QuestionsMainUI> m_module;

private slots:
    void initTestCase()
    {
        Practice2Fixture::initTest();
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({{"QuestionCell/questionCellCount", "10"}}));
        Practice2Fixture::setBankState();
        // A demo bank of its own, as makebank writes it: the program folder's bank changes
        // once the program has been used there.
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    // Runs in the reverse order of set-up. The module and its deferred deletions go first, then
    // the bank is closed, and the program folder is released last.
    void cleanupTestCase()
    {
        m_module.reset();
        Practice2Fixture::runDeferredDeletes();
        m_bank.close();
        m_program.reset();
    }

    void markFindAndReview()
    {
        m_module.reset(new QuestionsMainUI);
        QuestionsMainUI *m = m_module.get();
        m->resize(1100, 680);
        m->show();
        m->initModulePages();
        // The theme is applied after the module pages exist, so every page is painted in that
        // colour.
        Theme::current().use({QStringLiteral("blue"), kBlue, Theme::current().light()});

        // Practice: the first three choice questions of the first section.
        m->navigation()->button(BankPage::ChapterList)->click();
        QVERIFY(TestSupport::waitUntil([m] { return !m->chapterList()->isLoading(); }));
        m->chapterList()->openRow(0);
        ChapterPracticePage *practice = m->practicePage();
        QVERIFY(practice);
        QVERIFY(TestSupport::waitUntil([practice] { return !practice->isLoading(); }));
        QCoreApplication::processEvents();
        QList<QuestionCellForm *> choice;
        // The practice page may hold cells of other kinds. Only QuestionCellForm cells are kept,
        // and at least three are needed for the three roles below.
        for (QWidget *w : practice->cells()) {
            if (auto *c = qobject_cast<QuestionCellForm *>(w))
                choice << c;
        }
        QVERIFY(choice.size() >= 3);
        QuestionCellForm *favourite = choice.at(0);
        QuestionCellForm *wrong = choice.at(1);
        QuestionCellForm *noted = choice.at(2);
        // Texts are read from the bank by question id, so each list page can be checked by content
        // rather than by its own numbering.
        auto textOf = [](QuestionCellForm *c) {
            return DataFixture::scalar(QStringLiteral("select queText from tQue where queId=?"), {c->questionId()}).toString();
        };
        const QString favouriteText = textOf(favourite);
        const QString wrongText = textOf(wrong);
        const QString notedText = textOf(noted);

        favourite->on_pushButton_mark_clicked(true);
        const QString answer =
            DataFixture::scalar(QStringLiteral("select answer from tQue where queId=?"), {wrong->questionId()}).toString();
        // Picks the first letter not in the stored answer. For answer "AB", A and B are skipped
        // and Key_C is pressed, which must leave the question marked wrong. This relies on
        // Qt::Key_A to Key_Z being consecutive codes.
        int letter = Qt::Key_A;
        while (answer.contains(QChar('A' + (letter - Qt::Key_A))))
            ++letter;
        QVERIFY(wrong->pressLetter(letter));
        QCOMPARE(wrong->getState(), AnswerState::Wrong);
        noted->receiveSaveNote(QStringLiteral("脾主运化，记住"));
        shoot(m, QStringLiteral("trial-practice"));

        // Each on its list page.
        m->navigation()->button(BankPage::Favourites)->click();
        QVERIFY(TestSupport::waitUntil([m] { return !m->collectionPage()->isLoading(); }));
        // Six leading characters are enough to tell the three questions apart and still match
        // inside the numbered row text.
        QVERIFY(listed(m->collectionPage()->table(), favouriteText.left(6)));
        shoot(m, QStringLiteral("trial-favourites"));

        m->navigation()->button(BankPage::WrongAnswers)->click();
        QVERIFY(TestSupport::waitUntil([m] { return !m->errorPage()->isLoading(); }));
        QVERIFY(listed(m->errorPage()->table(), wrongText.left(6)));
        shoot(m, QStringLiteral("trial-wrong"));

        m->navigation()->button(BankPage::Notes)->click();
        QVERIFY(TestSupport::waitUntil([m] { return !m->notesPage()->isLoading(); }));
        QVERIFY(listed(m->notesPage()->table(), notedText.left(6)));
        shoot(m, QStringLiteral("trial-notes"));

        // By search, with the first characters of the wrong question.
        m->navigation()->button(BankPage::Search)->click();
        FindQuestionWidget *find = m->findPage();
        // Only four characters are typed, so several hits may come back. The loop below then finds
        // the exact one through the tooltip.
        find->searchBox()->setText(wrongText.left(4));
        find->hideCompleter();
        find->on_btnSearch_clicked();
        QVERIFY(TestSupport::waitUntil([find] { return !find->isSearching(); }));
        QVERIFY(find->resultModel()->rowCount() >= 1);
        int row = -1;
        // Column 1's tooltip carries the question text. If several rows match, the last one is
        // kept.
        for (int i = 0; i < find->resultModel()->rowCount(); ++i) {
            if (find->resultModel()->index(i, 1).data(Qt::ToolTipRole).toString().contains(wrongText.left(6)))
                row = i;
        }
        QVERIFY(row >= 0);
        // The spy is attached before the click so a synchronous emission is not missed. It then
        // waits up to ten seconds for the hit to be shown.
        QSignalSpy shown(find, &FindQuestionWidget::hitShown);
        find->receiveClicked(row);
        QVERIFY(shown.wait(10000));
        QVERIFY(find->viewer()->isVisible());
        shoot(m, QStringLiteral("trial-search"));

        // Today's review lists the question answered wrong.
        m->navigation()->button(BankPage::Review)->click();
        NewKnowWidget *review = m->reviewPage();
        QVERIFY(TestSupport::waitUntil([review] { return !review->isLoading(); }));
        // Period 0 is the one the page opens on. A question answered wrong today must appear
        // there.
        QCOMPARE(review->period(), 0);
        QVERIFY(listed(review->table(), wrongText.left(6)));
        shoot(m, QStringLiteral("trial-review"));
        // Switches the review page's tab widget to its second tab, found by object name, for a
        // separate screenshot.
        review->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        shoot(m, QStringLiteral("trial-review-curve"));

        // Empty list pages show their message.
        QVERIFY(DataFixture::exec(QStringLiteral("update tQue set userFav='0'")));
        m->navigation()->button(BankPage::Favourites)->click();
        QVERIFY(TestSupport::waitUntil([m] { return !m->collectionPage()->isLoading(); }));
        QVERIFY(m->collectionPage()->messageLabel()->isVisible());
        shoot(m, QStringLiteral("trial-favourites-empty"));
    }
};

QTEST_MAIN(tst_ListTrial)
#include "tst_listtrial.moc"
