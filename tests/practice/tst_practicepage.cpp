// Chapter practice: the resume point, paging backwards and forwards, the section summary with
// its counts and choices, the cells per question type, answers moving the ring, the settings
// (read from Config.ini and changed in the dialog), the clock, the type explanation, and a
// stress run that leaves pages in the middle of a slowed load.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "cells/B1CellForm.h"
#include "cells/BLANKCellForm.h"
#include "cells/TextAnswerCell.h"
#include "EventWait.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/RoundProgressBar.h"
#include "core/BankReader.h"
#include "practice/DelegateCellModel.h"
#include "practice/ExamQuestionsWidget.h"
#include "dataservices/FeedbackDialog.h"
#include "practice/InterpretationForm.h"
#include "widgets/MyMessageBox.h"
#include "PracticeFixture.h"
#include "core/PublicData.h"
#include "cells/QuestionCellForm.h"
#include "practice/QuestionConfig.h"
#include "questionbank/QuestionsMainUI.h"
#include "core/Records.h"
#include "practice/ReturnQuestionsDialog.h"
#include "cells/WrittenAnswerCellForm.h"
#include "ShellFixtures.h"
#include "practice/ChapterPracticePage.h"
#include "questionbank/NavigationForm.h"
#include "questionbank/QuestionsMainUI.h"
#include "widgets/PushButton.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "SeenColours.h"
#include "TestSupport.h"
#include "WindowKeys.h"
#include "cells/YNCellForm.h"
#include "widgets/Theme.h"

using namespace PracticeFixture;
using ShellFixtures::ProgramFolder;

namespace {
const QString kSkin = QStringLiteral("95,182,2,255");

// The practice page's loads made slow on purpose: every chapter page the bank reader reads first
// waits a while on the reader's thread.
struct SlowPages
{
    static std::atomic<int> running; // chapter pages in their wait
    static std::atomic<int> delayMs;
    static void slow(const char *call)
    {
        if (qstrcmp(call, "chapterPage") != 0)
            return;
        ++running;
        QThread::msleep(delayMs.load()); // on purpose: a slow page, so the test can leave it while it loads
        --running;
    }
    static void on() { BankReader::beforeWorkForTests = &SlowPages::slow; }
    static void off() { BankReader::beforeWorkForTests = nullptr; }
    // Requests of the reader whose work has not ended.
    static int alive() { return BankReader::instance().activeRequests(); }
};
std::atomic<int> SlowPages::running{0};
std::atomic<int> SlowPages::delayMs{150};

ChapterRow sectionRecord(int section)
{
    const BankResult<std::optional<ChapterRow>> record = SqliteClass::getSqliteClass()->chapters().statistics(section);
    if (!record) {
        qWarning() << record.error();
        return ChapterRow();
    }
    return record->value_or(ChapterRow());
}

// One page of a section as the bank reader reads it for the practice page (no records when the
// read fails).
QuestionRecords readChapterPage(int section, int first, int count)
{
    QuestionRecords records;
    QEventLoop loop;
    QObject receiver;
    BankRequest<QuestionPage> read = BankReader::instance().chapterPage(section, first, count);
    read.then(&receiver,
              [&](QuestionPage page) {
                  records = std::move(page.questions);
                  loop.quit();
              })
        .orElse(&receiver, [&](const BankError &error) {
            qWarning() << error.text;
            loop.quit();
        });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a guard should the reply never come
    loop.exec();
    return records;
}

QList<int> questionIds(ChapterPracticePage *page)
{
    QList<int> ids;
    for (QWidget *cell : page->cells()) {
        if (auto *choice = qobject_cast<QuestionCellForm *>(cell))
            ids << choice->questionId();
    }
    return ids;
}

ReturnQuestionsDialog *openSummary()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<ReturnQuestionsDialog *>(w)) {
            if (dialog->isVisible())
                return dialog;
        }
    }
    return nullptr;
}
} // namespace

class tst_PracticePage : public QObject
{
    Q_OBJECT

private:
    BankFixture::TemplateBank m_bank{PracticeFixture::buildTemplate};
    QScopedPointer<ProgramFolder> m_program;

    void writeSettings(const QMap<QString, QString> &values) { QVERIFY(m_program->writeConfig(values)); }

