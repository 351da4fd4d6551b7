#pragma once
// The report of a handed-in exam, made and saved without any widget: the paper's questions as
// the report window writes a report (each type's description once, each group's shared text
// once, the questions numbered per section with their options, the right answer and the
// candidate's answer as typed), saved as a learning record of the exam's kind with the counts
// of the exam's score (exam/ExamRules.h) as "total/right/not answered/typed" (countsText). The
// learning reports (reports/LearnReportWidget.h) show such a record.
//
// Who may call: the GUI thread. save() copies what it needs from the sections, so the exam
// window may change or drop them as soon as it returns; writing the report and turning it into HTML run
// on the report's own thread (core/BackgroundJob), one save after the other, and the bank
// writer (core/BankWriter.h) stores the record, so the GUI thread is never kept waiting.
// Where the end arrives: saved() or notSaved(failure) on the GUI thread, one of them for each
// save. A save that fails is logged with the data layer's text and told to the user in the
// program's words (widgets/UserNotice.h) where its failure arrives; nothing else is told.
// When the object goes: its destructor waits for the reports being written and hands them to
// the writer; failures are still told (not by the signal), so a record is never lost because
// the exam window closed.

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

#include "core/BankResult.h"
#include "core/ExamSectionData.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "exam/ExamRules.h"

class BackgroundJob;
class QTextDocument;

class ExamReport : public QObject
{
    Q_OBJECT
public:
    explicit ExamReport(QObject *parent = nullptr);
    ~ExamReport() override;

    // Writes the report of the sections (not kept) and saves it as a learning record of the
    // kind with the score's counts.
    void save(const QVector<ExamSectionData> &sections, const ExamRules::Score &score, ExamKind kind);
    // A save has not ended yet.
    bool isSaving() const;

    // The counts of a score as a learning record keeps them: "total/right/not answered/typed",
    // the typed answers being those the score does not judge (主观题), so that the wrong ones are
    // the rest. Records saved before typed answers were kept apart have the first three only;
    // whatever reads the first three reads these too.
    static QString countsText(const ExamRules::Score &score);

signals:
    void saved();
    // The failure was told already.
    void notSaved(const BankError &error);

private:
    // One piece of the report: rich or plain text as it looks, or always plain.
    struct Piece {
        QString text;
        bool plain = false;
    };
    // The pieces of the report of the sections, in order.
    static QVector<Piece> pieces(const QVector<ExamSectionData> &sections);
    // The report written from the pieces (on the thread that calls).
    static std::unique_ptr<QTextDocument> write(const QVector<Piece> &pieces);
    // Stores the record through the bank writer.
    void store(const LearningRecord &record);
    // A save's end has come; false while the report goes (its end is then not signalled).
    bool ended();

    BackgroundJob *m_jobs;
    int m_saving = 0; // saves asked whose end has not come
    bool m_going = false; // in the destructor: the ends are not signalled
};
