// The reports as a new user meets them on the demo bank: quick recitation opens the report of a
// section, a section with a picture, the print preview of it, an exam saved and listed in the
// learning-report page of the question-bank module; a picture of each.

#include <QFile>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <memory>

#include "BankFixture.h"
#include "EventWait.h"
#include "Practice2Fixture.h"
#include "ReportsFixture.h"
#include "ShellFixtures.h"
#include "core/ExamSectionData.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "practice/QuickBackQuestions.h"
#include "exam/ExamReport.h"
#include "reports/LearnReportWidget.h"
#include "reports/ViewReport.h"
#include "core/Kinds.h"
#include "widgets/Theme.h"

using namespace ReportsFixture;
using ShellFixtures::ProgramFolder;

namespace {
const QString kSkin = QStringLiteral("95,182,2,255");

int firstInt(const QString &statement)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    BankResult<BankStatement> q = db->run(statement);
    if (!q || !q->next())
        return -1;
    return q->value(0).toInt();
}
} // namespace

class tst_ReportScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    BankFixture::TemplateBank m_bank{BankFixture::buildDemo};
    std::unique_ptr<ProgramFolder> m_program;

private slots:
    void initTestCase()
    {
        Practice2Fixture::initTest();
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({}));
        Practice2Fixture::setBankState();
        // A demo bank of its own, as makebank writes it: the program folder's bank changes once
        // the program has been used there.
        QVERIFY2(m_bank.openCopy(m_dir.filePath(QStringLiteral("ZYYS"))), qPrintable(m_bank.error()));
    }

    void cleanupTestCase()
    {
        Practice2Fixture::runDeferredDeletes();
        m_bank.close();
        m_program.reset();
    }

    void walkThrough()
    {
        // Quick recitation: the first section's button opens its report.
        QuickBackQuestions page;
        page.resize(1000, 600);
        QCOMPARE(page.initData(), 1);
        Theme::current().useColor(kSkin);
        page.show();
        // The tree and the first chapter's sections are read in the background.
        while (page.isLoading()) {
            QSignalSpy ended(&page, &QuickBackQuestions::readEnded);
            QVERIFY(ended.wait(10000));
        }
        QVERIFY(page.sectionModel() && page.sectionModel()->rowCount() > 0);
        page.receiveOpen(page.sectionModel()->index(0, 0));
        ViewReport *report = page.report();
        QVERIFY(report && report->isVisible());
        QVERIFY(waitQuickReport(report));
        QVERIFY(summary(report)->text() != QStringLiteral("\t总题：0题  "));
        QVERIFY(text(report).contains(QStringLiteral("正确答案：")));
        QVERIFY(!Practice2Fixture::screenshot(report, QStringLiteral("demo-quick-report.png")).isEmpty());

        // A section with a picture.
        const int withPicture = firstInt(QStringLiteral("select b.cateId from tQue c, tCateList b where b.cateListId = c.cateListId "
                                                        "and c.queText like '%.png]%' and c.IsDel != '1' limit 1"));
        QVERIFY(withPicture > 0);
        report->loadQuickQuestions(withPicture);
        QVERIFY(waitQuickReport(report));
        QTextCursor find = textEdit(report)->document()->find(QStringLiteral("如图"));
        QVERIFY(!find.isNull());
        textEdit(report)->setTextCursor(find);
        textEdit(report)->ensureCursorVisible();
        QVERIFY(!Practice2Fixture::screenshot(report, QStringLiteral("demo-quick-report-picture.png")).isEmpty());

        // Its print preview (the button is hidden; its slot is what it would run).
        // Taken once the preview is the modal window, however long it takes to open.
        QString previewShot;
        QTimer openPreview;
        openPreview.setInterval(50);
        QObject::connect(&openPreview, &QTimer::timeout, [&] {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
                openPreview.stop();
                preview->resize(900, 700);
                TestSupport::drainEvents(); // the pages drawn at the new size, for the picture only
                previewShot = Practice2Fixture::screenshot(preview, QStringLiteral("demo-print-preview.png"));
                preview->reject();
            }
        });
        openPreview.start();
        report->findChild<QPushButton *>(QStringLiteral("pushButton_print"))->click();
        openPreview.stop();
        QVERIFY(!previewShot.isEmpty());

        // An exam of that section's first questions, saved; the learning-report page lists it.
        QVector<ExamSectionData> sections(1);
        sections[0].questions << examQuestion(1, 1, QString(), QStringLiteral("脾的生理功能是"), QStringLiteral("B"),
                                              QStringLiteral("B"), 3);
        sections[0].questions << examQuestion(2, 1, QString(), QStringLiteral("肝主疏泄的含义是"), QStringLiteral("A"),
                                              QStringLiteral("C"), 2);
        sections[0].questions << examQuestion(3, 1, QString(), QStringLiteral("肾藏精的含义是"), QStringLiteral("D"),
                                              QString(), 0);
        {
            ExamReport exam;
            exam.save(sections, examScore(sections), ExamKind::ComputerExam);
        }
        LearnReportWidget history;
        history.resize(1000, 560);
        Theme::current().useColor(kSkin);
        history.show();
        history.setType(ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!history.isLoading(), TestSupport::kWaitGuardMs);
        auto *table = history.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        QVERIFY(table->rowCount() >= 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(0, 0)).center());
        ViewReport *viewer = history.findChild<ViewReport *>(QStringLiteral("widget_view"));
        QTRY_VERIFY_WITH_TIMEOUT(text(viewer).contains(QStringLiteral("肝主疏泄的含义是")), TestSupport::kWaitGuardMs);
        QVERIFY(waitViewIdle(viewer)); // all of the text in before the picture
        QVERIFY(!Practice2Fixture::screenshot(&history, QStringLiteral("demo-learn-report.png")).isEmpty());
    }
};

QTEST_MAIN(tst_ReportScreens)
#include "tst_reportscreens.moc"
