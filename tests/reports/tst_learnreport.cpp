// The learning-report history: the buttons and history of each module code, the records of a
// code newest first (serial 0 or empty never listed), a click showing the record with its score
// line (the counts of every stored form, older records' as before), deletion after confirmation
// with the rows renumbered, a failed deletion keeping its row and told, the return signal, and
// a picture of the page.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <memory>

#include "DataFixture.h"
#include "Practice2Fixture.h"
#include "ReportsFixture.h"
#include "SeenColours.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/ExamSectionData.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "exam/ExamReport.h"
#include "reports/LearnReportCell.h"
#include "reports/LearnReportWidget.h"
#include "reports/ViewReport.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "core/BankReader.h"
#include "core/Kinds.h"
#include "platform/FocusFrame.h"
#include "widgets/Theme.h"
#include "EventWait.h"
#include "WindowKeys.h"

using namespace ReportsFixture;
using ShellFixtures::ProgramFolder;

namespace {
const QString kSkin = QStringLiteral("95,182,2,255");

QTableWidget *table(LearnReportWidget *page)
{
    return page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

LearnReportCell *cell(LearnReportWidget *page, int row)
{
    return qobject_cast<LearnReportCell *>(table(page)->cellWidget(row, 0));
}

QStringList rowDates(LearnReportWidget *page)
{
    QStringList dates;
    for (int i = 0; i < table(page)->rowCount(); ++i)
        dates << (cell(page, i) ? cell(page, i)->dateText().left(19) : QStringLiteral("-"));
    return dates;
}

ViewReport *viewer(LearnReportWidget *page)
{
    return page->findChild<ViewReport *>(QStringLiteral("widget_view"));
}

// A label's text as it reads: the word joiners (U+2060) that keep each count of the score line
// on one line are not seen.
QString label(LearnReportWidget *page, const char *name)
{
    return page->findChild<QLabel *>(QString::fromLatin1(name))->text().remove(QChar(0x2060));
}

// The texts of the message boxes on screen.
QStringList noticeTexts()
{
    QStringList texts;
    for (MyMessageBox *box : ShellTestTools::topLevels<MyMessageBox>())
        texts << box->message();
    return texts;
}

QPushButton *button(LearnReportWidget *page, const char *name)
{
    return page->findChild<QPushButton *>(QString::fromLatin1(name));
}

QStringList visibleButtons(LearnReportWidget *page)
{
    QStringList names;
    for (const char *name : {"pushButton_computerExam", "pushButton_noni", "pushButton_predictedPaper", "pushButton_secretPaper", "pushButton_videoreport"}) {
        if (button(page, name)->isVisible())
            names << QString::fromLatin1(name);
    }
    return names;
}

// The shown buttons seen chosen: filled with the skin's colour (the others are grey outlines).
QStringList selectedButtons(LearnReportWidget *page)
{
    QStringList names;
    for (const QString &name : visibleButtons(page)) {
        if (SeenColours::mostly(SeenColours::grab(button(page, name.toLatin1().constData())), SeenColours::colour(kSkin)))
            names << name;
    }
    return names;
}

ChoiceDialog *choice()
{
    const QList<ChoiceDialog *> dialogs = ShellTestTools::topLevels<ChoiceDialog>();
    return dialogs.isEmpty() ? nullptr : dialogs.first();
}
} // namespace

class tst_LearnReport : public QObject
{
    Q_OBJECT

    TestBank m_bank;
    std::unique_ptr<LearnReportWidget> m_page;

    LearnReportWidget *shownPage()
    {
        m_page.reset(new LearnReportWidget);
        m_page->resize(910, 466);
        Theme::current().useColor(kSkin);
        m_page->show();
        return m_page.get();
    }

