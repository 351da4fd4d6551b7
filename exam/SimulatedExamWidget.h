#pragma once
// Page 5 of the question-bank module, the simulated exam: on the left the chapter tree
// ("试题范围设置"; a click on a chapter without sub-chapters ticks or unticks it and stores the
// choice in tCate.choose at once), on the right one row per question type ("题量设置": the count
// to draw and the number of questions of that type in the ticked chapters), and 开始考试, which
// stores the counts in tQueType.exam_count and opens the exam window with one section per type.
//
// The type table and the tree are read by requests of the bank reader under the busy overlay; the
// totals of the chapters ticked at load are counted afterwards by the reader, in one pass, and a
// clicked chapter's questions are counted by the reader and added when they arrive, so the GUI
// thread never runs a count. A click stores its choice through the bank writer
// (core/BankWriter.h), so the bank's write does not hold the click up; the exam window opens
// once the counts, asked after the choices, are stored.

#include <QIcon>
#include <map>
#include <optional>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "exam/ComputerExamForm.h"

#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/ExamSectionData.h"
#include "core/Records.h"

class QLineEdit;
class QTreeWidgetItem;
class WaitingForm;

namespace Ui {
class SimulatedExamWidget;
}

class SimulatedExamWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SimulatedExamWidget(QWidget *parent = nullptr);
    ~SimulatedExamWidget() override;


    // Title of a type's row ("单项选择题(A1型题)"; "%1(主观题)" for a type the exam cannot draw).
    static QString titleOfType(int queTypeId, const QString &typeName, bool *subjective = nullptr);
    // What the page says when the question types or their descriptions cannot be read.
    static QString typesFailedText();
    static QString memoFailedText();

    // What the page shows (for the module and tests).
    bool isLoading() const { return m_loading; }
    // Clicked chapters whose counts have not arrived yet.
    bool isCounting() const { return !m_chapterCounts.empty(); }
    int rowCount() const { return m_sections.size(); }
    // The type's row as the exam would take it (an empty section when there is none).
    ExamSectionData section(int row) const { return m_sections.value(row); }
    QLineEdit *countField(int row) const { return m_fields.value(row); }
    int total(int row) const { return m_totals.value(row); }
    int tickedCount() const { return m_ticked; }
    QTreeWidgetItem *chapterItem(int cateId) const;

    // What a row of the chapter tree stands for, kept with the row (its item data), never in its
    // texts.
    struct Chapter
    {
        int id = 0;          // cateId
        int subChapters = 0; // its sub-chapters in the bank: a row with any only folds
        ChapterChoice::State state = ChapterChoice::State::NotChosen; // a chapter without any
    };
    static Chapter chapterOf(const QTreeWidgetItem *item);
    MyMessageBox *messageBox() const { return m_box; }
    ComputerExamForm *lastExamWindow() const { return m_exam; }

private slots:
    void receiveItemClicked(QTreeWidgetItem *item, int column);
    void on_pushButton_startExam_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void buildTypeTable();
    void loadChapterTree();
    // told: the words for a read that failed (empty where they were told already), which take
    // the place of the words for a short table.
    void fillTypeTable(const ExamTypeTable &types, const std::optional<QString> &told = std::nullopt);
    // One level of the chapter tree as the reader walks it.
    void addTreeLevel(const ChapterTreeLevel &level);
    // The walk is over (or ended early): the chapters ticked when the page was read are counted.
    void countTickedAtLoad();
    // The questions of the chapters ticked at load, by type (none when they could not be read).
    void countedAtLoad(const QMap<int, int> &counts);
    // The page is usable once the type table is there and the chapters ticked at load are
    // counted.
    void finishLoadingWhenDone();
    // Counts a clicked chapter's questions into (sign 1) or out of (-1) the totals.
    void countChapter(int cateId, int sign);
    QTreeWidgetItem *newItem(const ChapterRow &record, int level);
    // Adds (sign 1) or removes (-1) a chapter's questions to the totals.
    void changeTotals(const QMap<int, int> &counts, int sign);
    void showMessage(const QString &text);
    void tellFailure(const QString &words);
    // Stores a chapter's choice through the bank writer (in click order); a failure is told.
    void storeChoice(int cateId, ChapterChoice::State state);
    // Opens the exam window on the chapters and counts stored.
    void openExam();

    Ui::SimulatedExamWidget *ui;
    BankRequest<int, ChapterTreeLevel> m_tree;
    BankRequest<ExamTypeTable> m_types;
    BankRequest<QMap<int, int>> m_countAtLoad;
    std::map<int, BankRequest<QMap<int, int>>> m_chapterCounts; // per click, by serial
    int m_countSerial = 0;
    std::optional<QMap<int, int>> m_countedAtLoad; // counted before the rows were there
    bool m_typesRead = false;
    bool m_treeCounted = false;
    WriteTokens<int> m_choiceSaves;
    WriteTokens<int> m_countSaves;
    WaitingForm *m_waiting = nullptr;
    QPointer<MyMessageBox> m_box;
    QStringList m_boxFailures; // the failures the box shows while it stays open (tellFailure)
    QPointer<ComputerExamForm> m_exam;
    QString m_colour;
    QList<QLineEdit *> m_fields;
    QVector<ExamSectionData> m_sections; // one per row of the type table
    QList<int> m_totals;
    QList<int> m_tickedAtLoad; // chapter ids stored as chosen
    int m_ticked = 0;
    bool m_loading = false;
    bool m_counting = false;
    bool m_starting = false; // the exam opens once its counts are stored
    // One icon each for every row of the tree: a QIcon made from a path decodes its picture.
    const QIcon m_tickedIcon{QStringLiteral(":/QuestionCell/images/QuestionCell/checkboxon.png")};
    const QIcon m_untickedIcon{QStringLiteral(":/QuestionCell/images/QuestionCell/checkbox.png")};
};

Q_DECLARE_METATYPE(SimulatedExamWidget::Chapter)
