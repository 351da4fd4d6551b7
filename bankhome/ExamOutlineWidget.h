#pragma once
// The exam guide that a question bank may carry in its table examOutline: a tree of guide
// entries on the left (up to three levels, built from the entries' ids) and the text of the
// chosen entry in an embedded report view on the right. The return button asks the owner to
// close the page. The page only reads the bank.

#include <QModelIndex>
#include <QString>
#include <QWidget>

class QTreeWidgetItem;

namespace Ui {
class ExamOutlineWidget;
}

class ExamOutlineWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExamOutlineWidget(QWidget *parent = nullptr);
    ~ExamOutlineWidget() override;

    void setSkinColor(QString colour);
    // Rebuilds the tree from the bank; expansion and selection start afresh.
    void initData();

signals:
    // (0, -1): the return button was clicked.
    void sendReturnId(int type, int id);

private slots:
    void on_treeWidget_clicked(QModelIndex index);
    void on_pushButton_return_clicked();

private:
    // Adds the entries whose ids match "<parentId>%_" below the item; false when the read
    // failed (logged).
    bool addChildren(QTreeWidgetItem *item, const QString &parentId, bool nextLevel);

    Ui::ExamOutlineWidget *ui;
};
