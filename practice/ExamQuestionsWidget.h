#pragma once
// Page 1 of the question-bank module, the chapter list: the chapter tree on the left ("选择章节")
// and, for the chapter chosen there, its sections on the right ("学习进度"), each with its last
// answer time, total, two rings (answered and right) and the buttons "开始做题" and "清空记录".
// Start (or a double click) asks the module host to open practice; clear opens the clearing
// dialog. Sections opened or cleared since the page was last shown are re-read when it is
// shown again.

#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include "core/Kinds.h"
#include "core/Records.h"

class DelegateCellModel;
class QKeyEvent;
class QLabel;
class NavDelegate;
class NavModel;
class QuestionCellDelegate;

namespace Ui {
class ExamQuestionsWidget;
}

class ExamQuestionsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExamQuestionsWidget(QWidget *parent = nullptr);
    ~ExamQuestionsWidget() override;
    // What the user is told when a chapter's sections could not be read.
    static QString sectionsNotReadText(const BankError &error);

    // Every showing of the page: the first chooses the first chapter, later ones re-read the
    // sections used since.
    int initData();
    int getOpenedRow() const { return m_openedRow; }
    // Opens the section of the row for practice ("next section" of the host).
    void openRow(int row);

    NavModel *navModel() const { return m_navModel; }
    DelegateCellModel *sectionModel() const { return m_cellModel; }
    QuestionCellDelegate *cellDelegate() const { return m_cellDelegate; }
    QString chapterName() const { return m_chapterName; }
    // While the sections of the chosen chapter are read (the list fills in when they arrive).
    bool isLoading() const;

signals:
    // (the section's row, LastSection for the last row of the list, else ChapterList, chapter
    // name).
    void sendDataToSingleQuestionForm(const ChapterRow &section, SectionEntry entry, QString chapterName);

public slots:
    void receiveModelCollapse(const QModelIndex &index);
    void indexTreeWidget(int id, QString name);
    void receiveStartLearn(const QModelIndex &index);
    void on_listView_cell_doubleClicked(const QModelIndex &index);
    void receivedeleteData(const QModelIndex &index);
    void receiveUpdateClear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // Opens the first chapter of the tree (its second row), when there is one.
    void openFirstChapter();
    SectionEntry entryOf(int row) const;
    // The row of the chapter whose sections are shown becomes the tree's current row.
    void markShownChapter();
    // Keys on the chapter tree; true when taken.
    bool treeKey(QKeyEvent *key);
    void refreshRows();

    Ui::ExamQuestionsWidget *ui;
    bool m_initialised = false;
    bool m_openFirstWhenLoaded = false; // initData came before the tree
    int m_treeRow = -1;
    int m_shownChapterId = -1;
    int m_openedRow = 0;
    QString m_hoverColour;
    QString m_chapterName;
    int m_refreshRow = 0;
    DelegateCellModel *m_cellModel = nullptr;
    NavModel *m_navModel = nullptr;
    NavDelegate *m_navDelegate = nullptr;
    QuestionCellDelegate *m_cellDelegate = nullptr;
    QLabel *m_notRead = nullptr; // why the chapter's sections are not listed, in their place
    // Rows opened for practice or cleared since the last refresh.
    QSet<int> m_staleRows;
};
