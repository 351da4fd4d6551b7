#pragma once
// ReadTestSitesUi: the test-site page (考点阅读). Its tree shows the bank's knowledge tree four levels
// deep; a knowledge point can be read in the reading window, and a tag of the point chosen from
// the tag menu opens its questions in the exam window as ExamKind::TestSite.
// The tree is read on a thread of its own (the whole tree and all tags in two queries) and its
// rows are made on the GUI thread in short slices, so the page answers while a large tree loads.

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include "core/BankReader.h"
#include "papers/PaperTabs.h"

#include "exam/ComputerExamForm.h"
#include "papers/TreeWidgetComboBoxCell.h"
#include "widgets/MyMessageBox.h"

class LearnReportWidget;
class PushButton;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ViewReport;

namespace Ui {
class ReadTestSitesUi;
}

class ReadTestSitesUi : public QWidget
{
    Q_OBJECT
public:
    explicit ReadTestSitesUi(QWidget *parent = nullptr);
    ~ReadTestSitesUi() override;

    // What the page shows (for its owner and tests).
    QTreeWidget *tree() const;
    TreeWidgetComboBoxCell *delegate() const { return m_delegate; }
    QMenu *tagMenu() const { return m_menu; }
    ViewReport *readingWindow() const { return m_reading; }
    MyMessageBox *refusalBox() const { return m_refusal; }
    ComputerExamForm *examWindow() const { return m_exam; }
    PushButton *tabButton(int id) const { return m_tabs.button(id); }
    int selectedTab() const { return m_tabs.selected(); }
    bool isTreeLoaded() const { return m_treeLoaded; }
    // From the first entry into the tree tab until every row of the tree is made.
    bool isTreeLoading() const;

signals:
    // Every row of the tree is made (or the read failed and the tree says so).
    void treeShown();

public slots:
    void receiveReturn(ExamKind kind);
    void on_treeWidget_clicked(QModelIndex index);
    void slotCheckedButton(TreeWidgetComboBoxCell::Button button, QModelIndex index, QPoint m_mousePoint);
    // A tag of the tag menu was chosen for the current knowledge point: its practice opens.
    void receiveTwoMenuAction(const QString &tagName, int tagId);
    void slotReadTestSitesCell(int type, int tid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tab buttons, made by the constructor.
    void initTabButtons();
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void selectTab(int id);
    void showTestSitesTree();
    void initTreeWidget(QTreeWidget *tree);
    void loadTestSitesTree(QTreeWidget *tree);
    void showReading(const QString &text);
    void treeRead();
    // The tree could not be read: words says why, in the tree's place.
    void treeFailed(const QString &words);
    void buildSlice();
    void finishTree();
    static void deleteRowsInSlices(const QList<QTreeWidgetItem *> &rows);
    QString menuStyle() const;

    Ui::ReadTestSitesUi *ui;
    QString m_colour;
    QPointer<ComputerExamForm> m_exam;
    QPointer<MyMessageBox> m_refusal;
    PaperTabs m_tabs;
    ViewReport *m_reading = nullptr;
    QMenu *m_menu = nullptr;
    bool m_treeLoaded = false;
    TreeWidgetComboBoxCell *m_delegate = nullptr;

    // Loading: the reader's request, then the rows made slice by slice.
    BankRequest<QVector<KnowledgeTreeRow>> m_treeRead;
    QVector<KnowledgeTreeRow> m_rows;
    bool m_building = false;
    int m_next = 0;
    QTreeWidgetItem *m_levels[4] = {};
    QTreeWidgetItem *m_pendingRoot = nullptr; // built while detached, added when complete
    QTreeWidgetItem *m_progress = nullptr;
    QTimer *m_slicer = nullptr;
};
