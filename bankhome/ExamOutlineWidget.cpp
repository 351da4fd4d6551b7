/*
 * Reads the bank's exam guide into a tree and shows the chosen entry's text in the embedded report
 * view. initData clears the tree and asks the bank reader for the entries. When they arrive,
 * showOutline builds the items in the order given and emits outlineRead, which a failed read emits
 * as well. A click on a top-level row only expands or collapses it. A click on a deeper row reads
 * that entry's text by the id kept in the item's column 1.
 */
#include "bankhome/ExamOutlineWidget.h"
#include "ui_ExamOutlineWidget.h"

#include <QDebug>

#include "bankhome/Logging.h"

namespace {
// The item of a model index of the tree (top-level rows, then children row by row).
QTreeWidgetItem *itemOf(QTreeWidget *tree, const QModelIndex &index)
{
    // An invalid index, or an ancestor row with no item, gives null, which the click handler
    // ignores.
    if (!index.isValid())
        return nullptr;
    if (!index.parent().isValid())
        return tree->topLevelItem(index.row());
    // Recursion walks up to the top level first, so a third-level index resolves through its
    // parent and grandparent.
    QTreeWidgetItem *parent = itemOf(tree, index.parent());
    return parent ? parent->child(index.row()) : nullptr;
}

QTreeWidgetItem *newItem(const ExamOutlineEntry &entry)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, entry.title);
    item->setText(1, entry.id);
    return item;
}
} // namespace

ExamOutlineWidget::ExamOutlineWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ExamOutlineWidget)
{
    ui->setupUi(this);
    // The indentation beside a chosen entry takes the entry's colour, not the desktop's.
    QPalette palette = ui->treeWidget->palette();
    palette.setColor(QPalette::Highlight, QColor(215, 222, 214));
    palette.setColor(QPalette::HighlightedText, QColor(34, 34, 34));
    ui->treeWidget->setPalette(palette);
    ui->widget_view->hideTitleBar();
    ui->widget_view->readSharedColours();
}

ExamOutlineWidget::~ExamOutlineWidget()
{
    delete ui;
}

void ExamOutlineWidget::initData()
{
    ui->treeWidget->clear();
    // Only the title column is shown; the id set in column 1 by newItem stays in the item for the
    // click handler.
    ui->treeWidget->setColumnCount(1);

    m_outline = BankReader::instance().examOutline();
    m_outline.then(this, [this](const QVector<ExamOutlineEntry> &entries) { showOutline(entries); })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcBankHome) << error.text;
            emit outlineRead();
        });
}

void ExamOutlineWidget::showOutline(const QVector<ExamOutlineEntry> &entries)
{
    // Top-level entries come before the entries below them.
    QVector<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const ExamOutlineEntry &entry : entries) {
        QTreeWidgetItem *item = newItem(entry);
        // A parent must appear earlier in entries, because items.at looks it up among the items
        // already made.
        if (entry.parent < 0)
            ui->treeWidget->addTopLevelItem(item);
        else
            items.at(entry.parent)->addChild(item);
        // Every item is appended, top-level or not, so an item's position in items equals its
        // entry's position in entries.
        items.append(item);
    }
    emit outlineRead();
}

void ExamOutlineWidget::on_treeWidget_clicked(QModelIndex index)
{
    QTreeWidgetItem *clicked = itemOf(ui->treeWidget, index);
    if (!clicked)
        return;
    if (!clicked->parent()) {
        clicked->setExpanded(!clicked->isExpanded());
        return;
    }
    // The id comes from the current item when there is one, else from the clicked one.
    QTreeWidgetItem *current = ui->treeWidget->currentItem();
    const QString id = (current ? current : clicked)->text(1);
    // The entry clicked last wins: a text still being read for another one is dropped.
    m_text = BankReader::instance().examOutlineText(id);
    m_text.then(this, [this](const QString &text) { ui->widget_view->setReportText(text); })
        .orElse(this, [](const BankError &error) { qCWarning(lcBankHome) << error.text; });
}

void ExamOutlineWidget::on_pushButton_return_clicked()
{
    emit sendReturnId(0, -1);
}
