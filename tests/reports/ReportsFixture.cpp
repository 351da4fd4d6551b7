/*
 * Gives the report tests their shared set-up and lookups. TestBank builds the template bank once
 * in setUp, then openFresh gives each test a new program folder and bank copy, and close takes
 * both down again. The free functions find a report window's parts by object name, wait on its
 * quick report or pending work, and build exam questions and scores by hand. They also read and
 * write learning records straight in ConfigTable of the open bank.
 */
#include "ReportsFixture.h"

#include <QComboBox>
#include <QDebug>
#include <QFontInfo>
#include <QLabel>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>

#include "DataFixture.h"
#include "EventWait.h"
#include "Practice2Fixture.h"
#include "TestSupport.h"
#include "core/BackgroundJob.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "reports/ViewReport.h"
#include "reports/ReportTextCover.h"
#include "widgets/FontFamilyBox.h"
#include "widgets/WaitingForm.h"

namespace ReportsFixture {

TestBank::TestBank()
    : m_bank(DataFixture::buildTemplate)
{
}

bool TestBank::setUp()
{
    // The widget-test set-up runs before the template is built, so building it happens with that
    // set-up already in place.
    Practice2Fixture::initTest();
    if (!m_bank.build()) {
        qWarning() << "template bank:" << m_bank.error();
        return false;
    }
    return true;
}

bool TestBank::openFresh()
{
    // Replaces any folder left from an earlier test; it is written with an empty configuration
    // before the bank state is set and the copy opened.
    m_program.reset(new ShellFixtures::ProgramFolder);
    if (!m_program->writeConfig({}))
        return false;
    Practice2Fixture::setBankState();
    if (!m_bank.openCopy()) {
        qWarning() << "bank copy:" << m_bank.error();
        return false;
    }
    return true;
}

void TestBank::close()
{
    // Deferred deletions run before the bank closes, and the folder goes last, so nothing queued
    // for deletion outlives the bank it was shown with.
    Practice2Fixture::runDeferredDeletes();
    m_bank.close();
    m_program.reset();
}

QTextEdit *textEdit(ViewReport *report)
{
    // Each lookup returns null when the report has no child of that name or type.
    return report->findChild<QTextEdit *>(QStringLiteral("textEdit"));
}

QLabel *summary(ViewReport *report)
{
    return report->findChild<QLabel *>(QStringLiteral("label"));
}

FontFamilyBox *fontBox(ViewReport *report)
{
    return report->findChild<FontFamilyBox *>(QStringLiteral("fontComboBox"));
}

QComboBox *sizeBox(ViewReport *report)
{
    return report->findChild<QComboBox *>(QStringLiteral("fontsizecomboBox"));
}

ReportTextCover *overlay(ViewReport *report)
{
    return report->findChild<ReportTextCover *>();
}

WaitingForm *waiting(ViewReport *report)
{
    return report->findChild<WaitingForm *>();
}

QString text(ViewReport *report)
{
    return textEdit(report)->toPlainText();
}

QString reportFamily()
{
    // QFontInfo gives the family the system actually resolves to, so isReportFamily matches any
    // name that ends up as that same family.
    return QFontInfo(QFont(QStringLiteral("微软雅黑"))).family();
}

QString shownFamily(FontFamilyBox *box)
{
    return QFontInfo(box->currentFont()).family();
}

bool isReportFamily(const QString &family)
{
    return QFontInfo(QFont(family)).family() == reportFamily();
}

bool waitQuickReport(ViewReport *report)
{
    // The summary only starts with a tab and the total once the quick report has ended.
    return TestSupport::waitUntil([report] { return summary(report)->text().startsWith(QStringLiteral("\t总题：")); });
}

bool waitViewIdle(ViewReport *report)
{
    // Only direct children are checked; a single active timer or busy job keeps the wait going.
    return TestSupport::waitUntil([report] {
        for (QTimer *timer : report->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            if (timer->isActive())
                return false;
        for (BackgroundJob *job : report->findChildren<BackgroundJob *>(QString(), Qt::FindDirectChildrenOnly))
            if (job->isBusy())
                return false;
        return true;
    });
}

MainQuestion examQuestion(int cateListId, int typeId, const QString &stem, const QString &text,
                          const QString &answer, const QString &userAnswer, int status, const QString &optionPrefix)
{
    MainQuestion question;
    question.cateListId = cateListId;
    question.queTypeId = typeId;
    question.publicQueText = stem;
    question.typeInfo = SqliteClass::getSqliteClass()->questionType(typeId);
    QuestionData data;
    data.cateListId = cateListId;
    data.queText = text;
    data.answer = answer;
    data.userAnswer = userAnswer;
    // The stored code is turned into an answer state (3 right, 2 wrong, 1 answered, 0 not).
    data.userStatus = answerStateFromStored(status);
    data.publicQueText = stem;
    // With the default prefix the four options are named 项A to 项D, each with its letter text.
    for (const auto &option : TestSupport::letterOptions(4, optionPrefix)) {
        OptionData o;
        o.optName = option.first;
        o.optText = option.second;
        data.options.append(o);
    }
    question.questions.append(std::move(data));
    return question;
}

ExamRules::Score examScore(const QVector<ExamSectionData> &sections)
{
    ExamRules rules;
    rules.setPaper(sections, {});
    return rules.score();
}

QList<QStringList> learningRecords()
{
    QList<QStringList> rows;
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    // Casting V5 to an integer orders serial 10 after 9, not after 1.
    BankResult<BankStatement> q = db->run(QStringLiteral("select Key,V1,V2,V3,V4,V5 from ConfigTable where V5 != '' "
                                                         "order by cast(V5 as integer)"));
    // A failed query returns the same empty list as a bank with no records.
    if (!q)
        return rows;
    while (q->next()) {
        QStringList row;
        for (int i = 0; i < 6; ++i)
            row << q->value(i).toString();
        rows << row;
    }
    return rows;
}

bool addRecord(const QString &key, const QString &date, int code, const QString &html, const QString &counts,
               const QString &serial)
{
    // The code is stored as text, so a code of 4 is written as "4" in V2.
    return DataFixture::exec(QStringLiteral("insert into ConfigTable (Key,V1,V2,V3,V4,V5) values(?,?,?,?,?,?)"),
                             {key, date, QString::number(code), html, counts, serial});
}

int occurrences(const QString &text, const QString &part)
{
    return text.count(part);
}

} // namespace ReportsFixture
