#include "bankhome/ExamOutlineWidget.h"
#include "ui_ExamOutlineWidget.h"

#include <QDebug>

#include "bankhome/Logging.h"
#include "core/Records.h"
#include "core/SqliteClass.h"

namespace {
// Top-level entries have three-character ids that begin with "00"; the entries below an entry
// are all longer ids that begin with its id.
const QString kTopLevelPattern = QStringLiteral("00_");
QString childPattern(const QString &id)
{
    return QStringLiteral("%1%_").arg(id);
}

// The item of a model index of the tree (top-level rows, then children row by row).
QTreeWidgetItem *itemOf(QTreeWidget *tree, const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    if (!index.parent().isValid())
        return tree->topLevelItem(index.row());
    QTreeWidgetItem *parent = itemOf(tree, index.parent());
    return parent ? parent->child(index.row()) : nullptr;
}

QTreeWidgetItem *newItem(const ExamOutlineData *entry)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, entry->title);
    item->setText(1, entry->id);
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
}

ExamOutlineWidget::~ExamOutlineWidget()
{
    delete ui;
}

void ExamOutlineWidget::setSkinColor(QString colour)
{
    ui->widget_view->setSkinColor(colour);
}

void ExamOutlineWidget::initData()
{
    ui->treeWidget->clear();
    ui->treeWidget->setColumnCount(1);

    SqliteClass *db = SqliteClass::getSqliteClass();
    QList<ExamOutlineData *> topLevel;
    if (db->getExamOutlineEntries(topLevel, kTopLevelPattern) == -1) {
        qCWarning(lcBankHome) << db->lastErrorText();
        qDeleteAll(topLevel);
        return;
    }
    for (const ExamOutlineData *entry : qAsConst(topLevel)) {
        QTreeWidgetItem *item = newItem(entry);
        ui->treeWidget->addTopLevelItem(item);
        addChildren(item, entry->id, true);
    }
    // The records only serve to build the tree.
    qDeleteAll(topLevel);
}

bool ExamOutlineWidget::addChildren(QTreeWidgetItem *item, const QString &parentId, bool nextLevel)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    QList<ExamOutlineData *> entries;
    if (db->getExamOutlineEntries(entries, childPattern(parentId)) == -1) {
        qCWarning(lcBankHome) << db->lastErrorText();
        qDeleteAll(entries);
        return false;
    }
    for (const ExamOutlineData *entry : qAsConst(entries)) {
        QTreeWidgetItem *child = newItem(entry);
        item->addChild(child);
        // A second-level entry gets entries of its own unless its third column says otherwise.
        if (nextLevel && entry->content.isEmpty())
            addChildren(child, entry->id, false);
    }
    qDeleteAll(entries);
    return true;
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
    QTreeWidgetItem *current = ui->treeWidget->currentItem();
    const QString id = (current ? current : clicked)->text(1);
    SqliteClass *db = SqliteClass::getSqliteClass();
    QString text;
    if (db->getExamOutlineContent(text, id) == -1) {
        qCWarning(lcBankHome) << db->lastErrorText();
        return;
    }
    ui->widget_view->setReportText(text);
}

void ExamOutlineWidget::on_pushButton_return_clicked()
{
    emit sendReturnId(0, -1);
}