    // A page over a section, started and loaded.
    ChapterPracticePage *startPage(int section, SectionEntry entry = SectionEntry::ChapterList,
                                       const QString &name = QStringLiteral("第一章"))
    {
        auto *page = new ChapterPracticePage;
        Theme::current().useColor(kSkin);
        page->resize(800, 600);
        page->show();
        page->start(sectionRecord(section), entry, name);
        if (!TestSupport::waitUntil([page] { return !page->isLoading(); }))
            qWarning("the page did not load");
        return page;
    }
    void turn(ChapterPracticePage *page, QChar action)
    {
        if (action == QLatin1Char('n'))
            page->on_pushButton_down_clicked();
        else
            page->on_pushButton_up_clicked();
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading(); }));
    }
    QString label(QWidget *page, const char *name) { return page->findChild<QLabel *>(name)->text(); }
    QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        Theme::current().use(Theme::knownSkin(QStringLiteral("blue")));
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        m_program.reset(new ProgramFolder);
        QVERIFY2(m_bank.openCopy(m_program->path(QStringLiteral("data"))), qPrintable(m_bank.error()));
        writeSettings({{"QuestionCell/questionCellCount", "5"}});
    }
    void cleanup()
    {
        SlowPages::off();
        ShellFixtures::cleanUp();
        QTRY_COMPARE_WITH_TIMEOUT(SlowPages::alive(), 0, TestSupport::kWaitGuardMs);
        m_program.reset();
    }

    void paging_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("firstPageMessage");
        QTest::newRow("first page") << 0 << "" << 1 << 5 << false;
        QTest::newRow("next") << 0 << "n" << 6 << 10 << false;
        QTest::newRow("next, next: the last two") << 0 << "nn" << 11 << 12 << false;
        QTest::newRow("next, next, previous") << 0 << "nnp" << 6 << 10 << false;
        QTest::newRow("previous on the first page") << 0 << "p" << 1 << 5 << true;
        QTest::newRow("resume at 5, previous: 1 to 5") << 5 << "p" << 1 << 5 << false;
        QTest::newRow("resume at 3, previous: 1 to 3") << 3 << "p" << 1 << 3 << false;
        QTest::newRow("resume at 3") << 3 << "" << 3 << 7 << false;
        QTest::newRow("fully answered: the last alone") << 12 << "" << 12 << 12 << false;
    }
    void paging()
    {
        QFETCH(int, answered);
        QFETCH(QString, actions);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, firstPageMessage);
        for (int q = 1; q <= answered; ++q)
            QVERIFY(answer(q, "3", " B"));
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging));
        QCOMPARE(page->pageSize(), 5);
        QCOMPARE(button(page.data(), "pushButton_down")->text(), QStringLiteral("下一页"));
        QCOMPARE(button(page.data(), "pushButton_up")->text(), QStringLiteral("上一页"));
        for (const QChar action : actions)
            turn(page.data(), action);
        QCOMPARE(page->firstNumber(), first);
        QCOMPARE(page->lastNumber(), last);
        QCOMPARE(page->cells().size(), last - first + 1);
        QList<int> ids;
        for (int q = first; q <= last; ++q)
            ids << q;
        QCOMPARE(questionIds(page.data()), ids);
        // The box is made with the page's first message.
        const MyMessageBox *box = page->messageBox();
        QCOMPARE(box != nullptr && box->isVisible(), firstPageMessage);
        if (firstPageMessage)
            QCOMPARE(page->messageBox()->findChild<QLabel *>("label_message")->text(), QStringLiteral("已经是第一页了。"));
        QVERIFY(!openSummary());
    }

    // Built in slices, each cell is laid out about once: the list grows before it is laid out,
    // so the cells already there are not squeezed and laid out again at every slice.
    void slicedPageLaysOutCellsOnce()
    {
        writeSettings({{"QuestionCell/questionCellCount", "12"}});
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging, SectionEntry::ChapterList));
        QWidget *contents = page->findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents"));
        QVERIFY(contents);
        struct ResizeCounter : QObject {
            QObject *list = nullptr;
            int resizes = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Resize && watched->parent() == list)
                    ++resizes;
                return false;
            }
        } counter;
        const QuestionRecords records = readChapterPage(SectionPaging, 0, 12);
        QVERIFY(!records.isEmpty());
        counter.list = contents;
        qApp->installEventFilter(&counter);
        page->receiveQuestionsByCategory(records, 0, 12);
        QVERIFY(page->isLoading());
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading(); }));
        TestSupport::drainEvents(); // the layouts still queued are counted too
        qApp->removeEventFilter(&counter);
        const int cells = page->cells().size();
        QVERIFY(cells > 5);
        QVERIFY2(counter.resizes <= 3 * cells, qPrintable(QStringLiteral("%1 resizes of %2 cells").arg(counter.resizes).arg(cells)));
    }

    void longPageInSlices()
    {
        writeSettings({{"QuestionCell/questionCellCount", "12"}});
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging));
        QCOMPARE(page->cells().size(), 12);
        QList<QPointer<QWidget>> old;
        for (QWidget *cell : page->cells())
            old << cell;
        // A page arrives as the bank reader delivers it: its first slice is built and shown at once.
        QuestionRecords records = readChapterPage(SectionPaging, 2, 12);
        QCOMPARE(records.size(), 10);
        page->receiveQuestionsByCategory(records, 2, 12);
        const int firstSlice = page->cells().size();
        QVERIFY2(firstSlice >= 1 && firstSlice <= 5, qPrintable(QString::number(firstSlice)));
        QCOMPARE(questionIds(page.data()), QList<int>({3, 4, 5, 6, 7}).mid(0, firstSlice));
        for (QWidget *cell : page->cells())
            QVERIFY(!cell->isHidden());
        QCOMPARE(page->firstNumber(), 3);
        QVERIFY(page->isLoading());
        for (const QPointer<QWidget> &cell : old)
            QVERIFY(cell && cell->isHidden());
        // Meanwhile paging is dropped.
        page->on_pushButton_up_clicked();
        QCOMPARE(page->firstNumber(), 3);
        // The next turns: the rest is built, then the old cells go.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(page->cells().size(), 10);
        QCOMPARE(page->lastNumber(), 12);
        for (const QPointer<QWidget> &cell : old)
            QVERIFY(!cell);
        QCOMPARE(questionIds(page.data()).last(), 12);
        // Leaving with cells still to build frees their records (the sanitizer build checks).
        records = readChapterPage(SectionPaging, 0, 12);
        QCOMPARE(records.size(), 12);
        page->receiveQuestionsByCategory(records, 0, 12);
        QVERIFY(page->isLoading());
        page.reset();
    }

    void lastPageSummary()
    {
        QVERIFY(answer(1, "3", " B"));
        QVERIFY(answer(2, "2", " A"));
        QVERIFY(answer(3, "1", " C")); // recorded without a judgement: neither right nor wrong
        QVERIFY(answer(4, "3", " B"));
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging));
        QCOMPARE(page->entryKind(), SectionEntry::ChapterList);
        QCOMPARE(page->answered(), 4);
        QCOMPARE(page->firstNumber(), 4);
        turn(page.data(), 'n');
        QCOMPARE(page->firstNumber(), 9);
        QCOMPARE(page->lastNumber(), 12);
        page->on_pushButton_down_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(openSummary(), TestSupport::kWaitGuardMs); // opens when its counts arrive
        ReturnQuestionsDialog *summary = openSummary();
        QVERIFY(summary);
        QCOMPARE(summary->findChild<QLabel *>("label_text")->text(),
                 QStringLiteral("小节最后一页了，您真棒！\n 总题数：12 正确：2 错误：1 未答：8"));
        QCOMPARE(button(summary, "pushButton_next")->text(), QStringLiteral("下一节"));
        QCOMPARE(summary->windowTitle(), QStringLiteral("提示"));
        QVERIFY(summary->isModal());
        QCOMPARE(page->rightCount(), 2);
        // The cross only closes; the page stays and the next click opens a new summary.
        QSignalSpy closing(page.data(), &ChapterPracticePage::sendQuestionsFormCloseEvent);
        QPointer<ReturnQuestionsDialog> first = summary;
        button(summary, "pushButton_exit")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!first, TestSupport::kWaitGuardMs);
        QCOMPARE(closing.count(), 0);
        QCOMPARE(page->lastNumber(), 12);
        page->on_pushButton_down_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(openSummary(), TestSupport::kWaitGuardMs);
        summary = openSummary();
        QVERIFY(summary);
        // "下一节" asks for the next section.
        QPointer<ReturnQuestionsDialog> second = summary;
        button(summary, "pushButton_next")->click();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closing.at(0).at(0).value<PracticeExit>(), PracticeExit::NextSection);
        QTRY_VERIFY_WITH_TIMEOUT(!second, TestSupport::kWaitGuardMs);
        // "返回题库" goes back.
        page->on_pushButton_down_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(openSummary(), TestSupport::kWaitGuardMs);
        QPointer<ReturnQuestionsDialog> third = openSummary();
        button(third, "pushButton_returnquestions")->click();
        QCOMPARE(closing.count(), 2);
        QCOMPARE(closing.at(1).at(0).value<PracticeExit>(), PracticeExit::BackToBank);
        QTRY_VERIFY_WITH_TIMEOUT(!third, TestSupport::kWaitGuardMs);
    }

    void summaryDragsWithTheLeftButtonOnly()
    {
        auto *summary = new ReturnQuestionsDialog;
        QPointer<ReturnQuestionsDialog> guard(summary);
        summary->setSummary(QStringLiteral("x"), SectionEntry::ChapterList);
        summary->show();
        summary->move(100, 100);
        const QPoint start = summary->pos();
        auto drag = [&](Qt::MouseButton button) {
            QTest::mousePress(summary, button, {}, QPoint(300, 40));
            QMouseEvent move(QEvent::MouseMove, QPoint(340, 90), summary->mapToGlobal(QPoint(340, 90)), Qt::NoButton,
                             button, Qt::NoModifier);
            QApplication::sendEvent(summary, &move);
            QTest::mouseRelease(summary, button, {}, QPoint(340, 90));
        };
        drag(Qt::RightButton);
        QCOMPARE(summary->pos(), start);
        drag(Qt::LeftButton);
        QCOMPARE(summary->pos(), start + QPoint(40, 50));
        summary->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::kWaitGuardMs);
    }

    void explanationHidesWhenLeft()
    {
        InterpretationForm popup;
        popup.show();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&popup, &leave);
        QVERIFY(!popup.isVisible());
    }

    void lastSectionOfItsParent()
    {
        QScopedPointer<ChapterPracticePage> page(startPage(SectionEmpty, SectionEntry::ChapterList, QStringLiteral("第一章")));
        QCOMPARE(page->entryKind(), SectionEntry::LastSection);
        QCOMPARE(page->cells().size(), 0);
        QCOMPARE(button(page.data(), "pushButton_down")->text(), QStringLiteral("下一页"));
        QSignalSpy closing(page.data(), &ChapterPracticePage::sendQuestionsFormCloseEvent);
        page->on_pushButton_down_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(openSummary(), TestSupport::kWaitGuardMs);
        QPointer<ReturnQuestionsDialog> summary = openSummary();
        QVERIFY(summary);
        QCOMPARE(summary->findChild<QLabel *>("label_text")->text(),
                 QStringLiteral("这是【第一章】最后一章了，您真棒！\n 总题数：0 正确：0 错误：0 未答：0"));
        QCOMPARE(button(summary, "pushButton_next")->text(), QStringLiteral("取消"));
        button(summary, "pushButton_next")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!summary, TestSupport::kWaitGuardMs);
        QCOMPARE(closing.count(), 0);
    }

    void entryKinds_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<SectionEntry>("given");
        QTest::addColumn<SectionEntry>("kind");
        QTest::newRow("ordinary") << int(SectionPaging) << SectionEntry::ChapterList << SectionEntry::ChapterList;
        QTest::newRow("from the last row of the list") << int(SectionMixed) << SectionEntry::LastSection << SectionEntry::ChapterList;
        QTest::newRow("continue-learning") << int(SectionMixed) << SectionEntry::ContinueLearning << SectionEntry::ContinueLearning;
        QTest::newRow("continue-learning, last") << int(Section5) << SectionEntry::ContinueLearning << SectionEntry::LastSection;
        QTest::newRow("last") << int(Section5) << SectionEntry::ChapterList << SectionEntry::LastSection;
    }
    void entryKinds()
    {
        QFETCH(int, section);
        QFETCH(SectionEntry, given);
        QFETCH(SectionEntry, kind);
        QScopedPointer<ChapterPracticePage> page(startPage(section, given));
        QCOMPARE(page->entryKind(), kind);
    }

    void summaryOfContinueLearning()
    {
        QScopedPointer<ChapterPracticePage> page(startPage(Section4, SectionEntry::ContinueLearning));
        QCOMPARE(page->entryKind(), SectionEntry::ContinueLearning);
        page->on_pushButton_down_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(openSummary(), TestSupport::kWaitGuardMs);
        QPointer<ReturnQuestionsDialog> summary = openSummary();
        QVERIFY(summary);
        QCOMPARE(summary->findChild<QLabel *>("label_text")->text(),
                 QStringLiteral("小节最后一页了，您真棒！\n 总题数：3 正确：0 错误：0 未答：3"));
        QCOMPARE(button(summary, "pushButton_next")->text(), QStringLiteral("下一节"));
        summary->close();
    }

    void cellsPerQuestionType()
    {
        writeSettings({{"QuestionCell/questionCellCount", "10"}});
        QScopedPointer<ChapterPracticePage> page(startPage(SectionMixed));
        const QList<QWidget *> cells = page->cells();
        QStringList classes;
        for (QWidget *cell : cells)
            classes << QString::fromLatin1(cell->metaObject()->className());
        QCOMPARE(classes, QStringList({"QuestionCellForm", "QuestionCellForm", "QuestionCellForm", "QuestionCellForm",
                                       "B1CellForm", "B1CellForm", "BLANKCellForm", "YNCellForm",
                                       "WrittenAnswerCellForm"}));
        // The question of a type without a cell uses up its number.
        QCOMPARE(page->firstNumber(), 1);
        QCOMPARE(page->lastNumber(), 10);
        QCOMPARE(questionIds(page.data()), QList<int>({13, 14, 15, 16}));
        for (QWidget *cell : cells)
            QCOMPARE(cell->parentWidget(), page->findChild<QWidget *>("scrollAreaWidgetContents"));

        // An answer moves the ring; the count comes from the bank.
        auto *ring = page->findChild<RoundProgressBar *>("progressBar_count");
        QCOMPARE(page->answered(), 0);
        qobject_cast<QuestionCellForm *>(cells.at(0))->receiveclicked(0);
        QVERIFY(BankFixture::settleWrites());
        // The count is read again through the reader once the answer is stored.
        QTRY_COMPARE_WITH_TIMEOUT(page->answered(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(scalar("select userStatus from tQue where queId = 13").toString(), QStringLiteral("3"));
        qobject_cast<QuestionCellForm *>(cells.at(1))->receiveclicked(2);
        QVERIFY(BankFixture::settleWrites());
        QTRY_COMPARE_WITH_TIMEOUT(page->answered(), 2, TestSupport::kWaitGuardMs);
        QVERIFY(ring);
        // The section's figures at the top.
        QCOMPARE(label(page.data(), "label_title"), QStringLiteral("第二节 混合"));
        QCOMPARE(label(page.data(), "label_tatol"), QStringLiteral("总题数：<font color=\"#00aaff\">10</font>"));
    }

    // A typed fill-in or written answer is recorded only by "显示答案"; until then it stays with
    // the page: paging away and back brings it back, and leaving the page asks first (the user
    // may stay). Recorded or emptied answers leave without a question.
    void typedAnswersStayWhileThePageLives_data()
    {
        QTest::addColumn<QString>("exit"); // "return", "summary next", "summary back"
        QTest::newRow("返回") << "return";
        QTest::newRow("summary, 下一节") << "summary next";
        QTest::newRow("summary, 返回题库") << "summary back";
    }
    void typedAnswersStayWhileThePageLives()
    {
        QFETCH(QString, exit);
        writeSettings({{"QuestionCell/questionCellCount", "1"}});
        QScopedPointer<ChapterPracticePage> page(startPage(SectionMixed));
        auto shown = [&page]() { return qobject_cast<TextAnswerCell *>(page->cells().value(0)); };
        for (int i = 0; i < 10 && !qobject_cast<BLANKCellForm *>(page->cells().value(0)); ++i)
            turn(page.data(), 'n');
        QVERIFY(qobject_cast<BLANKCellForm *>(shown()));
        const int journalBefore = scalar("select count(*) from tQueLog").toInt();
        shown()->answerBox()->setPlainText(QStringLiteral("土"));
        QVERIFY(page->hasUnrecordedAnswers());
        turn(page.data(), 'n');
        QVERIFY(qobject_cast<YNCellForm *>(page->cells().value(0)));
        QVERIFY(page->hasUnrecordedAnswers()); // kept for the question left
        turn(page.data(), 'n');
        QVERIFY(qobject_cast<WrittenAnswerCellForm *>(shown()));
        shown()->answerBox()->setPlainText(QStringLiteral("疏肝\n理气"));
        turn(page.data(), 'p');
        turn(page.data(), 'p');
        QCOMPARE(shown()->questionId(), 19);
        QCOMPARE(shown()->answerBox()->toPlainText(), QStringLiteral("土"));
        turn(page.data(), 'n');
        turn(page.data(), 'n');
        QCOMPARE(shown()->questionId(), 21);
        QCOMPARE(shown()->answerBox()->toPlainText(), QStringLiteral("疏肝\n理气"));
        QVERIFY(BankFixture::settleWrites());
        // Typing recorded nothing.
        QCOMPARE(scalar("select count(*) from tQueLog").toInt(), journalBefore);
        QCOMPARE(scalar("select userStatus from tQue where queId = 19").toString(), QStringLiteral("0"));

        QSignalSpy closing(page.data(), &ChapterPracticePage::sendQuestionsFormCloseEvent);
        auto tryToLeave = [&]() {
            if (exit == QLatin1String("return")) {
                page->on_pushButton_return_clicked();
                return;
            }
            while (page->lastNumber() < page->total())
                turn(page.data(), 'n');
            page->on_pushButton_down_clicked();
            QTRY_VERIFY_WITH_TIMEOUT(openSummary(), TestSupport::kWaitGuardMs); // opens when its counts arrive
            ReturnQuestionsDialog *summary = openSummary();
            QVERIFY(summary);
            button(summary, exit == QLatin1String("summary next") ? "pushButton_next" : "pushButton_returnquestions")->click();
        };
        const PracticeExit expected = exit == QLatin1String("summary next") ? PracticeExit::NextSection : PracticeExit::BackToBank;
        tryToLeave();
        QCOMPARE(closing.count(), 0);
        QPointer<ChoiceDialog> question = page->leaveQuestion();
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->message(), ChapterPracticePage::leaveQuestionText());
        // It opens on 取消: Return would stay.
        QCOMPARE(question->focusWidget(), static_cast<QWidget *>(button(question, "pushButton_cancel")));
        // Staying keeps everything.
        button(question, "pushButton_cancel")->click();
        QVERIFY(!question->isVisible());
        QCOMPARE(closing.count(), 0);
        QVERIFY(page->hasUnrecordedAnswers());
        // Confirmed: the page goes.
        tryToLeave();
        QVERIFY(question->isVisible());
        button(question, "pushButton_save")->click();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closing.at(0).at(0).value<PracticeExit>(), expected);
    }

    // Keys typed back to back, with no wait between → and the letter: the letter answers the
    // question the move shows (letters typed while it comes wait for it), none is dropped.
    void lettersRightAfterAMoveAnswerTheNextQuestion()
    {
        writeSettings({{"QuestionCell/questionCellCount", "1"}});
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging));
        page->activateWindow();
        QApplication::setActiveWindow(page.data());
        QVERIFY(QTest::qWaitForWindowActive(page.data()));
        for (const int key : {Qt::Key_A, Qt::Key_Right, Qt::Key_C, Qt::Key_Right, Qt::Key_D})
            WindowKeys::click(page.data(), Qt::Key(key));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(page->lastNumber(), 3);
        QVERIFY(BankFixture::settleWrites()); // the last answer's save may still run
        QCOMPARE(scalar("select group_concat(trim(userAnswer), '') from (select userAnswer from tQue where queId in (1, 2, 3) order by queId)").toString(),
                 QStringLiteral("ACD"));
    }

    // A move with the keys on a cell's button keeps them in the page: the new cell takes the
    // focus, not a control outside the page.
    void keysStayInThePageWhenTheCellGoes()
    {
        writeSettings({{"QuestionCell/questionCellCount", "1"}});
        QWidget window;
        auto *outside = new QPushButton(QStringLiteral("outside"), &window);
        auto *page = new ChapterPracticePage(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(outside);
        layout->addWidget(page);
        Theme::current().useColor(kSkin);
        window.resize(800, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->start(sectionRecord(SectionPaging), SectionEntry::ChapterList, QStringLiteral("第一章"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->cells().isEmpty(), TestSupport::kWaitGuardMs);
        auto *show = page->cells().first()->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"));
        QVERIFY(show);
        show->setFocus(Qt::TabFocusReason);
        QCOMPARE(window.focusWidget(), show);
        WindowKeys::click(&window, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->firstNumber() == 2, TestSupport::kWaitGuardMs);
        QWidget *focus = window.focusWidget();
        QVERIFY2(focus && page->isAncestorOf(focus) && focus->isVisible(), focus ? qPrintable(focus->objectName()) : "nothing");
        // In the new cell, so Tab goes on through it.
        QWidget *cell = page->cells().value(0);
        QVERIFY(cell && cell->isAncestorOf(focus));
    }

    // Leaving through the module's navigation bar asks too: while the question is open and
    // when the user stays, the bar shows the button of the page still shown; confirmed, the
    // page of the button pressed comes.
    void navigationBarAsksBeforeTypedAnswersGo()
    {
        writeSettings({{"QuestionCell/questionCellCount", "10"}});
        QuestionsMainUI module;
        module.resize(1000, 620);
        module.show();
        module.initModulePages();
        Theme::current().use({QStringLiteral("blue"), QStringLiteral("95,182,2,255"), Theme::current().light()});
        NavigationForm *bar = module.navigation();
        QVERIFY(bar);
        bar->button(BankPage::ChapterList)->click();
        const BankPage shown = module.shownPage();
        QCOMPARE(shown, BankPage::ChapterList);
        module.receiveChapterPracticePage(sectionRecord(SectionMixed), SectionEntry::ChapterList, QStringLiteral("第一章"));
        QPointer<ChapterPracticePage> page = module.practicePage();
        QVERIFY(page);
        QVERIFY(TestSupport::waitUntil([&page] { return !page->isLoading(); }));
        TextAnswerCell *blank = nullptr;
        for (QWidget *cell : page->cells()) {
            if (auto *text = qobject_cast<TextAnswerCell *>(cell))
                blank = blank ? blank : text;
        }
        QVERIFY(blank);
        blank->answerBox()->setPlainText(QStringLiteral("土"));

        bar->button(BankPage::Favourites)->click();
        QCOMPARE(module.practicePage(), page.data());
        QCOMPARE(module.currentPage(), static_cast<QWidget *>(page.data()));
        QPointer<ChoiceDialog> question = page->leaveQuestion();
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->message(), ChapterPracticePage::leaveQuestionText());
        QCOMPARE(bar->selectedPage(), std::optional<BankPage>(shown));
        // Stays: the typed answer is still there, the bar shows the practice's button.
        button(question, "pushButton_cancel")->click();
        QVERIFY(!question->isVisible());
        QCOMPARE(module.practicePage(), page.data());
        QCOMPARE(blank->answerBox()->toPlainText(), QStringLiteral("土"));
        QCOMPARE(bar->selectedPage(), std::optional<BankPage>(shown));
        // Confirmed: the page of the button pressed.
        bar->button(BankPage::Favourites)->click();
        QVERIFY(question->isVisible());
        button(question, "pushButton_save")->click();
        QVERIFY(!module.practicePage());
        QCOMPARE(module.shownPage(), BankPage::Favourites);
        QCOMPARE(bar->selectedPage(), std::optional<BankPage>(BankPage::Favourites));
    }

    // The bank replaced under chapter practice (a restore) or synchronised (the module reads its
    // page again): practice opens again on its section, at the question it showed, and the
    // answers typed and not recorded are back in their cells, nothing recorded meanwhile.
    void typedAnswersOutliveTheBankReadAgain_data()
    {
        QTest::addColumn<bool>("restored");
        QTest::newRow("bank replaced") << true;
        QTest::newRow("synchronised") << false;
    }
    void typedAnswersOutliveTheBankReadAgain()
    {
        QFETCH(bool, restored);
        writeSettings({{"QuestionCell/questionCellCount", "1"}});
        QuestionsMainUI module;
        module.resize(1000, 620);
        module.show();
        module.initModulePages();
        Theme::current().use({QStringLiteral("blue"), QStringLiteral("95,182,2,255"), Theme::current().light()});
        module.navigation()->button(BankPage::ChapterList)->click();
        module.receiveChapterPracticePage(sectionRecord(SectionMixed), SectionEntry::ChapterList, QStringLiteral("第一章"));
        QPointer<ChapterPracticePage> page = module.practicePage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        auto shown = [&page]() { return qobject_cast<TextAnswerCell *>(page->cells().value(0)); };
        for (int i = 0; i < 10 && !qobject_cast<BLANKCellForm *>(page->cells().value(0)); ++i)
            turn(page.data(), 'n');
        QVERIFY(qobject_cast<BLANKCellForm *>(shown()));
        shown()->answerBox()->setPlainText(QStringLiteral("土"));
        turn(page.data(), 'n');
        turn(page.data(), 'n');
        QVERIFY(qobject_cast<WrittenAnswerCellForm *>(shown()));
        QCOMPARE(shown()->questionId(), 21);
        shown()->answerBox()->setPlainText(QStringLiteral("疏肝\n理气"));
        const int journalBefore = scalar("select count(*) from tQueLog").toInt();

        if (restored)
            emit SqliteClass::getSqliteClass()->bankReplaced();
        else
            module.refresh();
        QPointer<ChapterPracticePage> again = module.practicePage();
        QVERIFY(again && again != page);
        QTRY_VERIFY_WITH_TIMEOUT(!page, TestSupport::kWaitGuardMs); // the old page goes
        QCOMPARE(module.currentPage(), static_cast<QWidget *>(again.data()));
        page = again;
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && shown(), TestSupport::kWaitGuardMs);
        QCOMPARE(shown()->questionId(), 21);
        QCOMPARE(shown()->answerBox()->toPlainText(), QStringLiteral("疏肝\n理气"));
        QVERIFY(page->hasUnrecordedAnswers());
        turn(page.data(), 'p');
        turn(page.data(), 'p');
        QCOMPARE(shown()->questionId(), 19);
        QCOMPARE(shown()->answerBox()->toPlainText(), QStringLiteral("土"));
        QCOMPARE(scalar("select count(*) from tQueLog").toInt(), journalBefore);
        // Leaving still asks.
        module.navigation()->button(BankPage::Favourites)->click();
        QVERIFY(page->leaveQuestion() && page->leaveQuestion()->isVisible());
        button(page->leaveQuestion(), "pushButton_cancel")->click();
    }

    void recordedOrEmptiedAnswersLeaveWithoutAQuestion()
    {
        writeSettings({{"QuestionCell/questionCellCount", "10"}});
        QScopedPointer<ChapterPracticePage> page(startPage(SectionMixed));
        TextAnswerCell *blank = nullptr;
        TextAnswerCell *written = nullptr;
        for (QWidget *cell : page->cells()) {
            if (auto *text = qobject_cast<TextAnswerCell *>(cell))
                (qobject_cast<BLANKCellForm *>(cell) ? blank : written) = text;
        }
        QVERIFY(blank && written);
        QVERIFY(!page->hasUnrecordedAnswers());
        blank->answerBox()->setPlainText(QStringLiteral("土"));
        written->answerBox()->setPlainText(QStringLiteral("  \n "));
        QVERIFY(page->hasUnrecordedAnswers());
        button(blank, "pushButton_showanswer")->click(); // recorded
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(scalar("select userAnswer from tQue where queId = 19").toString(), QStringLiteral("土"));
        QVERIFY(!page->hasUnrecordedAnswers()); // blanks only are no answer
        QSignalSpy closing(page.data(), &ChapterPracticePage::sendQuestionsFormCloseEvent);
        page->on_pushButton_return_clicked();
        QCOMPARE(closing.count(), 1);
        QVERIFY(!page->leaveQuestion());
    }

    // The report opens centred over the page's window, away from the screen's middle too.
    void errorReportOpensTheDialog()
    {
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging));
        page->move(60, 40);
        page->receiveChangeError(0, 3, QStringLiteral("单选3"));
        FeedbackDialog *report = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<FeedbackDialog *>(w))
                report = d;
        }
        QVERIFY(report && report->isVisible());
        const QPoint off = report->frameGeometry().center() - page->frameGeometry().center();
        QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("report at %1,%2, page at %3,%4")
                                                             .arg(report->x()).arg(report->y()).arg(page->x()).arg(page->y())));
        report->close();
    }

    void settingsFromConfig_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("showAnswer");
        QTest::addColumn<QString>("down");
        QTest::newRow("missing: one, on") << "" << "" << 1 << true << "下一题";
        QTest::newRow("0 counts as 1") << "0" << "2" << 1 << true << "下一题";
        QTest::newRow("not a number") << "abc" << "2" << 1 << true << "下一题";
        QTest::newRow("IsChecked 1 is off") << "2" << "1" << 2 << false << "下一页";
        QTest::newRow("above the range") << "5000" << "x" << 100 << true << "下一页";
    }
    void settingsFromConfig()
    {
        QFETCH(QString, count);
        QFETCH(QString, checked);
        QFETCH(int, pageSize);
        QFETCH(bool, showAnswer);
        QFETCH(QString, down);
        QMap<QString, QString> values;
        if (!count.isEmpty())
            values.insert("QuestionCell/questionCellCount", count);
        if (!checked.isEmpty())
            values.insert("QuestionCell/IsChecked", checked);
        values.insert("QuestionCell/SkinColor", kSkin);
        writeSettings(values);
        ChapterPracticePage page;
        QCOMPARE(page.pageSize(), pageSize);
        QCOMPARE(page.showAnswerFlag(), showAnswer);
        QCOMPARE(button(&page, "pushButton_down")->text(), down);
        // Defaults of the look.
        QCOMPARE(page.questionColour(), QStringLiteral("255,255,255,255"));
        QCOMPARE(page.fontSize(), QStringLiteral("12"));
        QCOMPARE(page.pictureName(), QStringLiteral("bg2.png"));
        // White under the questions, 微软雅黑 12.
        auto *area = page.findChild<QScrollArea *>("scrollArea");
        page.resize(800, 600);
        QVERIFY(SeenColours::share(SeenColours::over(area->viewport(), Qt::black), Qt::white, 2) > 0.5);
        QCOMPARE(area->font().pointSize(), 12);
        QCOMPARE(area->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(label(&page, "label_time"), QStringLiteral("计时：00:00:00"));
    }

    void answerDisplayFlagReachesTheCells()
    {
        writeSettings({{"QuestionCell/questionCellCount", "10"}, {"QuestionCell/IsChecked", "1"}});
        QScopedPointer<ChapterPracticePage> page(startPage(SectionMixed));
        auto *choice = qobject_cast<QuestionCellForm *>(page->cells().at(0));
        choice->receiveclicked(1); // wrong, and the answer area stays closed
        QVERIFY(choice->findChild<QWidget *>("widget_answer")->isHidden());
        writeSettings({{"QuestionCell/questionCellCount", "10"}});
        QScopedPointer<ChapterPracticePage> other(startPage(SectionPaging));
        QVERIFY(other->showAnswerFlag());
        auto *second = qobject_cast<QuestionCellForm *>(other->cells().at(0));
        second->receiveclicked(1);
        QVERIFY(!second->findChild<QWidget *>("widget_answer")->isHidden());
    }

    void newSettingsRestyleOrReload()
    {
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging));
        turn(page.data(), 'n'); // 6 to 10
        const QList<QWidget *> before = page->cells();
        // The same page size: colour and font at once, no reload.
        page->receiveQuestionConfigSlot(QStringLiteral("bg8.png"), QStringLiteral("48,48,48,255"), QStringLiteral("14"), 5,
                                        false);
        QCOMPARE(page->cells(), before);
        QVERIFY(!page->isLoading());
        // The dark swatch under the questions, light text on it, 14 pt.
        auto *area = page->findChild<QScrollArea *>("scrollArea");
        const QImage seen = SeenColours::over(area->viewport(), Qt::white);
        QVERIFY(SeenColours::share(seen, QColor(48, 48, 48), 2) > 0.3);
        QVERIFY(SeenColours::count(seen, QColor(235, 235, 235), 8) > 0);
        QCOMPARE(area->font().pointSize(), 14);
        page->grab().save(TestSupport::shotPath(QStringLiteral("practice-dark.png")));
        QCOMPARE(page->pictureName(), QStringLiteral("bg8.png"));
        QVERIFY(!page->showAnswerFlag());
        // Another size: the page is rebuilt from its first question, the captions follow.
        page->receiveQuestionConfigSlot(QStringLiteral("bg8.png"), QStringLiteral("48,48,48,255"), QStringLiteral("14"), 1,
                                        true);
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading(); }));
        QCOMPARE(page->firstNumber(), 6);
        QCOMPARE(page->lastNumber(), 6);
        QCOMPARE(button(page.data(), "pushButton_down")->text(), QStringLiteral("下一题"));
        QCOMPARE(button(page.data(), "pushButton_up")->text(), QStringLiteral("上一题"));
        // Through the dialog: filled with the page's settings, "确  定" hands them over.
        button(page.data(), "pushButton_config")->click();
        QuestionConfig *dialog = page->configDialog();
        QVERIFY(dialog && dialog->isVisible());
        auto *field = dialog->findChild<QLineEdit *>("lineEdit");
        QCOMPARE(field->text(), QStringLiteral("1"));
        field->setText(QStringLiteral("4"));
        button(dialog, "pushButton_saveConfig")->click();
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading(); }));
        QCOMPARE(page->pageSize(), 4);
        QCOMPARE(page->firstNumber(), 6);
        QCOMPARE(page->lastNumber(), 9);
        QCOMPARE(m_program->config("QuestionCell/questionCellCount"), QStringLiteral("4"));
        // The dialog is kept and shown again.
        button(page.data(), "pushButton_config")->click();
        QCOMPARE(page->configDialog(), dialog);
        dialog->close();
    }

    void clock()
    {
        ChapterPracticePage page;
        for (int i = 0; i < 59; ++i)
            page.receiveTimeOut();
        QCOMPARE(label(&page, "label_time"), QStringLiteral("计时：00:00:59"));
        page.receiveTimeOut();
        QCOMPARE(label(&page, "label_time"), QStringLiteral("计时：00:01:00"));
        for (int i = 60; i < 3600; ++i)
            page.receiveTimeOut();
        QCOMPARE(label(&page, "label_time"), QStringLiteral("计时：01:00:00"));
        for (int i = 0; i < 60; ++i)
            page.receiveTimeOut();
        QCOMPARE(label(&page, "label_time"), QStringLiteral("计时：01:01:00"));
        for (int i = 0; i < 10 * 3600; ++i)
            page.receiveTimeOut();
        QCOMPARE(label(&page, "label_time"), QStringLiteral("计时：11:01:00"));
    }

    void typeExplanation()
    {
        QScopedPointer<ChapterPracticePage> page(startPage(SectionPaging));
        auto *label = page->findChild<QLabel *>("label_typetext");
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(label, &enter);
        InterpretationForm *popup = page->interpretation();
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->size(), QSize(580, 340));
        QCOMPARE(popup->pos(), label->mapToGlobal(QPoint(0, 0)) + QPoint(label->width() - 80, label->height() + 5));
        // It stays put while the pointer rests: it takes no pointer input (so the label keeps
        // the pointer), and a repeated enter keeps the same window.
        QVERIFY(popup->windowFlags() & Qt::WindowTransparentForInput);
        QVERIFY(popup->testAttribute(Qt::WA_TransparentForMouseEvents));
        QApplication::sendEvent(label, &enter);
        QCOMPARE(page->interpretation(), popup);
        QVERIFY(popup->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QVERIFY(!page->interpretation());
        // The label keeps its look: white words on the skin's colour.
        const QImage seen = SeenColours::grab(label);
        QVERIFY(SeenColours::mostly(seen, SeenColours::colour(kSkin)));
        QVERIFY(SeenColours::count(seen, Qt::white, 40) > 0);
    }

    void startThroughTheHost()
    {
        for (int q = 1; q <= 7; ++q)
            QVERIFY(answer(q, "3", " B"));
        QuestionsMainUI host;
        host.initModulePages();
        Theme::current().use({QStringLiteral("blue"), kSkin, Theme::current().light()});
        host.showPage(BankPage::ChapterList); // the module opens on its home page
        host.resize(900, 600);
        host.show();
        ExamQuestionsWidget *list = host.chapterList();
        QVERIFY(list && list->isVisible());
        QVERIFY(TestSupport::waitUntil([list] { return !list->isLoading(); }));
        QCOMPARE(list->sectionModel()->getCount(), 3);
        list->receiveStartLearn(list->sectionModel()->index(0));
        ChapterPracticePage *page = host.practicePage();
        QVERIFY(page);
        QVERIFY(!list->isVisible());
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading(); }));
        // The resume point: the question numbered as many as were answered.
        QCOMPARE(page->firstNumber(), 7);
        QCOMPARE(page->lastNumber(), 11);
        // Practice, next section through the summary, practice there, back to the list.
        qobject_cast<QuestionCellForm *>(page->cells().at(1))->receiveclicked(1); // q8 right
        turn(page, 'n');
        page->on_pushButton_down_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(openSummary(), TestSupport::kWaitGuardMs);
        QPointer<ReturnQuestionsDialog> summary = openSummary();
        button(summary, "pushButton_next")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!summary, TestSupport::kWaitGuardMs);
        ChapterPracticePage *next = host.practicePage();
        QVERIFY(next && next != page);
        QCOMPARE(next->sectionId(), int(SectionMixed));
        QVERIFY(TestSupport::waitUntil([&] { return !next->isLoading(); }));
        qobject_cast<QuestionCellForm *>(next->cells().at(0))->receiveclicked(1); // q13 wrong
        // The list reads a row's figures on the GUI thread when it comes back: the answer is in
        // the bank by then.
        QVERIFY(BankFixture::settleWrites());
        button(next, "pushButton_return")->click();
        QVERIFY(list->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!host.practicePage(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs); // the rows' counts are read again
        // Both sections practised show their new figures.
        QCOMPARE(list->sectionModel()->getItem(0)->answered, 8);
        QCOMPARE(list->sectionModel()->getItem(0)->right, 8);
        QCOMPARE(list->sectionModel()->getItem(1)->answered, 1);
        QCOMPARE(list->sectionModel()->getItem(1)->right, 0);
    }

    void stressLeaveDuringSlowLoads()
    {
        TestSupport::WarningTrap trap(TestSupport::threadWarningFragments());
        SlowPages::on();
        QuestionsMainUI host;
        host.initModulePages();
        Theme::current().use({QStringLiteral("blue"), kSkin, Theme::current().light()});
        host.showPage(BankPage::ChapterList); // the module opens on its home page
        host.show();
        ExamQuestionsWidget *list = host.chapterList();
        QVERIFY(TestSupport::waitUntil([list] { return !list->isLoading(); }));
        for (int round = 0; round < 6; ++round) {
            SlowPages::delayMs = 40 + 30 * (round % 3);
            // Start the paging section and go back while its page is still loading.
            list->receiveStartLearn(list->sectionModel()->index(0));
            QPointer<ChapterPracticePage> left = host.practicePage();
            QVERIFY(left && left->isLoading());
            if (round % 2)
                QTest::qWait(10 * round); // on purpose: the load left at different stages
            button(left, "pushButton_return")->click();
            QVERIFY(list->isVisible());
            // Then the mixed section: only its questions appear.
            list->receiveStartLearn(list->sectionModel()->index(1));
            ChapterPracticePage *page = host.practicePage();
            QVERIFY(page && page != left);
            QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading(); }));
            QTRY_VERIFY_WITH_TIMEOUT(!left, TestSupport::kWaitGuardMs);
            // The dropped load ends, and whatever it sent is handed over.
            QTRY_COMPARE_WITH_TIMEOUT(SlowPages::alive(), 0, 20000);
            QCoreApplication::processEvents();
            QCOMPARE(page->sectionId(), int(SectionMixed));
            QCOMPARE(page->firstNumber(), 1);
            QCOMPARE(page->lastNumber(), 5);
            QCOMPARE(questionIds(page), QList<int>({13, 14, 15, 16}));
            button(page, "pushButton_return")->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(SlowPages::alive(), 0, TestSupport::kWaitGuardMs);
        QVERIFY2(trap.caught().isEmpty(), qPrintable(trap.caught().join('\n')));
    }

    // Deleted later, a page of more cells than a slice loses them a slice per turn and goes
    // then; a short page goes at once.
    void deletedLaterInSlices_data()
    {
        QTest::addColumn<int>("perPage");
        QTest::addColumn<bool>("sliced");
        QTest::newRow("12 cells") << 12 << true;
        QTest::newRow("5 cells") << 5 << false;
    }
    void deletedLaterInSlices()
    {
        QFETCH(int, perPage);
        QFETCH(bool, sliced);
        writeSettings({{"QuestionCell/questionCellCount", QString::number(perPage)}});
        QPointer<ChapterPracticePage> page = startPage(SectionPaging);
        QCOMPARE(page->cells().size(), perPage);
        QList<QPointer<QWidget>> cells;
        for (QWidget *cell : page->cells())
            cells << cell;
        page->hide();
        page->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(bool(page), sliced);
        if (sliced) {
            QVERIFY(page->isDismantling());
            // The deferred delete itself destroyed no cell: they go in the slices that follow
            // (how many per slice depends on the machine's speed, as a slice is timed).
            for (const QPointer<QWidget> &cell : cells)
                QVERIFY(cell);
            // Nothing reaches the page any more: a turn of pages is dropped.
            page->on_pushButton_down_clicked();
            QCOMPARE(page->firstNumber(), 1);
            int turns = 0;
            while (page && turns < 200) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ++turns;
            }
            QVERIFY2(!page, qPrintable(QString::number(turns)));
        }
        for (const QPointer<QWidget> &cell : cells)
            QVERIFY(!cell);
    }

    void destroyedWhileLoading()
    {
        SlowPages::on();
        SlowPages::delayMs = 200;
        auto *page = new ChapterPracticePage;
        page->start(sectionRecord(SectionPaging), SectionEntry::ChapterList, QStringLiteral("第一章"));
        QVERIFY(page->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(SlowPages::running.load(), 1, TestSupport::kWaitGuardMs);
        delete page; // does not wait for the request: its work is still under way afterwards
        QCOMPARE(SlowPages::running.load(), 1);
        QVERIFY(SlowPages::alive() >= 1); // the page's read at least (its other reads are short)
        QTRY_COMPARE_WITH_TIMEOUT(SlowPages::alive(), 0, TestSupport::kWaitGuardMs);
        QCOMPARE(SlowPages::running.load(), 0);
    }
};

QTEST_MAIN(tst_PracticePage)
#include "tst_practicepage.moc"
