#include "exam/ExamReport.h"

#include <QDebug>
#include <QPointer>
#include <QFont>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QThread>

#include <utility>

#include "cells/QuestionHtml.h"
#include "core/BackgroundJob.h"
#include "core/BankWriter.h"
#include "core/ExamSectionData.h"
#include "core/QuestionTypes.h"
#include "cells/ReportComposer.h"
#include "widgets/Theme.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

namespace {
// The report's text as the report window shows its reports by default.
const QString kReportFont = QStringLiteral("微软雅黑");
const double kReportPoints = 12;
} // namespace

ExamReport::ExamReport(QObject *parent)
    : QObject(parent)
    , m_jobs(new BackgroundJob(this))
{
}

ExamReport::~ExamReport()
{
    // A report being written is handed to the bank writer before the report goes; its store's
    // failure is still told.
    m_going = true;
    m_jobs->finish();
}

bool ExamReport::isSaving() const
{
    return m_saving > 0;
}

QString ExamReport::countsText(const ExamRules::Score &score)
{
    return QStringLiteral("%1/%2/%3/%4").arg(score.total()).arg(score.right).arg(score.unanswered).arg(score.unjudged);
}

QVector<ExamReport::Piece> ExamReport::pieces(const QVector<ExamSectionData> &sections)
{
    QVector<Piece> result;
    int lastType = -1;
    int lastGroup = -1;
    for (const ExamSectionData &section : sections) {
        int number = 0;
        for (const MainQuestion &question : section.questions) {
            if (question.questions.isEmpty())
                continue;
            const QuestionData &data = question.questions.at(0);
            ++number;
            const QuestionTypeInfo *type = question.typeInfo;
            const int typeId = type ? type->queTypeId : question.queTypeId;
            if (typeId != lastType) {
                if (type)
                    result.append({type->memo, false});
                lastType = typeId;
            }
            if (question.cateListId != lastGroup) {
                result.append({QStringLiteral("\n") + ReportComposer::escaped(question.publicQueText), false});
                lastGroup = question.cateListId;
            }
            result.append(
                {QStringLiteral("\t(%1) %2").arg(QString::number(number), ReportComposer::escaped(data.queText)), false});
            for (const OptionData &option : data.options)
                result.append({QStringLiteral("\t\t%1\n").arg(ReportComposer::escaped(option.optName + option.optText)), false});
            // The answers as typed: plain text, so markup in them shows as written.
            result.append({QStringLiteral("\t\t正确答案：%1 您的答案：%2\n").arg(data.answer, data.userAnswer), true});
        }
    }
    return result;
}

std::unique_ptr<QTextDocument> ExamReport::write(const QVector<Piece> &pieces)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCharFormat format;
    format.setFontFamily(kReportFont);
    format.setFontPointSize(kReportPoints);
    ReportComposer composer(document.get());
    composer.setCharFormat(format);
    composer.begin();
    for (const Piece &piece : pieces) {
        if (piece.plain)
            composer.appendPlain(piece.text);
        else
            composer.append(piece.text);
    }
    composer.end();
    return document;
}

void ExamReport::save(const QVector<ExamSectionData> &sections, const ExamRules::Score &score, ExamKind kind)
{
    // Copied here: the exam window may change or drop its records once this returns. Writing the
    // document takes longer than the GUI thread may be kept: it runs on the report's thread;
    // the record is stored by the bank writer.
    LearningRecord record;
    record.kind = kind;
    record.counts = countsText(score);
    ++m_saving;
    m_jobs->run(
        this,
        [parts = pieces(sections)](JobControl &) {
            std::unique_ptr<QTextDocument> document = write(parts);
            return QuestionHtml::reportHtml(document->toHtml());
        },
        [this, record](QString html, const QString &) mutable {
            record.report = std::move(html);
            store(record);
        });
}

void ExamReport::store(const LearningRecord &record)
{
    // The writer keeps the request: a failure is told also when the report has gone; the end is
    // signalled by the report while it stands.
    BankWriter &writer = BankWriter::instance();
    const QPointer<ExamReport> self(this);
    const QString colour = Theme::current().color();
    BankRequest<Written> request = writer.saveLearningRecord(record);
    request.then(&writer, [self](const Written &) {
               if (self && self->ended())
                   emit self->saved();
           })
        .orElse(&writer, [self, colour](const BankError &error) {
            const QString words = FailureWords::forBox(nullptr, FailureWords::Step::SaveExamReport, error);
            if (!words.isEmpty())
                UserNotice::show({words, nullptr, colour});
            if (self && self->ended())
                emit self->notSaved(error);
        });
    writer.keepUntilEnded(std::move(request));
}

bool ExamReport::ended()
{
    --m_saving;
    return !m_going;
}
