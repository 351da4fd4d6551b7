// The report window's contents: a handed-over text shown once after 50 ms, the quick report of
// a section (headings, group texts, options, answers, analyses, pictures; a second section
// replacing the first; a failed load), the exam's report (exam/ExamReport.h) saved without any
// widget as one learning record (counts, key, quotes and typed markup kept as text) and shown
// from it, a failed save told to the user, print to PDF, the print preview and the HTML view.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>

#include "DataFixture.h"
#include "EventWait.h"
#include "WindowKeys.h"
#include "Practice2Fixture.h"
#include "ReportsFixture.h"
#include "TestSupport.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/BackgroundJob.h"
#include "core/BankReader.h"
#include "core/ExamSectionData.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "exam/ExamReport.h"
#include "reports/ToHtmlDialog.h"
#include "reports/ViewReport.h"
#include "reports/ReportTextCover.h"
#include "widgets/FontFamilyBox.h"
#include "widgets/MyMessageBox.h"
#include "widgets/WaitingForm.h"
#include "core/Kinds.h"
#include "widgets/Theme.h"

using namespace ReportsFixture;
using ShellFixtures::ProgramFolder;

namespace {
const QString kSkin = QStringLiteral("95,182,2,255");

// Names of the pictures in the document, in order.
QStringList pictures(QTextDocument *document)
{
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names << format.toImageFormat().name();
        }
    }
    return names;
}

QList<MyMessageBox *> messages()
{
    return ShellTestTools::topLevels<MyMessageBox>();
}

QString messageText(MyMessageBox *box)
{
    return box->findChild<QLabel *>(QStringLiteral("label_message"))->text();
}

// A long text handed to the view is being read away from the GUI thread.
bool reading(ViewReport *report)
{
    auto *job = report->findChild<BackgroundJob *>(QString(), Qt::FindDirectChildrenOnly);
    return job && job->isBusy();
}

// Every read of the bank ended (dropped ones too), what it handed over arrived, and nothing is
// on its way to the view.
bool settled(ViewReport *report)
{
    if (!BankReader::instance().waitForIdle(30000))
        return false;
    TestSupport::drainEvents();
    return waitViewIdle(report);
}
} // namespace

#include "TsanCanary.h"

namespace {
// The numbers of the questions of a report, in the order they stand ("\t(n) " before each).
QList<int> questionNumbers(const QString &shown)
{
    QList<int> numbers;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\t\\((\\d+)\\) ")).globalMatch(shown);
    while (it.hasNext())
        numbers << it.next().captured(1).toInt();
    return numbers;
}
} // namespace

class tst_ViewReport : public QObject
{
    Q_OBJECT

    TestBank m_bank;
    std::unique_ptr<ViewReport> m_report;

    ViewReport *shownReport(const QString &title = QStringLiteral("第一节"))
    {
        m_report.reset(new ViewReport(nullptr));
        m_report->setTitle(title);
        Theme::current().useColor(kSkin);
        m_report->readSharedColours();
        m_report->show();
        return m_report.get();
    }