    // Records of several codes and dates; serial "0" and empty ones are not listed.
    static bool addRecords()
    {
        return addRecord(QStringLiteral("20240301080000000"), QStringLiteral("2024-03-01 08:00:00"), 0,
                         QStringLiteral("<p>三月的报告</p>"), QStringLiteral("20/15/3"), QStringLiteral("2"))
               && addRecord(QStringLiteral("20240515093000000"), QStringLiteral("2024-05-15 09:30:00"), 0,
                            QStringLiteral("<p>五月的报告 <b>粗</b></p>"), QStringLiteral("10/10/0"), QStringLiteral("3"))
               && addRecord(QStringLiteral("20240110120000000"), QStringLiteral("2024-01-10 12:00:00"), 0,
                            QStringLiteral("<p>一月的报告</p>"), QStringLiteral("5/2"), QStringLiteral("4"))
               && addRecord(QStringLiteral("20240601100000000"), QStringLiteral("2024-06-01 10:00:00"), 0,
                            QStringLiteral("<p>无效计数</p>"), QStringLiteral("5"), QStringLiteral("5"))
               && addRecord(QStringLiteral("20240701100000000"), QStringLiteral("2024-07-01 10:00:00"), 0,
                            QStringLiteral("<p>序号为零</p>"), QStringLiteral("1/1/0"), QStringLiteral("0"))
               && addRecord(QStringLiteral("20240702100000000"), QStringLiteral("2024-07-02 10:00:00"), 0,
                            QStringLiteral("<p>序号为空</p>"), QStringLiteral("1/1/0"), QString())
               && addRecord(QStringLiteral("20240401100000000"), QStringLiteral("2024-04-01 10:00:00"), 1,
                            QStringLiteral("<p>考场报告</p>"), QStringLiteral("50/40/5"), QStringLiteral("6"))
               && addRecord(QStringLiteral("20240402100000000"), QStringLiteral("2024-04-02 10:00:00"), 6,
                            QStringLiteral("<p>圈题报告</p>"), QStringLiteral("8/4/4"), QStringLiteral("7"))
               && addRecord(QStringLiteral("20240403100000000"), QStringLiteral("2024-04-03 10:00:00"), 5,
                            QStringLiteral("<p>考点报告</p>"), QStringLiteral("8/4/4"), QStringLiteral("8"))
               && addRecord(QStringLiteral("20240404100000000"), QStringLiteral("2024-04-04 10:00:00"), 4,
                            QStringLiteral("<p>视频考试报告</p>"), QStringLiteral("8/6/1"), QStringLiteral("9"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bank.setUp());
    }

    void init()
    {
        QVERIFY(m_bank.openFresh());
        QVERIFY(DataFixture::exec(QStringLiteral("delete from ConfigTable")));
        QVERIFY(addRecords());
    }

    void cleanup()
    {
        m_page.reset();
        for (MyMessageBox *box : ShellTestTools::topLevels<MyMessageBox>(false))
            delete box;
        m_bank.close();
    }

    // The view of the record shown is made in the turn after the page, or with the page's
    // first showing if that comes first; shown, it lies below the record's title.
    void reportViewAfterThePage_data()
    {
        QTest::addColumn<bool>("shownAtOnce");
        QTest::newRow("left alone") << false;
        QTest::newRow("shown at once") << true;
    }
    void reportViewAfterThePage()
    {
        QFETCH(bool, shownAtOnce);
        m_page.reset(new LearnReportWidget);
        LearnReportWidget *page = m_page.get();
        QVERIFY(!viewer(page));
        if (shownAtOnce) {
            page->resize(910, 466);
            page->show();
            QVERIFY(viewer(page));
        } else {
            QVERIFY(TestSupport::waitUntil([page] { return viewer(page) != nullptr; }));
            page->resize(910, 466);
            page->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(page));
        ViewReport *view = viewer(page);
        QVERIFY(view->isVisible());
        auto *title = page->findChild<QLabel *>(QStringLiteral("label_title"));
        const QRect viewRect(view->mapTo(page, QPoint(0, 0)), view->size());
        QVERIFY2(viewRect.top() >= title->mapTo(page, QPoint(0, title->height())).y(), qPrintable(QString::number(viewRect.top())));
        QVERIFY(viewRect.height() > page->height() / 2);
        // The view shows the record clicked.
        page->setType(ExamKind::ComputerExam);
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading() && table(page)->rowCount() > 2; }));
        QTest::mouseClick(table(page)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table(page)->visualRect(table(page)->model()->index(2, 0)).center());
        QVERIFY(TestSupport::waitUntil([view] { return text(view) == QStringLiteral("三月的报告"); }));
        QCOMPARE(viewer(page), view);
    }

    void setType_data()
    {
        // The records stored above: module code 0 four listed, 1 one, 4 one, 5 one, 6 one.
        QTest::addColumn<ExamKind>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("selectedButton");
        QTest::addColumn<QString>("returnText");
        QTest::addColumn<int>("listed");
        QTest::addColumn<ExamKind>("current");
        QTest::newRow("computer-based (0)") << ExamKind::ComputerExam << QStringList{"pushButton_computerExam", "pushButton_noni"}
                                            << "pushButton_computerExam" << "" << 4 << ExamKind::ComputerExam;
        QTest::newRow("exam room (1) as 0") << ExamKind::SimulatedRoom << QStringList{"pushButton_computerExam", "pushButton_noni"}
                                            << "pushButton_computerExam" << "" << 4 << ExamKind::ComputerExam;
        QTest::newRow("predicted (2)") << ExamKind::PredictedPaper << QStringList{"pushButton_predictedPaper"} << "pushButton_predictedPaper"
                                       << "返回押题首页" << 0 << ExamKind::PredictedPaper;
        QTest::newRow("secret (3)") << ExamKind::SecretPaper << QStringList{"pushButton_secretPaper"} << "pushButton_secretPaper"
                                    << "返回密卷首页" << 0 << ExamKind::SecretPaper;
        // A stored module code 4 is the video module's exam: its record is listed there.
        QTest::newRow("video (4)") << ExamKind::VideoComputerExam << QStringList{"pushButton_videoreport"}
                                   << "pushButton_videoreport" << "返回视频首页" << 1 << ExamKind::VideoComputerExam;
        QTest::newRow("circled (6)") << ExamKind::CircledPaper << QStringList{"pushButton_predictedPaper"} << "pushButton_predictedPaper"
                                     << "返回圈题首页" << 1 << ExamKind::CircledPaper;
        QTest::newRow("test sites (5) change nothing")
            << ExamKind::TestSite
            << QStringList{"pushButton_computerExam", "pushButton_noni", "pushButton_predictedPaper", "pushButton_secretPaper", "pushButton_videoreport"}
            << "" << "" << 0 << ExamKind::ComputerExam;
    }

    // The buttons, the selected one, the return text and the history of each code; the return
    // button sends the listed code.
    void setType()
    {
        QFETCH(ExamKind, kind);
        QFETCH(QStringList, buttons);
        QFETCH(QString, selectedButton);
        QFETCH(QString, returnText);
        QFETCH(int, listed);
        QFETCH(ExamKind, current);
        LearnReportWidget *page = shownPage();
        QSignalSpy returns(page, &LearnReportWidget::sendReturn);
        page->setType(kind);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(page->type(), std::optional<ExamKind>(kind));
        QCOMPARE(visibleButtons(page), buttons);
        if (!selectedButton.isEmpty())
            QCOMPARE(selectedButtons(page), QStringList{selectedButton});
        QCOMPARE(table(page)->rowCount(), listed);
        QCOMPARE(page->currentCode(), current);
        if (!returnText.isEmpty()) {
            QPushButton *back = button(page, selectedButton.toLatin1().constData());
            QCOMPARE(back->text(), returnText);
            back->click();
            QCOMPARE(returns.size(), 1);
            QCOMPARE(returns.first().first().value<ExamKind>(), kind);
        }
    }

    // Each button shown keeps its caption clear of the key rule's frame: where the frame lies on
    // the button (along its edge, inside it), the button without the frame shows its face only,
    // so the frame covers no part of the caption when the keys come to it.
    void captionsClearOfTheFocusFrame_data()
    {
        QTest::addColumn<ExamKind>("kind");
        QTest::newRow("computer-based") << ExamKind::ComputerExam;
        QTest::newRow("predicted") << ExamKind::PredictedPaper;
        QTest::newRow("circled") << ExamKind::CircledPaper;
        QTest::newRow("secret") << ExamKind::SecretPaper;
        QTest::newRow("video") << ExamKind::VideoComputerExam;
    }
    void captionsClearOfTheFocusFrame()
    {
        QFETCH(ExamKind, kind);
        LearnReportWidget *page = shownPage();
        page->setType(kind);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        const QStringList shown = visibleButtons(page);
        QVERIFY(!shown.isEmpty());
        for (const QString &name : shown) {
            QPushButton *b = button(page, name.toLatin1().constData());
            const QImage face = SeenColours::grab(b);
            QImage frame(face.size(), QImage::Format_ARGB32);
            frame.fill(Qt::transparent);
            {
                QPainter painter(&frame);
                FocusFrame::paint(&painter, frame.rect());
            }
            const QRgb plain = face.pixel(face.width() / 2, 3); // above the caption, inside the border
            // The rows of the caption; the border's line (the outermost pixel) is the button's own.
            for (int y = face.height() / 4; y < face.height() * 3 / 4; ++y) {
                for (int x = 1; x < face.width() - 1; ++x) {
                    if (qAlpha(frame.pixel(x, y)) == 0)
                        continue;
                    QVERIFY2(face.pixel(x, y) == plain,
                             qPrintable(QStringLiteral("%1 \"%2\" (%3 px wide): its caption lies under the frame at %4,%5")
                                            .arg(name, b->text()).arg(b->width()).arg(x).arg(y)));
                }
            }
        }
    }

    // Code 0 newest first; the exam-room tab lists code 1; serials 0 and empty never appear.
    void historyNewestFirst()
    {
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(rowDates(page), QStringList({"2024-06-01 10:00:00", "2024-05-15 09:30:00", "2024-03-01 08:00:00",
                                              "2024-01-10 12:00:00"}));
        QCOMPARE(cell(page, 0)->key(), QStringLiteral("20240601100000000"));
        QCOMPARE(cell(page, 1)->dateText(), QLocale().toString(QDateTime(QDate(2024, 5, 15), QTime(9, 30)),
                                                               QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));
        QVERIFY(cell(page, 1)->dateText().endsWith(QStringLiteral("周三")));
        QCOMPARE(table(page)->rowHeight(0), 28);
        button(page, "pushButton_noni")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(selectedButtons(page), QStringList{"pushButton_noni"});
        QCOMPARE(rowDates(page), QStringList({"2024-04-01 10:00:00"}));
        QCOMPARE(page->currentCode(), ExamKind::SimulatedRoom);
    }

    // A click shows the record: its date as title, the score line with wrong and not done in
    // red, the report in the viewer. A count without "/" is not shown, the record shown before
    // goes and the user is told; one with two parts shows what it has.
    void showRecord()
    {
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QTest::mouseClick(table(page)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table(page)->visualRect(table(page)->model()->index(2, 0)).center());
        QCOMPARE(table(page)->currentRow(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(text(viewer(page)), QStringLiteral("三月的报告"), TestSupport::kWaitGuardMs);
        QCOMPARE(label(page, "label_question"),
                 QStringLiteral("总题：20  正确：15  错误：<font color=\"#FF0000\">2</font> 未做：<font color=\"#FF0000\">3</font>"));
        QVERIFY(label(page, "label_title").contains(QStringLiteral("font-size:14pt; font-weight:600;\">2024-03-01 08:00:00")));

        page->receiveCellState(0, QString(), 0); // "5": no "/"
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer(page)).isEmpty(), TestSupport::kWaitGuardMs);
        QCOMPARE(label(page, "label_question"), QString());
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("该学习记录已损坏，无法显示。")});

        page->receiveCellState(0, QString(), 3); // "5/2"
        QTRY_COMPARE_WITH_TIMEOUT(text(viewer(page)), QStringLiteral("一月的报告"), TestSupport::kWaitGuardMs);
        QCOMPARE(label(page, "label_question"),
                 QStringLiteral("总题：5  正确：2  错误：<font color=\"#FF0000\">3</font> 未做：<font color=\"#FF0000\"></font>"));
        page->receiveCellState(0, QString(), 17); // no such row
        page->receiveCellState(7, QString(), 0);  // no such state

        // The computer-based-exam tab empties the viewer.
        button(page, "pushButton_computerExam")->click();
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer(page)).isEmpty(), TestSupport::kWaitGuardMs);
    }

    // A record of one list shown, then another list chosen: the title, the counts and the report
    // of the record shown go with the list they belong to, and what the header shows next is a
    // record of the list shown.
    void headerShowsTheRecordOfTheListShown()
    {
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading() && table(page)->rowCount() == 4; }));
        QTest::mouseClick(table(page)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table(page)->visualRect(table(page)->model()->index(2, 0)).center());
        QVERIFY(TestSupport::waitUntil([page] { return text(viewer(page)) == QStringLiteral("三月的报告"); }));
        QVERIFY(label(page, "label_title").contains(QStringLiteral("2024-03-01 08:00:00")));

        QTest::mouseClick(button(page, "pushButton_noni"), Qt::LeftButton);
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading(); }));
        QCOMPARE(rowDates(page), QStringList({"2024-04-01 10:00:00"}));
        QVERIFY2(!label(page, "label_title").contains(QStringLiteral("2024-03-01")), qPrintable(label(page, "label_title")));
        QVERIFY(label(page, "label_title").contains(QStringLiteral("记录内容")));
        QCOMPARE(label(page, "label_question"), QString());
        QVERIFY(text(viewer(page)).isEmpty());

        // A record of this list shown, then back to the first list: again nothing of it stays.
        QTest::mouseClick(table(page)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table(page)->visualRect(table(page)->model()->index(0, 0)).center());
        QVERIFY(TestSupport::waitUntil([page] { return text(viewer(page)) == QStringLiteral("考场报告"); }));
        QVERIFY(label(page, "label_title").contains(QStringLiteral("2024-04-01 10:00:00")));
        QVERIFY(label(page, "label_question").startsWith(QStringLiteral("总题：50  正确：40")));
        QTest::mouseClick(button(page, "pushButton_computerExam"), Qt::LeftButton);
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading(); }));
        QCOMPARE(table(page)->rowCount(), 4);
        QVERIFY(label(page, "label_title").contains(QStringLiteral("记录内容")));
        QCOMPARE(label(page, "label_question"), QString());
        QVERIFY(text(viewer(page)).isEmpty());
        QVERIFY(noticeTexts().isEmpty());
    }

    // The score line of a record for every form its counts were stored in, as the page shows it:
    // a record saved before the typed answers were kept apart reads as it always did (they are
    // among the wrong ones); one that keeps them shows them as 主观题, apart from the wrong
    // ones, and no 主观题 when there were none (as the hand-in told it).
    void scoreLineOfEveryStoredForm_data()
    {
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("line"); // as the user reads it
        QTest::newRow("older record: total/right/not done") << "9/6/0" << "总题：9 正确：6 错误：3 未做：0";
        QTest::newRow("typed answers kept apart") << "9/6/0/1" << "总题：9 正确：6 错误：2 未做：0 主观题：1";
        QTest::newRow("no typed answer") << "9/6/1/0" << "总题：9 正确：6 错误：2 未做：1";
        QTest::newRow("only typed answers") << "2/0/0/2" << "总题：2 正确：0 错误：0 未做：0 主观题：2";
        QTest::newRow("hundreds") << "150/120/12/10" << "总题：150 正确：120 错误：8 未做：12 主观题：10";
    }
    void scoreLineOfEveryStoredForm()
    {
        QFETCH(QString, counts);
        QFETCH(QString, line);
        QVERIFY(DataFixture::exec(QStringLiteral("update ConfigTable set V4 = ? where Key = '20240301080000000'"), {counts}));
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading() && table(page)->rowCount() == 4; }));
        QTest::mouseClick(table(page)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table(page)->visualRect(table(page)->model()->index(2, 0)).center());
        QVERIFY(TestSupport::waitUntil([page] { return text(viewer(page)) == QStringLiteral("三月的报告"); }));
        QTextDocument shown;
        shown.setHtml(label(page, "label_question"));
        QCOMPARE(shown.toPlainText(), line);
        // Whole on the page at its size in the question-bank module: not cut at its edge.
        auto *countsLabel = page->findChild<QLabel *>(QStringLiteral("label_question"));
        const QSize needed = countsLabel->wordWrap() ? QSize(countsLabel->width(), countsLabel->heightForWidth(countsLabel->width())) : countsLabel->sizeHint();
        QVERIFY2(needed.width() <= countsLabel->width() && needed.height() <= countsLabel->height(),
                 qPrintable(QStringLiteral("%1x%2 needed, %3x%4 there").arg(needed.width()).arg(needed.height()).arg(countsLabel->width()).arg(countsLabel->height())));
        // A line that goes on in a second goes on with a whole count.
        QTextDocument laidOut;
        laidOut.setDocumentMargin(0);
        laidOut.setDefaultFont(countsLabel->font());
        laidOut.setHtml(countsLabel->text());
        laidOut.setTextWidth(countsLabel->contentsRect().width());
        laidOut.size(); // laid out
        const QString plain = laidOut.toPlainText();
        for (QTextBlock block = laidOut.begin(); block.isValid(); block = block.next()) {
            for (int i = 1; i < block.layout()->lineCount(); ++i) {
                const QString from = plain.mid(block.position() + block.layout()->lineAt(i).textStart()).remove(QChar(0x2060));
                QVERIFY2(QRegularExpression(QStringLiteral("^(总题|正确|错误|未做|主观题)")).match(from).hasMatch(), qPrintable(from));
            }
        }
        if (!qEnvironmentVariableIsEmpty("REPORT_SHOT_DIR"))
            page->grab().save(qEnvironmentVariable("REPORT_SHOT_DIR") + QStringLiteral("/score-line-%1.png").arg(QTest::currentDataTag()));
        // Wrong and not done stay red; 主观题 is no fault.
        QVERIFY(label(page, "label_question").contains(QStringLiteral("错误：<font color=\"#FF0000\">")));
        QVERIFY(!label(page, "label_question").contains(QStringLiteral("主观题：<font")));
    }

    // The records by keys: Tab brings the focus to the list on its first record, Down moves on,
    // Return or Space show the current record as a click does.
    void showRecordByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void showRecordByKeys()
    {
        QFETCH(int, key);
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        QTableWidget *list = table(page);
        QCOMPARE(list->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key(key));
        QTRY_COMPARE_WITH_TIMEOUT(text(viewer(page)), QStringLiteral("三月的报告"), TestSupport::kWaitGuardMs);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key(key));
        QTRY_COMPARE_WITH_TIMEOUT(text(viewer(page)), QStringLiteral("一月的报告"), TestSupport::kWaitGuardMs);
    }

    // The delete button asks first; cancel keeps everything; OK deletes the record, removes its
    // row and renumbers the rows below; deleting the shown record empties the viewer, deleting
    // another leaves it.
    void deleteWithConfirmation()
    {
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QTest::mouseClick(table(page)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table(page)->visualRect(table(page)->model()->index(1, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer(page)).startsWith(QStringLiteral("五月的报告")), TestSupport::kWaitGuardMs);

        QTest::mouseClick(cell(page, 2)->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QVERIFY(choice());
        QCOMPARE(choice()->findChild<QLabel *>(QStringLiteral("label_message"))->text(), QStringLiteral("您确定要删除该学习记录吗？"));
        choice()->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click(); // cancel
        QCOMPARE(table(page)->rowCount(), 4);
        QCOMPARE(learningRecords().size(), 9);

        QTest::mouseClick(cell(page, 2)->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        choice()->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click(); // OK
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(rowDates(page), QStringList({"2024-06-01 10:00:00", "2024-05-15 09:30:00", "2024-01-10 12:00:00"}));
        QCOMPARE(cell(page, 2)->row(), 2);
        QCOMPARE(learningRecords().size(), 8);
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from ConfigTable where Key='20240301080000000'")).toInt(), 0);
        QVERIFY(waitViewIdle(viewer(page))); // nothing else on its way
        QVERIFY(text(viewer(page)).startsWith(QStringLiteral("五月的报告"))); // another record: the viewer keeps it

        // The rows below report their new numbers.
        QSignalSpy states(cell(page, 2), &LearnReportCell::sendCellState);
        QTest::mouseClick(cell(page, 2)->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QCOMPARE(states.first().at(2).toInt(), 2);
        choice()->close();

        // The shown record.
        QTest::mouseClick(cell(page, 1)->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        choice()->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer(page)).isEmpty(), TestSupport::kWaitGuardMs);
        QCOMPARE(label(page, "label_question"), QString());
        QCOMPARE(rowDates(page), QStringList({"2024-06-01 10:00:00", "2024-01-10 12:00:00"}));
        QCOMPARE(ShellTestTools::topLevels<ChoiceDialog>(false).size(), 1); // one dialog, reused
    }

    // The delete button by keys: the chosen row's Delete asks the question the 🗑 asks, opening
    // on 取消 (a Return keeps the record); 确定 then deletes the chosen record. The 🗑 names the key.
    void deleteByKeys()
    {
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        QVERIFY(cell(page, 0)->findChild<QPushButton *>(QStringLiteral("pushButton"))->toolTip().contains(QStringLiteral("Delete")));
        QTableWidget *list = table(page);
        list->setFocus(Qt::TabFocusReason);
        WindowKeys::click(page, Qt::Key_Down);
        WindowKeys::click(page, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 2);

        WindowKeys::click(page, Qt::Key_Delete);
        QVERIFY2(choice() && choice()->isVisible(), "Delete on the chosen row asks nothing");
        QCOMPARE(choice()->findChild<QLabel *>(QStringLiteral("label_message"))->text(), QStringLiteral("您确定要删除该学习记录吗？"));
        QVERIFY(choice()->focusWidget());
        QCOMPARE(choice()->focusWidget()->objectName(), QStringLiteral("pushButton_cancel"));
        WindowKeys::click(choice(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!choice() || !choice()->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(table(page)->rowCount(), 4);
        QCOMPARE(learningRecords().size(), 9);

        WindowKeys::click(page, Qt::Key_Delete);
        QVERIFY(choice() && choice()->isVisible());
        WindowKeys::click(choice(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(choice()->focusWidget()->objectName(), QStringLiteral("pushButton_save"));
        WindowKeys::click(choice(), Qt::Key_Return);
        QVERIFY(BankFixture::settleWrites());
        QTRY_COMPARE_WITH_TIMEOUT(table(page)->rowCount(), 3, TestSupport::kWaitGuardMs);
        QCOMPARE(rowDates(page), QStringList({"2024-06-01 10:00:00", "2024-05-15 09:30:00", "2024-01-10 12:00:00"}));
        QCOMPARE(learningRecords().size(), 8);
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from ConfigTable where Key='20240301080000000'")).toInt(), 0);
    }

    // A record shown, then the list's choice moved on by keys (nothing else shown): the record
    // deleted leaves the view when it is the one shown, whichever row is chosen; another deleted,
    // the record shown stays.
    void deletedRecordLeavesTheView_data()
    {
        QTest::addColumn<bool>("byBin");     // its row's 🗑 clicked, else Delete on the list
        QTest::addColumn<int>("deletedRow");
        QTest::addColumn<QString>("shownAfter"); // the start of the report shown after ("": none)
        // Shown: the second record (五月), chosen: the third.
        QTest::newRow("the shown record by its 🗑, the next chosen") << true << 1 << "";
        QTest::newRow("the chosen record by Delete, another shown") << false << 2 << "五月的报告";
    }
    void deletedRecordLeavesTheView()
    {
        QFETCH(bool, byBin);
        QFETCH(int, deletedRow);
        QFETCH(QString, shownAfter);
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading() && table(page)->rowCount() == 4; }));
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        QTableWidget *list = table(page);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(TestSupport::waitUntil([page] { return text(viewer(page)).startsWith(QStringLiteral("五月的报告")); }));
        list->setFocus(Qt::TabFocusReason);
        WindowKeys::click(page, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 2);
        if (byBin)
            QTest::mouseClick(cell(page, deletedRow)->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        else
            WindowKeys::click(page, Qt::Key_Delete);
        QVERIFY(choice() && choice()->isVisible());
        choice()->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QVERIFY(BankFixture::settleWrites());
        QVERIFY(TestSupport::waitUntil([list] { return list->rowCount() == 3; }));
        QVERIFY(waitViewIdle(viewer(page)));
        if (shownAfter.isEmpty()) {
            QVERIFY2(text(viewer(page)).isEmpty(), qPrintable(text(viewer(page))));
            QVERIFY(label(page, "label_title").contains(QStringLiteral("记录内容")));
            QCOMPARE(label(page, "label_question"), QString());
        } else {
            QVERIFY2(text(viewer(page)).startsWith(shownAfter), qPrintable(text(viewer(page))));
            QVERIFY(label(page, "label_title").contains(QStringLiteral("2024-05-15 09:30:00")));
        }
    }

    // Delete where the keys are, with the page beside a bar that keeps the keys as it opens (the
    // module's navigation bar): it asks about the record the user means, as every row's 🗑 says,
    // and 确定 (by keys) deletes that record: gone from the list and the bank, the rows below
    // moved up a number. From the 🗑 that has the keys: its own record, whichever the list has
    // chosen; from the list or the bar: the record chosen, or with none the first, then shown
    // chosen; in the report's text nothing is asked and nothing goes.
    void deleteWhereTheKeysAre_data()
    {
        QTest::addColumn<QString>("keysOn");   // bar, list, bin (a row's 🗑, reached by Tab), text
        QTest::addColumn<int>("chosen");       // the row clicked first (-1: none)
        QTest::addColumn<int>("binRow");       // the row whose 🗑 has the keys
        QTest::addColumn<QString>("asked");    // the date of the record asked about ("": nothing asked)
        QTest::addColumn<int>("chosenAsked");  // the row the list shows chosen while it asks (-1: none)
        QTest::addColumn<bool>("active");      // the window is the active one (without a window manager none may be)
        // The records listed: 2024-06-01, 2024-05-15, 2024-03-01, 2024-01-10.
        QTest::newRow("the bar, the second record chosen") << "bar" << 1 << -1 << "2024-05-15 09:30:00" << 1 << true;
        QTest::newRow("the bar, the second chosen, no window active") << "bar" << 1 << -1 << "2024-05-15 09:30:00" << 1 << false;
        QTest::newRow("the bar as the page opens, none chosen: the first") << "bar" << -1 << -1 << "2024-06-01 10:00:00" << 0 << true;
        QTest::newRow("the list on the second record") << "list" << 1 << -1 << "2024-05-15 09:30:00" << 1 << true;
        QTest::newRow("the third record's 🗑, none chosen") << "bin" << -1 << 2 << "2024-03-01 08:00:00" << -1 << true;
        QTest::newRow("the last record's 🗑, the second chosen") << "bin" << 1 << 3 << "2024-01-10 12:00:00" << 1 << true;
        QTest::newRow("the report's text, the second chosen") << "text" << 1 << -1 << "" << 1 << true;
    }
    void deleteWhereTheKeysAre()
    {
        QFETCH(QString, keysOn);
        QFETCH(int, chosen);
        QFETCH(int, binRow);
        QFETCH(QString, asked);
        QFETCH(int, chosenAsked);
        QFETCH(bool, active);
        Theme::current().useColor(kSkin);
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        auto *bar = new QPushButton(QStringLiteral("学习报告"), &host);
        layout->addWidget(bar);
        auto *page = new LearnReportWidget(&host);
        layout->addWidget(page);
        host.resize(1010, 466);
        host.show();
        page->setType(ExamKind::ComputerExam);
        QVERIFY(TestSupport::waitUntil([page] { return !page->isLoading() && table(page)->rowCount() == 4; }));
        const QStringList listed = rowDates(page);
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        bar->setFocus(Qt::OtherFocusReason); // where the module's bar keeps the keys as the page opens
        QTableWidget *list = table(page);
        list->setTabKeyNavigation(false); // as the program's key rule has every list: Tab leaves it
        QCOMPARE(list->currentRow(), -1);
        if (chosen >= 0) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(list->model()->index(chosen, 0)).center());
            QCOMPARE(list->currentRow(), chosen);
            bar->setFocus(Qt::MouseFocusReason);
        }
        QWidget *keysTo = keysOn == QLatin1String("list") ? static_cast<QWidget *>(list)
            : keysOn == QLatin1String("bin")              ? cell(page, binRow)->findChild<QPushButton *>(QStringLiteral("pushButton"))
            : keysOn == QLatin1String("text")             ? viewer(page)->findChild<QTextEdit *>(QStringLiteral("textEdit"))
                                                          : static_cast<QWidget *>(bar);
        QVERIFY(keysTo);
        // By keys from the bar: Tab to the list, Shift+Tab round to the 🗑s (the last of the
        // window); the report's text by a click.
        if (keysOn == QLatin1String("text"))
            QTest::mouseClick(keysTo, Qt::LeftButton);
        for (int i = 0; i < 40 && host.focusWidget() != keysTo; ++i)
            WindowKeys::click(&host, Qt::Key_Tab, keysOn == QLatin1String("bin") ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(host.focusWidget(), keysTo);
        if (!active) {
            QApplication::setActiveWindow(nullptr);
            QVERIFY(TestSupport::waitUntil([] { return !QApplication::activeWindow(); }));
        }

        WindowKeys::click(&host, Qt::Key_Delete);
        TestSupport::drainEvents();
        if (asked.isEmpty()) {
            QVERIFY2(!choice() || !choice()->isVisible(), "Delete in the report's text asks to delete a record");
            QVERIFY(BankFixture::settleWrites());
            QCOMPARE(rowDates(page), listed);
            QCOMPARE(learningRecords().size(), 9);
            QCOMPARE(list->currentRow(), chosenAsked);
            return;
        }
        QVERIFY2(choice() && choice()->isVisible(), "Delete asks nothing");
        QCOMPARE(choice()->findChild<QLabel *>(QStringLiteral("label_message"))->text(), QStringLiteral("您确定要删除该学习记录吗？"));
        QCOMPARE(list->currentRow(), chosenAsked);
        QVERIFY(chosenAsked < 0 || list->selectionModel()->isRowSelected(chosenAsked, QModelIndex()));
        WindowKeys::click(choice(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(choice()->focusWidget()->objectName(), QStringLiteral("pushButton_save"));
        WindowKeys::click(choice(), Qt::Key_Return);
        QVERIFY(BankFixture::settleWrites());
        QVERIFY(TestSupport::waitUntil([list] { return list->rowCount() == 3; }));
        QStringList left = listed;
        left.removeOne(asked);
        QCOMPARE(left.size(), 3);
        QCOMPARE(rowDates(page), left);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(page, row)->row(), row);
        QCOMPARE(learningRecords().size(), 8);
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from ConfigTable where V1 = ?"), {asked}).toInt(), 0);
    }

    // A long history: the computer-based exam's records replaced by count records a minute apart
    // (the newest is number count, its report "记录<n>"). The first screen shows the newest in
    // order; the page holds row widgets for about a screen, not one per record; End brings the
    // last (oldest) record's row into sight and Return opens it; scrolled back to the top (its
    // row out of sight), Delete on that chosen record asks and deletes it: one row fewer, gone
    // from the bank, the row above it chosen and in sight, the newest still first.
    void longHistoryByKeys_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("a screen and a half") << 25;
        QTest::newRow("10,000 records") << 10000;
    }
    void longHistoryByKeys()
    {
        QFETCH(int, count);
        QVERIFY(DataFixture::exec(QStringLiteral("delete from ConfigTable where V2='0'")));
        QVERIFY(DataFixture::exec(
            QStringLiteral("insert into ConfigTable (Key,V1,V2,V3,V4,V5) "
                           "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                           "select strftime('%Y%m%d%H%M%S',1700000000+i*60,'unixepoch')||'000', "
                           "strftime('%Y-%m-%d %H:%M:%S',1700000000+i*60,'unixepoch'), '0', "
                           "'<p>记录'||i||'</p>', '10/5/2', cast(i as text) from n"),
            {count}));
        const auto dateOf = [](int n) {
            return QDateTime::fromSecsSinceEpoch(1700000000 + qint64(n) * 60, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        };
        // The row widgets the page holds (those let go are deleted by the next turn of the
        // event loop, which the waits below take).
        const auto madeRows = [](LearnReportWidget *page) { return page->findChildren<LearnReportCell *>().size(); };
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QVERIFY(TestSupport::waitUntil([page, count] { return !page->isLoading() && table(page)->rowCount() == count; }));
        QTableWidget *list = table(page);
        const int inSight = list->rowAt(list->viewport()->height() - 1);
        QVERIFY2(inSight >= 10, qPrintable(QString::number(inSight))); // the screen holds rows below the last one seen
        for (int row = 0; row <= inSight; ++row) {
            QVERIFY2(cell(page, row) && cell(page, row)->isVisible(), qPrintable(QStringLiteral("row %1 not shown").arg(row)));
            QCOMPARE(cell(page, row)->dateText().left(19), dateOf(count - row));
        }
        QVERIFY2(TestSupport::waitUntil([&] { return madeRows(page) <= 60; }), qPrintable(QString::number(madeRows(page))));

        // The last record, by keys.
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentRow(), 0);
        WindowKeys::click(page, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(list->currentRow(), count - 1);
        QVERIFY(TestSupport::waitUntil([&] { return cell(page, count - 1) && cell(page, count - 1)->isVisible(); }));
        QCOMPARE(cell(page, count - 1)->dateText().left(19), dateOf(1));
        QCOMPARE(cell(page, count - 1)->key(), dateOf(1).remove(QRegularExpression(QStringLiteral("[- :]"))) + QStringLiteral("000"));
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(count - 1, 0))));
        QCOMPARE(cell(page, count - 2)->dateText().left(19), dateOf(2));
        WindowKeys::click(page, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([page] { return text(viewer(page)) == QStringLiteral("记录1"); }));
        QVERIFY(label(page, "label_title").contains(dateOf(1)));
        QVERIFY2(TestSupport::waitUntil([&] { return madeRows(page) <= 60; }), qPrintable(QString::number(madeRows(page))));

        // Back at the top, the chosen record out of sight: Delete asks for it and deletes it.
        list->verticalScrollBar()->setValue(0);
        QVERIFY(TestSupport::waitUntil([&] { return cell(page, 0) && cell(page, 0)->isVisible(); }));
        QCOMPARE(cell(page, 0)->dateText().left(19), dateOf(count));
        QCOMPARE(list->currentRow(), count - 1);
        WindowKeys::click(page, Qt::Key_Delete);
        QVERIFY2(choice() && choice()->isVisible(), "Delete on the chosen row asks nothing");
        WindowKeys::click(choice(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(choice()->focusWidget()->objectName(), QStringLiteral("pushButton_save"));
        WindowKeys::click(choice(), Qt::Key_Return);
        QVERIFY(BankFixture::settleWrites());
        QVERIFY(TestSupport::waitUntil([&] { return list->rowCount() == count - 1; }));
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from ConfigTable where V2='0' and V5>'0'")).toInt(), count - 1);
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from ConfigTable where V3='<p>记录1</p>'")).toInt(), 0);
        // The chosen row is now the one above it, in sight.
        QCOMPARE(list->currentRow(), count - 2);
        QVERIFY(TestSupport::waitUntil([&] { return cell(page, count - 2) && cell(page, count - 2)->isVisible(); }));
        QCOMPARE(cell(page, count - 2)->dateText().left(19), dateOf(2));
        QCOMPARE(cell(page, count - 2)->row(), count - 2);
        WindowKeys::click(page, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(TestSupport::waitUntil([&] { return cell(page, 1) && cell(page, 1)->isVisible(); }));
        QCOMPARE(cell(page, 0)->dateText().left(19), dateOf(count));
        QCOMPARE(cell(page, 1)->dateText().left(19), dateOf(count - 1));
        QVERIFY2(TestSupport::waitUntil([&] { return madeRows(page) <= 60; }), qPrintable(QString::number(madeRows(page))));
    }

    // A record whose row cannot be read, or whose counts are not "total/right/not done", is
    // told and not shown; the record shown before goes.
    void unreadableRecordIsTold_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("told");
        QTest::newRow("table gone") << "alter table ConfigTable rename to ConfigTableGone"
                                    << QStringLiteral("该学习记录未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。");
        QTest::newRow("counts without parts") << "update ConfigTable set V4 = '20' where Key = '20240301080000000'"
                                              << QStringLiteral("该学习记录已损坏，无法显示。");
        QTest::newRow("counts empty") << "update ConfigTable set V4 = '' where Key = '20240301080000000'"
                                      << QStringLiteral("该学习记录已损坏，无法显示。");
        // Counts that would show a negative number of wrong answers, or a count that is none.
        QTest::newRow("more right than total") << "update ConfigTable set V4 = '10/12/0' where Key = '20240301080000000'"
                                               << QStringLiteral("该学习记录已损坏，无法显示。");
        QTest::newRow("negative not done") << "update ConfigTable set V4 = '12/0/-1' where Key = '20240301080000000'"
                                           << QStringLiteral("该学习记录已损坏，无法显示。");
        QTest::newRow("typed beyond the rest") << "update ConfigTable set V4 = '9/6/0/5' where Key = '20240301080000000'"
                                               << QStringLiteral("该学习记录已损坏，无法显示。");
        QTest::newRow("a count that is no number") << "update ConfigTable set V4 = '12/x/0' where Key = '20240301080000000'"
                                                   << QStringLiteral("该学习记录已损坏，无法显示。");
    }

    void unreadableRecordIsTold()
    {
        QFETCH(QString, damage);
        QFETCH(QString, told);
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        page->receiveCellState(0, QString(), 1); // May, shown
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer(page)).startsWith(QStringLiteral("五月的报告")), TestSupport::kWaitGuardMs);
        QVERIFY(noticeTexts().isEmpty());
        QVERIFY(DataFixture::exec(damage));
        page->receiveCellState(0, QString(), 2); // March
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(noticeTexts(), QStringList{told});
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer(page)).isEmpty(), TestSupport::kWaitGuardMs);
        QCOMPARE(label(page, "label_question"), QString());
        QCOMPARE(table(page)->rowCount(), 4);
        if (damage.startsWith(QStringLiteral("alter")))
            QVERIFY(DataFixture::exec(QStringLiteral("alter table ConfigTableGone rename to ConfigTable")));
    }

    // The list's read fails: the user is told, nothing is listed.
    void unreadableListIsTold()
    {
        QVERIFY(DataFixture::exec(QStringLiteral("alter table ConfigTable rename to ConfigTableGone")));
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("学习记录未能读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。")});
        QCOMPARE(table(page)->rowCount(), 0);
        QVERIFY(DataFixture::exec(QStringLiteral("alter table ConfigTableGone rename to ConfigTable")));
    }

    // Another tab chosen before the first list arrives: only the last one's records are listed;
    // a page gone before its list gets nothing.
    void lastListWins()
    {
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        button(page, "pushButton_noni")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(rowDates(page), QStringList({"2024-04-01 10:00:00"}));
        page->setType(ExamKind::ComputerExam);
        m_page.reset();
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
    }

    // A delete that fails keeps the row and the record and tells the user.
    void failedDeleteKeepsRow()
    {
        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QVERIFY(DataFixture::exec(QStringLiteral("alter table ConfigTable rename to ConfigTableGone")));
        QTest::mouseClick(cell(page, 0)->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
        choice()->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(table(page)->rowCount(), 4);
        QCOMPARE(cell(page, 0)->key(), QStringLiteral("20240601100000000"));
        const QList<MyMessageBox *> boxes = ShellTestTools::topLevels<MyMessageBox>();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->findChild<QLabel *>(QStringLiteral("label_message"))->text(),
                 QStringLiteral("学习记录没有删除：题库文件“%1”无法写入。").arg(QDir::toNativeSeparators(QFileInfo(SqliteClass::getSqliteClass()->getDataDir() + "/DarezedAD.db").absoluteFilePath())));
        QVERIFY(DataFixture::exec(QStringLiteral("alter table ConfigTableGone rename to ConfigTable")));
        QCOMPARE(learningRecords().size(), 9);
    }

    // The history and the next serial are read through the bank's index on module code and
    // serial, not through the stored reports (whose HTML lies before the serial in each row).
    void recordsReadThroughIndex()
    {
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name='sd_ConfigTable_V2'")).toInt(), 1);
        auto plan = [](const QString &statement, const QVariantList &values) {
            SqliteClass *db = SqliteClass::getSqliteClass();
            SqlLock lock(db);
            QString text;
            if (BankResult<BankStatement> q = db->run(QStringLiteral("explain query plan ") + statement, values)) {
                while (q->next())
                    text += q->value(3).toString() + QLatin1Char('\n');
            }
            return text;
        };
        const QString history = plan(QStringLiteral("select Key,V2,V1 from ConfigTable where V5>'0' and V2=? ORDER BY V1 desc"), {QStringLiteral("0")});
        QVERIFY2(history.contains(QStringLiteral("sd_ConfigTable_V2")), qPrintable(history));
        const QString serial = plan(QStringLiteral("select Max(cast(V5 as integer)) from ConfigTable where V5 is not null and V5 != ''"), {});
        QVERIFY2(serial.contains(QStringLiteral("COVERING INDEX sd_ConfigTable_V2")), qPrintable(serial));
    }

    // A saved exam report appears in its module's history and is shown from there; a picture
    // of the page with the record shown.
    void savedExamInHistory()
    {
        QVector<ExamSectionData> sections(1);
        sections[0].questions << examQuestion(1, 1, QString(), QStringLiteral("脾的生理功能是"), QStringLiteral("B"),
                                              QStringLiteral("<b>C</b>"), 2, QStringLiteral("选项1"));
        sections[0].questions << examQuestion(3, 6, QString(), QStringLiteral("多选题"), QStringLiteral("ACD"),
                                              QStringLiteral("ACD"), 3, QStringLiteral("多"));
        {
            ExamReport report;
            report.save(sections, examScore(sections), ExamKind::CircledPaper);
        }

        LearnReportWidget *page = shownPage();
        page->setType(ExamKind::CircledPaper);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(table(page)->rowCount(), 2);
        QCOMPARE(rowDates(page).first().left(10), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QTest::mouseClick(table(page)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table(page)->visualRect(table(page)->model()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer(page)).contains(QStringLiteral("您的答案：<b>C</b>")), TestSupport::kWaitGuardMs);
        QCOMPARE(label(page, "label_question"),
                 QStringLiteral("总题：2  正确：1  错误：<font color=\"#FF0000\">1</font> 未做：<font color=\"#FF0000\">0</font>"));
        const QString shot = Practice2Fixture::screenshot(page, QStringLiteral("learn-report.png"));
        QVERIFY(!shot.isEmpty());
        QVERIFY(Practice2Fixture::colourCount(shot) > 20);
    }
};

QTEST_MAIN(tst_LearnReport)
#include "tst_learnreport.moc"
