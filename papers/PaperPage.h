#pragma once
// PaperPage: the frame the paper pages share (predicted, secret and circled papers): a tab column
// (about, papers, reports), the about text, the list of paper rows read from the bank, the
// module's learning reports, the one-time professional-title choice and the opening of a paper
// in the exam window. What differs between the pages is one row of a table, found by the exam
// kind the page's papers open as.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/BankReader.h"
#include "core/Records.h"
#include "core/Kinds.h"
#include "papers/PaperTabs.h"

#include "exam/ComputerExamForm.h"
#include "papers/YtRadioExamForm.h"
#include "widgets/MyMessageBox.h"

class ChoiceDialog;
class LearnReportWidget;
class PushButton;
class PaperRowCell;

namespace Ui {
class PaperPageForm;
}

class PaperPage : public QWidget
{
    Q_OBJECT
public:
    // What differs between the paper pages: one row of the table of kinds.
    struct Kind
    {
        ExamKind examKind;   // the kind of its exams and learning records (the row's key)
        const char *pageName; // the page's object name
        QString name;        // "押题", "密卷", "圈题": tab texts and the about heading
        QString about;       // the about paragraph
        PaperBank bank;      // the bank of its papers
        bool titleChoice;    // the list depends on the one-time title category
        bool circledForms;   // rows and title choice of the circled papers (CircledPaperRowCell, QtRadioExamForm)
    };
    // The pages: the predicted papers (押题, under a title category), the circled papers (圈题,
    // under the same category) and the secret papers (密卷: every paper, listed when the page is
    // first shown).
    static const QVector<Kind> &kinds();
    // The row of examKind (PredictedPaper, CircledPaper or SecretPaper); null for another kind.
    static const Kind *kindOf(ExamKind examKind);

    // The page of the papers that open as examKind, one of the table's.
    explicit PaperPage(ExamKind examKind, QWidget *parent = nullptr);
    ~PaperPage() override;

    void showPaperList();
    void loadPaperList(int category);
    // Loads the list of every paper (category 0) unless it is already loaded (the secret papers,
    // on the page's first showing).
    void initPaperList();

    // What the page shows (for its owner and tests).
    const Kind &kind() const { return m_kind; }
    int selectedTab() const { return m_tabs.selected(); }
    bool isListLoaded() const { return m_listLoaded; }
    // The product code or the list is being read (listLoadEnded follows).
    bool isListLoading() const;
    QList<PaperRowCell *> rows() const;
    YtRadioExamForm *choiceForm() const { return m_choiceForm; }
    ChoiceDialog *confirmDialog() const { return m_confirm; }
    MyMessageBox *refusalBox() const { return m_refusal; }
    ComputerExamForm *examWindow() const { return m_exam; }
    // The reports tab's page, made on its first showing (or here, when asked before).
    LearnReportWidget *reportPage();
    PushButton *tabButton(int id) const { return m_tabs.button(id); }
    int outerIndex() const;
    int innerIndex() const;

    static const char *configKey() { return "AppModel/IsChoose"; }

signals:
    // A read of the list ended: the rows shown, the title choice asked, or the failure told.
    void listLoadEnded();

public slots:
    void receiveReturn(ExamKind kind);
    void receiveCellState(int id, int cateid);
    void receiveRadioExam(int buttontype, int index, QString text);
    void receiveChooseOK();

private:
    // The tab buttons, made by the constructor.
    void initTabButtons();
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // A new row of the page's own kind, connected to receiveCellState.
    PaperRowCell *createRow();
    YtRadioExamForm *createChoiceForm();
    // Runs the opener of the page's kind on a window just opened.
    void startExam(ComputerExamForm *window, int paperId);
    void selectTab(int id);
    void clearRecords();
    void showPaperListOf(const QString &goods);
    void showPapers(const QVector<PaperEntry> &papers);

    Ui::PaperPageForm *ui;
    Kind m_kind;
    QString m_colour;
    QPointer<ComputerExamForm> m_exam;
    QVector<PaperEntry> m_records;
    QPointer<YtRadioExamForm> m_choiceForm;
    int m_category = 0;
    ChoiceDialog *m_confirm = nullptr;
    QPointer<MyMessageBox> m_refusal;
    bool m_listLoaded = false;
    PaperTabs m_tabs;
    LearnReportWidget *m_report = nullptr;
    BankRequest<QString> m_goods;
    BankRequest<QVector<PaperEntry>> m_list;
};