    // The exam of the fixture bank as the exam window keeps it after submitting: a section of
    // type 1 (right, then wrong with a typed script) and a section of type 3 whose three
    // questions share the stem "病例一" (right, unanswered, wrong with quotes and a tag).
    QVector<ExamSectionData> fixtureExam()
    {
        ExamSectionData single;
        single.queTypeId = 1;
        single.questions << examQuestion(1, 1, QString(), QStringLiteral("脾的生理功能是"), QStringLiteral("B"),
                                          QStringLiteral("B"), 3, QStringLiteral("选项1"));
        single.questions << examQuestion(5, 1, QString(), QStringLiteral("比例为50%_的'引号'题"), QStringLiteral("A"),
                                          QStringLiteral("<script>alert('x')</script>"), 2, QStringLiteral("比"));
        ExamSectionData shared;
        shared.queTypeId = 3;
        shared.questions << examQuestion(2, 3, QStringLiteral("病例一"), QStringLiteral("共用题一"), QStringLiteral("A"),
                                          QStringLiteral("A"), 3, QStringLiteral("甲"));
        shared.questions << examQuestion(2, 3, QStringLiteral("病例一"), QStringLiteral("共用题二"), QStringLiteral("B"),
                                          QString(), 0, QStringLiteral("乙"));
        shared.questions << examQuestion(2, 3, QStringLiteral("病例一"), QStringLiteral("共用题三"), QStringLiteral("C"),
                                          QStringLiteral("</td>\"引\"&amp;"), 2, QStringLiteral("丙"));
        return {single, shared};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bank.setUp());
    }

    void init()
    {
        QVERIFY(m_bank.openFresh());
    }

    void cleanup()
    {
        m_report.reset();
        for (MyMessageBox *box : ShellTestTools::topLevels<MyMessageBox>(false))
            delete box;
        m_bank.close();
    }

    // The window as built: 1024 x 700, its title, the hidden print, HTML and show-type
    // controls, the size box 9..100; before any text the boxes show the font and size its texts
    // are shown in (微软雅黑's face, by its Chinese name where it has one, and "12").
    void construction()
    {
        ViewReport report;
        QCOMPARE(report.size(), QSize(1024, 700));
        QCOMPARE(report.windowTitle(), QStringLiteral("题目详情"));
        QVERIFY(report.windowFlags() & Qt::FramelessWindowHint);
        report.show();
        QVERIFY(!report.findChild<QPushButton *>(QStringLiteral("pushButton_print"))->isVisible());
        QVERIFY(!report.findChild<QPushButton *>(QStringLiteral("pushButton_toHtml"))->isVisible());
        QVERIFY(!report.findChild<QComboBox *>(QStringLiteral("comboBox_checkshowtype"))->isVisible());
        QCOMPARE(sizeBox(&report)->count(), 92);
        QCOMPARE(sizeBox(&report)->itemText(0), QStringLiteral("9"));
        QCOMPARE(sizeBox(&report)->itemText(91), QStringLiteral("100"));
        QCOMPARE(sizeBox(&report)->currentText(), QStringLiteral("12"));
        QCOMPARE(shownFamily(fontBox(&report)), reportFamily());
        QCOMPARE(fontBox(&report)->currentText(), QStringLiteral("文泉驿微米黑"));
        QVERIFY(textEdit(&report)->isReadOnly());
        QCOMPARE(textEdit(&report)->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(fontBox(&report)->focusPolicy(), Qt::NoFocus);

        ViewReport pane;
        QWidget host;
        ViewReport child(&host);
        QVERIFY(!child.isWindow());
        child.hideTitleBar();
        host.show();
        QVERIFY(!child.findChild<QWidget *>(QStringLiteral("widget"))->isVisible());
        QVERIFY(!summary(&child)->isVisible());
        QVERIFY(fontBox(&child)->isVisible());
    }

    // "" empties the view after 50 ms: the combos show 微软雅黑 and 12, the overlay stands, the
    // busy cover is gone; two texts 10 ms apart show only the second.
    void reportText()
    {
        ViewReport *report = shownReport();
        report->setReportText(QStringLiteral("<p>第一份</p>"));
        QVERIFY(waiting(report) && waiting(report)->isVisible());
        QCOMPARE(waiting(report)->geometry(), textEdit(report)->geometry());
        QTest::qWait(10); // on purpose: the second text comes 10 ms after the first
        report->setReportText(QStringLiteral("<p>第二份 <b>粗</b></p>"));
        QTRY_COMPARE_WITH_TIMEOUT(text(report), QStringLiteral("第二份 粗"), TestSupport::kWaitGuardMs);
        QVERIFY(waitViewIdle(report)); // nothing else on its way
        QCOMPARE(text(report), QStringLiteral("第二份 粗"));
        QVERIFY(!waiting(report) || !waiting(report)->isVisible());
        QCOMPARE(shownFamily(fontBox(report)), reportFamily());
        QCOMPARE(sizeBox(report)->currentText(), QStringLiteral("12"));
        QTextCursor cursor(textEdit(report)->document());
        cursor.movePosition(QTextCursor::End);
        QCOMPARE(cursor.charFormat().fontPointSize(), 12.0);

        report->setReportText(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!waiting(report)->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(text(report).isEmpty());
        QVERIFY(overlay(report) && overlay(report)->isVisible());
        const QRect area = textEdit(report)->geometry();
        QCOMPARE(overlay(report)->geometry(), QRect(area.topLeft(), area.size() - QSize(15, 15)));
    }

    // A long text (a saved report of a long exam) is read away from the GUI thread and shown
    // part by part: in the end the same text as read directly, every character in 微软雅黑 12
    // and the window's text colour, its pictures; a second long text replaces one still being
    // read; a section report replaces it; the window may go while a text is read.
    void longReportText()
    {
        auto longHtml = [](const QString &word, int paragraphs) {
            QString html = QStringLiteral("<html><body>");
            const QString picture = SqliteClass::getSqliteClass()->getDataDir() + QStringLiteral("/images/small.png");
            for (int i = 0; i < paragraphs; ++i) {
                html += QStringLiteral("<p style=\" margin-top:0px;\">%1第%2段 <b>粗体</b>&lt;i&gt;</p>").arg(word).arg(i);
                if (i % 50 == 0)
                    html += QStringLiteral("<p><img src=\"%1\" /></p>").arg(picture);
            }
            return html + QStringLiteral("</body></html>");
        };
        const QString first = longHtml(QStringLiteral("甲"), 800);
        const QString second = longHtml(QStringLiteral("乙"), 600);
        QVERIFY(first.size() > 20000 && second.size() > 20000);
        QTextDocument direct;
        direct.setHtml(second);

        QVERIFY(m_bank.program()->writeConfig({{QStringLiteral("QuestionCell/ViewReportFontColor"), QStringLiteral("0,0,120,255")}}));
        ViewReport *report = shownReport();
        report->setReportText(first);
        QVERIFY(TestSupport::waitUntil([report] { return reading(report); })); // the first is being read
        report->setReportText(second);
        QTRY_VERIFY_WITH_TIMEOUT(text(report) == direct.toPlainText(), 10000);
        QVERIFY(waitViewIdle(report)); // nothing else on its way
        QCOMPARE(text(report), direct.toPlainText());
        QVERIFY(!waiting(report)->isVisible());
        QVERIFY(overlay(report)->isVisible());
        QCOMPARE(textEdit(report)->textCursor().position(), 0);
        QCOMPARE(pictures(textEdit(report)->document()).size(), 12);
        bool formatted = true;
        for (QTextBlock block = textEdit(report)->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                formatted = formatted && format.fontPointSize() == 12 && isReportFamily(format.fontFamily())
                            && format.foreground().color() == QColor(0, 0, 120);
            }
        }
        QVERIFY(formatted);

        report->setReportText(first);
        QVERIFY(TestSupport::waitUntil([report] { return reading(report); }));
        report->loadQuickQuestions(4);
        QVERIFY(waitQuickReport(report));
        QVERIFY(settled(report));
        QVERIFY(text(report).contains(QStringLiteral("配伍一")));
        QVERIFY(!text(report).contains(QStringLiteral("甲第")));

        report->setReportText(first);
        QVERIFY(TestSupport::waitUntil([report] { return reading(report); }));
        m_report.reset(); // while the text is read
    }

    // The quick report of section 3: type headings where the type changes, the group text once,
    // the questions numbered through the section, options, answers and analyses; the deleted
    // question left out; the summary counts 5.
    void quickReport()
    {
        ViewReport *report = shownReport();
        report->loadQuickQuestions(3);
        QVERIFY(waiting(report)->isVisible());
        QVERIFY(waitQuickReport(report));
        const QString shown = text(report);
        QCOMPARE(summary(report)->text(), QStringLiteral("\t总题：5题  "));
        QVERIFY(shown.startsWith(QStringLiteral("    单选说明\n")));
        QCOMPARE(occurrences(shown, QStringLiteral("    单选说明")), 2); // g1, then g3 after the group type
        QCOMPARE(occurrences(shown, QStringLiteral("    共用题干")), 1);
        QCOMPARE(occurrences(shown, QStringLiteral("    多选说明")), 1);
        QCOMPARE(occurrences(shown, QStringLiteral("病例一")), 1);
        QVERIFY(shown.contains(QStringLiteral("\t(1) 脾的生理功能是 \n")));
        QVERIFY(shown.contains(QStringLiteral("\t\tA. 选项1A\n")));
        QVERIFY(shown.contains(QStringLiteral("\t\t正确答案：B \n")));
        QVERIFY(shown.contains(QStringLiteral("\t\t解析：脾主运化 \n")));
        QVERIFY(shown.contains(QStringLiteral("\t(4) 共用题三 \n")));
        QVERIFY(shown.contains(QStringLiteral("\t\t正确答案：ACD \n")));
        // Numbered through the section, as the count beneath counts them.
        QCOMPARE(questionNumbers(shown), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(!shown.contains(QStringLiteral("已删除的题")));
        QCOMPARE(occurrences(shown, QStringLiteral("解析：")), 1); // questions without analysis print none
        QVERIFY(!waiting(report)->isVisible());
        QVERIFY(overlay(report)->isVisible());
        const QRect area = textEdit(report)->geometry();
        QCOMPARE(overlay(report)->geometry(), QRect(area.topLeft(), area.size() - QSize(15, 0)));
        QCOMPARE(shownFamily(fontBox(report)), reportFamily());
        QCOMPARE(sizeBox(report)->currentText(), QStringLiteral("12"));
        QCOMPARE(textEdit(report)->textCursor().position(), 0);
    }

    // The race checker's canaries (see Canary above): the quick report's sections are read on
    // the bank reader's thread, before which the reader's seam runs.
    void tsanCanary()
    {
        if (Canary::kind() != QLatin1String("plain") && Canary::kind() != QLatin1String("qvalue"))
            QSKIP("a race on purpose, for tools/run-tsan.sh only (SD_TSAN_CANARY=plain|qvalue)");
        BankReader::beforeWorkForTests = [](const char *) { Canary::raceOnWorker(); };
        QTimer reads;
        int seen = 0;
        connect(&reads, &QTimer::timeout, this, [&seen] { seen += Canary::readOnGui(); });
        reads.start(2);
        ViewReport *report = shownReport();
        report->loadQuickQuestions(3);
        const bool loaded = waitQuickReport(report);
        BankReader::beforeWorkForTests = nullptr;
        QVERIFY(loaded);
        QVERIFY(seen > 0);
    }

    // Section 9: the tall picture becomes the picture of the data folder, below two line
    // breaks; a group of a type the bank does not know prints no heading.
    void quickReportPictures()
    {
        ViewReport *report = shownReport(QStringLiteral("第五节"));
        report->loadQuickQuestions(9);
        QVERIFY(waitQuickReport(report));
        QCOMPARE(summary(report)->text(), QStringLiteral("\t总题：2题  "));
        const QStringList names = pictures(textEdit(report)->document());
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first(), SqliteClass::getSqliteClass()->getDataDir() + QStringLiteral("/images/tall.png"));
        const QString shown = text(report);
        QVERIFY(textEdit(report)->document()->toRawText().contains(QStringLiteral("看图") + QString(2, QChar::LineSeparator) + QChar(QChar::ObjectReplacementCharacter)
                               + QStringLiteral("回答")));
        QVERIFY(!shown.contains(QStringLiteral("[tall.png]")));
        QVERIFY(shown.contains(QStringLiteral("\t(2) 未知题型 \n")));
        QCOMPARE(questionNumbers(shown), (QList<int>{1, 2}));
        QCOMPARE(occurrences(shown, QStringLiteral("    单选说明")), 1);
        QCOMPARE(occurrences(shown, QStringLiteral("    共用题干")), 1); // the group whose questions are all deleted
    }

    // A group of type 12 prints no option lines; hostile bank texts in escaped lines stay text.
    void quickReportType12()
    {
        QVERIFY(DataFixture::exec(QStringLiteral("insert into tQueType values(12, '简答题', '简答说明', 5, 12, 0)")));
        QVERIFY(DataFixture::exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) "
                                                 "values(50, 6, 12, '<b>粗</b>', 9)")));
        QVERIFY(DataFixture::exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, "
                                                 "userStatus, userAnswer, userTime, userNote, userFav) "
                                                 "values(60, 50, '论述脾', '</td><script>x</script>', '', 1, '0', '0', '', '', '', '0')")));
        QVERIFY(DataFixture::exec(QStringLiteral("insert into tQueOpt (optId, optName, optText, queId) values(600, 'A', '不显示', 60)")));
        QVERIFY(SqliteClass::getSqliteClass()->loadQuestionTypes().ok());
        ViewReport *report = shownReport(QStringLiteral("第三节"));
        report->loadQuickQuestions(6);
        QVERIFY(waitQuickReport(report));
        const QString shown = text(report);
        QVERIFY(shown.contains(QStringLiteral("    简答说明")));
        QVERIFY(shown.contains(QStringLiteral("    ＜b＞粗＜/b＞")));
        QVERIFY(shown.contains(QStringLiteral("\t(2) 论述脾 \n"))); // after the yes/no question
        QVERIFY(!shown.contains(QStringLiteral("不显示")));
        QVERIFY(shown.contains(QStringLiteral("正确答案：＜/td＞＜script＞x＜/script＞")));
        QVERIFY(shown.contains(QStringLiteral("\t\tA. 正确\n"))); // the yes/no group before it keeps its options
    }

    // A second section started while the first loads: only the second one is shown, with its
    // own first heading and count.
    void secondQuickReportReplacesFirst()
    {
        ViewReport *report = shownReport();
        report->loadQuickQuestions(9);
        report->loadQuickQuestions(3);
        report->loadQuickQuestions(4);
        QVERIFY(waitQuickReport(report));
        QVERIFY(settled(report)); // the sections left reach nothing
        const QString shown = text(report);
        QCOMPARE(summary(report)->text(), QStringLiteral("\t总题：3题  "));
        QVERIFY(shown.startsWith(QStringLiteral("    单选说明\n")));
        QVERIFY(shown.contains(QStringLiteral("配伍一")));
        QVERIFY(!shown.contains(QStringLiteral("脾的生理功能是")));
        QVERIFY(!shown.contains(QStringLiteral("未知题型")));

        // Once more in the same window after it ended: it starts with its own heading.
        report->loadQuickQuestions(6);
        QVERIFY(waitQuickReport(report));
        QVERIFY(text(report).startsWith(QStringLiteral("    判断说明\n")));
        QCOMPARE(summary(report)->text(), QStringLiteral("\t总题：1题  "));

        // A handed-over text ends a quick report still loading.
        report->loadQuickQuestions(3);
        report->setReportText(QStringLiteral("考点"));
        QTRY_COMPARE_WITH_TIMEOUT(text(report), QStringLiteral("考点"), TestSupport::kWaitGuardMs);
        QVERIFY(settled(report));
        QCOMPARE(text(report), QStringLiteral("考点"));
    }

    // A load that fails at once: an empty report counting 0, the overlay, 微软雅黑 12, the
    // error in the debug output and a message to the user.
    void failedQuickLoad()
    {
        QVERIFY(DataFixture::exec(QStringLiteral("alter table tCateList rename to tCateListGone")));
        ShellTestTools::LogCatcher log;
        ViewReport *report = shownReport();
        report->loadQuickQuestions(3);
        QVERIFY(waitQuickReport(report));
        QCOMPARE(summary(report)->text(), QStringLiteral("\t总题：0题  "));
        QVERIFY(text(report).isEmpty());
        QVERIFY(overlay(report)->isVisible());
        QVERIFY(!waiting(report)->isVisible());
        QCOMPARE(sizeBox(report)->currentText(), QStringLiteral("12"));
        QCOMPARE(shownFamily(fontBox(report)), reportFamily());
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(messageText(messages().first()), QStringLiteral("本节试题未能全部读出，报告只列出已读出的试题。"));
        bool logged = false;
        for (const QString &line : log.lines())
            logged = logged || line.contains(QStringLiteral("[Error:]"));
        QVERIFY(logged);
    }

    // The exam report, saved with no widget made: headings once per type, the group text once,
    // the questions numbered per section, options without separator, the answers; one learning
    // record with a 17-digit key, the date, the kind, the score's counts and the HTML with its
    // quotes; the typed markup shows as text, also when the report window shows the record.
    void examReport()
    {
        const int before = learningRecords().size();
        QVector<ExamSectionData> sections = fixtureExam();
        const ExamRules::Score score = examScore(sections);
        QCOMPARE(ExamReport::countsText(score), QStringLiteral("5/2/1/0"));
        const int widgets = QApplication::allWidgets().size();
        ExamReport report;
        QSignalSpy saved(&report, &ExamReport::saved);
        QSignalSpy notSaved(&report, &ExamReport::notSaved);
        report.save(sections, score, ExamKind::PredictedPaper);
        // The exam window may change or drop its records at once: the report is of what was handed in.
        sections[0].questions[0].questions[0].userAnswer = QStringLiteral("交卷后改");
        sections.clear();
        QVERIFY(report.isSaving());
        QVERIFY(saved.wait(20000));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(notSaved.count(), 0);
        QVERIFY(!report.isSaving());
        QCOMPARE(QApplication::allWidgets().size(), widgets); // no window, no notice
        const QList<QStringList> records = learningRecords();
        QCOMPARE(records.size(), before + 1);
        QTextDocument savedText;
        savedText.setHtml(records.last().at(3));
        const QString shown = savedText.toPlainText();
        QCOMPARE(occurrences(shown, QStringLiteral("单选说明")), 1);
        QCOMPARE(occurrences(shown, QStringLiteral("共用题干")), 1);
        QCOMPARE(occurrences(shown, QStringLiteral("病例一")), 1);
        QVERIFY(shown.contains(QStringLiteral("\t(1) 脾的生理功能是\n")));
        QVERIFY(shown.contains(QStringLiteral("\t(2) 比例为50%_的'引号'题\n")));
        QVERIFY(shown.contains(QStringLiteral("\t(1) 共用题一\n")));
        QVERIFY(shown.contains(QStringLiteral("\t(3) 共用题三\n")));
        QVERIFY(shown.contains(QStringLiteral("\t\tA选项1A\n")));
        QVERIFY(shown.contains(QStringLiteral("\t\t正确答案：B 您的答案：B\n")));
        QVERIFY(!shown.contains(QStringLiteral("交卷后改")));
        QVERIFY(shown.contains(QStringLiteral("\t\t正确答案：A 您的答案：<script>alert('x')</script>\n")));
        QVERIFY(shown.contains(QStringLiteral("\t\t正确答案：C 您的答案：</td>\"引\"&amp;\n")));

        const QStringList row = records.last();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{17}$")).match(row.at(0)).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(row.at(1)).hasMatch());
        QCOMPARE(row.at(0).left(14), QDateTime::fromString(row.at(1), QStringLiteral("yyyy-MM-dd hh:mm:ss")).toString(QStringLiteral("yyyyMMddhhmmss")));
        QCOMPARE(row.at(2), QStringLiteral("2"));
        QCOMPARE(row.at(4), QStringLiteral("5/2/1/0"));
        QCOMPARE(row.at(5), QStringLiteral("2"));
        const QString html = row.at(3);
        QVERIFY(html.contains(QStringLiteral("'引号'")));
        QVERIFY(html.contains(QStringLiteral("font-family:'")));
        QVERIFY(html.contains(QStringLiteral("&lt;script&gt;alert('x')&lt;/script&gt;")));
        QVERIFY(!html.contains(QStringLiteral("<script>")));
        QVERIFY(!html.contains(QStringLiteral("</td>\"")));

        // Shown from the record, everything typed stays text.
        ViewReport *again = shownReport();
        again->setReportText(html);
        QTRY_VERIFY_WITH_TIMEOUT(text(again).contains(QStringLiteral("您的答案：<script>alert('x')</script>")), TestSupport::kWaitGuardMs);
        QVERIFY(text(again).contains(QStringLiteral("您的答案：</td>\"引\"&amp;")));
        QVERIFY(text(again).contains(QStringLiteral("比例为50%_的'引号'题")));
    }

    // Serial numbers: the first record of an empty table gets "2", the next "3"; an exam
    // without questions is saved with 0/0/0/0; a report that goes while it saves still stores
    // its record.
    void emptyExamAndSerials()
    {
        QVERIFY(DataFixture::exec(QStringLiteral("delete from ConfigTable")));
        {
            ExamReport report;
            QCOMPARE(ExamReport::countsText(examScore({})), QStringLiteral("0/0/0/0"));
            report.save({}, examScore({}), ExamKind::SimulatedRoom);
        }
        QVERIFY(BankFixture::settleWrites()); // the record is stored by the bank writer
        QTest::qWait(2); // on purpose: the key holds milliseconds
        {
            const QVector<ExamSectionData> empty(1);
            ExamReport report;
            report.save(empty, examScore(empty), ExamKind::ComputerExam);
        }
        QVERIFY(BankFixture::settleWrites());
        const QList<QStringList> records = learningRecords();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).at(4), QStringLiteral("0/0/0/0"));
        QCOMPARE(records.at(0).at(5), QStringLiteral("2"));
        QCOMPARE(records.at(0).at(2), QStringLiteral("1"));
        QCOMPARE(records.at(1).at(5), QStringLiteral("3"));
        QCOMPARE(records.at(1).at(2), QStringLiteral("0"));
        QVERIFY(messages().isEmpty());
    }

    // A save that fails is logged and told to the user, also when the report goes before its
    // end has been handed over.
    void failedSaveTold_data()
    {
        QTest::addColumn<bool>("goneFirst");
        QTest::newRow("end handed over") << false;
        QTest::newRow("report gone meanwhile") << true;
    }
    void failedSaveTold()
    {
        QFETCH(bool, goneFirst);
        QVERIFY(DataFixture::exec(QStringLiteral("alter table ConfigTable rename to ConfigTableGone")));
        ShellTestTools::LogCatcher log;
        QVector<ExamSectionData> sections = fixtureExam();
        auto report = std::make_unique<ExamReport>();
        Theme::current().useColor(kSkin);
        QSignalSpy saved(report.get(), &ExamReport::saved);
        QSignalSpy notSaved(report.get(), &ExamReport::notSaved);
        report->save(sections, examScore(sections), ExamKind::ComputerExam);
        sections.clear();
        if (goneFirst) {
            report.reset(); // waits for the save and tells its failure, without the signal
            QCOMPARE(notSaved.size(), 0);
        } else {
            QVERIFY(notSaved.wait(20000));
            QCOMPARE(notSaved.size(), 1);
            QVERIFY(notSaved.first().first().value<BankError>().text.contains(QStringLiteral("InsertExamTable:")));
        }
        QCOMPARE(saved.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, TestSupport::kWaitGuardMs);
        // What failed and why: the bank refused the statement (its table is gone), the file named.
        QCOMPARE(messageText(messages().first()),
                 QStringLiteral("本次考试的报告没有保存到学习记录中：题库文件“%1”无法写入。").arg(QDir::toNativeSeparators(QFileInfo(SqliteClass::getSqliteClass()->getDataDir() + "/DarezedAD.db").absoluteFilePath())));
        bool logged = false;
        for (const QString &line : log.lines())
            logged = logged || line.contains(QStringLiteral("InsertExamTable:"));
        QVERIFY(logged);
    }

    // Print to a PDF file: the file is a PDF with at least one page; the preview paints pages
    // of the report; the HTML view holds the report's HTML and deletes itself when closed.
    void printAndHtmlView()
    {
        ViewReport *report = shownReport(QStringLiteral("第五节"));
        report->loadQuickQuestions(9);
        QVERIFY(waitQuickReport(report));

        const QString pdf = TestSupport::shotPath(QStringLiteral("report.pdf"));
        QFile::remove(pdf);
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            report->printOrder(&printer);
        }
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.contains("/Type /Page"));
        QVERIFY(bytes.contains("/Subtype /Image")); // the tall picture
        qInfo() << "report PDF:" << pdf;

        int pages = -1;
        QString previewShot;
        // Taken once the preview is the modal window, however long it takes to open.
        QTimer openPreview;
        openPreview.setInterval(50);
        QObject::connect(&openPreview, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            openPreview.stop();
            if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                pages = widget->pageCount();
            previewShot = Practice2Fixture::screenshot(preview, QStringLiteral("report-print-preview.png"));
            preview->reject();
        });
        openPreview.start();
        report->findChild<QPushButton *>(QStringLiteral("pushButton_print"))->click();
        openPreview.stop();
        QVERIFY(pages >= 1);
        QVERIFY(!previewShot.isEmpty());

        report->findChild<QPushButton *>(QStringLiteral("pushButton_toHtml"))->click();
        const QList<ToHtmlDialog *> views = ShellTestTools::topLevels<ToHtmlDialog>();
        QCOMPARE(views.size(), 1);
        QPointer<ToHtmlDialog> view = views.first();
        QCOMPARE(view->findChild<QPlainTextEdit *>()->toPlainText(), textEdit(report)->toHtml());
        view->close();
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!view);
    }

    // Pictures of the quick report with its picture and of a saved exam report shown again.
    void screenshots()
    {
        ViewReport *report = shownReport(QStringLiteral("第一节"));
        report->loadQuickQuestions(3);
        QVERIFY(waitQuickReport(report));
        const QString quick = Practice2Fixture::screenshot(report, QStringLiteral("report-quick.png"));
        QVERIFY(!quick.isEmpty());
        QVERIFY(Practice2Fixture::colourCount(quick) > 20);
        report->loadQuickQuestions(9);
        QVERIFY(waitQuickReport(report));
        QVERIFY(!Practice2Fixture::screenshot(report, QStringLiteral("report-quick-picture.png")).isEmpty());
    }

    // As a window of its own, Esc closes it (from the text or a tool of its own); as a pane in a
    // page it stays.
    void escapeClosesTheWindow()
    {
        QPointer<ViewReport> report = new ViewReport;
        report->setAttribute(Qt::WA_DeleteOnClose);
        report->setReportText(QStringLiteral("内容"));
        report->show();
        QApplication::setActiveWindow(report);
        QVERIFY(QTest::qWaitForWindowActive(report));
        textEdit(report)->setFocus(Qt::OtherFocusReason);
        WindowKeys::click(report.data(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!report, TestSupport::kWaitGuardMs);

        QWidget page;
        auto *pane = new ViewReport(&page);
        pane->hideTitleBar();
        page.resize(800, 600);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        textEdit(pane)->setFocus(Qt::OtherFocusReason);
        WindowKeys::click(&page, Qt::Key_Escape);
        QVERIFY(page.isVisible());
        QVERIFY(pane->isVisible());
    }
};

QTEST_MAIN(tst_ViewReport)
#include "tst_viewreport.moc"
