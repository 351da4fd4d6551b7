/*
 * Builds and runs the foldable tile grid. setItems lays the items out row by row as AddDataCell
 * widgets in the table, joins each tile's press to the parent's receiveCellPress slot by its
 * signature string, and joins its delete to receiveCellDelete, which only logs. Folding hides or
 * shows the label and the table and swaps the title-bar picture. It is reached from a left press
 * and release over the title bar, and from FoldBarParts, the one key-reachable part over that bar.
 */
#include "shell/NormalAppForm.h"
#include "ui_NormalAppForm.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>

#include <functional>
#include <utility>

#include "platform/PaintedParts.h"

#include "shell/AddDataCell.h"
#include "shell/AddNormalCell.h"
#include "shell/Logging.h"

namespace {
const QString kUnfold = QStringLiteral(":/MoveFuntions/images/MoveFuntions/Unfold_normal.png");
const QString kShrink = QStringLiteral(":/MoveFuntions/images/MoveFuntions/Shrink_normal.png");

// The title bar is drawn of labels and folds the grid on a click: one part for the keys, so Tab
// reaches it and Return or Space fold and unfold as the click does.
class FoldBarParts : public PaintedParts
{
public:
    // Offers the whole bar as a single part (part 0); its press runs the fold callback, and any
    // other part number gives an empty rectangle and text and does nothing.
    FoldBarParts(QWidget *bar, std::function<void()> fold)
        : PaintedParts(bar)
        , m_bar(bar)
        , m_fold(std::move(fold))
    {
    }

    int count() const override { return 1; }
    QRect rect(int part) const override { return part == 0 ? m_bar->rect() : QRect(); }
    QString text(int part) const override
    {
        // The title label is looked up by object name on each call, so the text follows whatever
        // title the last setItems set.
        const auto *title = m_bar->findChild<QLabel *>(QStringLiteral("label_appName"));
        return part == 0 && title ? title->text() : QString();
    }
    void press(int part) override
    {
        if (part == 0)
            m_fold();
    }

private:
    QWidget *m_bar;
    std::function<void()> m_fold;
};
} // namespace

NormalAppForm::NormalAppForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NormalAppForm)
{
    ui->setupUi(this);
    ui->tableWidget->setFocusPolicy(Qt::NoFocus);
    // The tiles take Tab one after another and on out of the grid: the table moves no current
    // cell of its own on Tab (round its empty cells and back to its first tile) and selects none.
    ui->tableWidget->setTabKeyNavigation(false);
    ui->tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    // The callback captures this, so a press on the bar part folds this form exactly as a mouse
    // click on the bar does.
    new FoldBarParts(ui->widget_Stretch, [this] { toggleFolded(); });
}

NormalAppForm::~NormalAppForm()
{
    // Deletes every cell widget that setItems placed, walking the table's current rows and
    // columns, before the form's ui is deleted.
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        for (int column = 0; column < ui->tableWidget->columnCount(); ++column)
            delete ui->tableWidget->cellWidget(row, column);
    }
    delete m_addCell;
    delete ui;
}

int NormalAppForm::setItems(const QString &title, const QString &icon, const QVector<AddDataItem> &items, int columns, Frame frame)
{
    // Each fill replaces the previous AddNormalCell with a new one.
    delete m_addCell;
    m_addCell = new AddNormalCell;
    ui->label_appName->setText(title);
    ui->label_icon->setPixmap(QPixmap(icon));
    ui->label_Stretch->setPixmap(QPixmap(kUnfold));

    // Clamps columns to at least 1, so the division and remainder below never divide by zero.
    columns = qMax(1, columns);
    const int count = items.size();
    // Example: 7 items in 3 columns give 7 / 3 + 1 = 3 rows and a remainder of 1.
    const int rows = count > 0 ? count / columns + 1 : 0;
    const int remainder = count % columns;
    ui->tableWidget->horizontalHeader()->hide();
    ui->tableWidget->verticalHeader()->hide();
    ui->tableWidget->setRowCount(rows);
    ui->tableWidget->setColumnCount(columns);

    // Presses go to the page that hosts the grid (it must have the slot).
    QObject *host = parent();
    // The parent is checked when setItems runs; if it lacks the slot, tiles are still made but
    // their presses go nowhere.
    const bool hostTakesPresses = host && host->metaObject()->indexOfSlot("receiveCellPress(int,int)") >= 0;
    for (int row = 0; row < rows; ++row) {
        ui->tableWidget->setRowHeight(row, 100);
        for (int column = 0; column < columns; ++column) {
            // Stops the last row at the remainder, so the index row * columns + column stays below
            // count: with 7 items in 3 columns, the last row holds only index 6.
            if (row == rows - 1 && column >= remainder)
                break;
            auto *cell = new AddDataCell;
            if (hostTakesPresses)
                connect(cell, SIGNAL(sendPressSignal(int,int)), host, SLOT(receiveCellPress(int,int)));
            connect(cell, &AddDataCell::sendDeleteSignal, this, &NormalAppForm::receiveCellDelete);
            cell->setItem(items.at(row * columns + column));
            ui->tableWidget->setCellWidget(row, column, cell);
            ui->tableWidget->setColumnWidth(column, 100);
        }
    }
    if (frame == Frame::Bare) {
        ui->widget_Stretch->hide();
        ui->tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return 0;
}

void NormalAppForm::receiveCellDelete(int, int id)
{
    qCDebug(lcShell) << "删除id:" << id;
}

void NormalAppForm::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the release check below.
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void NormalAppForm::mouseReleaseEvent(QMouseEvent *event)
{
    // The bar's size is measured from the form's own top-left corner, and the release must land
    // inside it after an armed press.
    if (m_pressed && QRect(QPoint(0, 0), ui->widget_Stretch->size()).contains(event->pos()))
        toggleFolded();
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void NormalAppForm::toggleFolded()
{
    // When folded, unfolding restores the label and table and shows the unfold picture; folding
    // shows the shrink picture.
    if (m_folded) {
        ui->label_label->show();
        ui->tableWidget->show();
        ui->label_Stretch->setPixmap(QPixmap(kUnfold));
    } else {
        ui->label_Stretch->setPixmap(QPixmap(kShrink));
        ui->label_label->hide();
        ui->tableWidget->hide();
    }
    m_folded = !m_folded;
}

bool NormalAppForm::eventFilter(QObject *watched, QEvent *event)
{
    // Passes every event on unchanged.
    return QObject::eventFilter(watched, event);
}
