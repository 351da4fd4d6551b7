#pragma once
// The exam guide that a question bank may carry in its table examOutline: a tree of guide
// entries on the left (up to three levels, built from the entries' ids) and the text of the
// chosen entry in an embedded report view on the right. The return button asks the owner to
// close the page. The page only reads the bank, through the bank reader (core/BankReader.h): the
// tree and an entry's text arrive after the call; a read that fails is logged and changes
// nothing shown.

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include "core/BankReader.h"

namespace Ui {
class ExamOutlineWidget;
}

class ExamOutlineWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExamOutlineWidget(QWidget *parent = nullptr);
    ~ExamOutlineWidget() override;

    // Empties the tree and reads it again from the bank; expansion and selection start afresh
    // when it arrives.
    void initData();

signals:
    // The tree has been read and shown, or its read failed (logged; the tree stays empty).
    void outlineRead();
    // (0, -1): the return button was clicked.
    void sendReturnId(int type, int id);

private slots:
    void on_treeWidget_clicked(QModelIndex index);
    void on_pushButton_return_clicked();

private:
    void showOutline(const QVector<ExamOutlineEntry> &entries);

    Ui::ExamOutlineWidget *ui;
    BankRequest<QVector<ExamOutlineEntry>> m_outline;
    BankRequest<QString> m_text; // the text of the entry clicked last
};
