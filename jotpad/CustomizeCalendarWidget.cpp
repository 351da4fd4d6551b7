/*
 * Shows one month at a time. Every change of month, whether from the arrow buttons, the year spin
 * box, the month menu or initCalendar, goes through loadMonth. loadMonth updates the controls at
 * once and has MonthCellBuilder build the cells on its own thread. receiveThreadOver takes the
 * cells and rebuilds the table model; if another month was asked for meanwhile, it starts that
 * month instead of announcing the one just built. Each table item carries a copy of its CellData,
 * which the delegate paints, and m_cells holds the same cells in row-major order. Arrow keys move
 * a framed day through the event filter, clicks emit the chosen cell, and note counts come back
 * asynchronously from NoteStore.
 */
#include "jotpad/CustomizeCalendarWidget.h"

#include <QKeyEvent>
#include "ui_CustomizeCalendarWidget.h"

#include "jotpad/CalendarTableViewItem.h"
#include "jotpad/MonthCellBuilder.h"
#include "jotpad/Logging.h"
#include "jotpad/JotpadState.h"
#include "jotpad/NoteStore.h"

#include <QAction>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>

namespace jotpad {

namespace {
// Navigation is kept within these years: requestMonth clamps to them, and updateNavigation
// disables the arrow button at each end.
const int kFirstYear = 1920;
const int kLastYear = 7999;
// One column per weekday, Monday first.
const int kColumns = 7;
}

CustomizeCalendarWidget::CustomizeCalendarWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::CustomizeCalendarWidget)
{
    ui->setupUi(this);
    // The form's sample words of a day ("猴", "阴历", …) are no day's: the day's words come with
    // its month's cells.
    ui->label_LunarShuXiang->clear();
    ui->label_MonthDay->clear();
    ui->label_Other->clear();
    m_startDate = QDate::currentDate();
    m_month = m_startDate.month();
    // The day of month kept across changes of month; only the constructor and setStartDate change
    // it.
    m_keptDay = m_startDate.day();
    m_delegate = new CalendarTableViewItem(this);
    // The filter takes the table's key presses before the view handles them.
    ui->tableView->installEventFilter(this);
    ui->tableView->setMouseTracking(true);

    // Opened in its turn on the store's thread; a store that cannot be used is told by the window.
    NoteStore::instance().open(QStringLiteral("./NoteBook.db"));
}

CustomizeCalendarWidget::~CustomizeCalendarWidget()
{
    // While m_closing is set, receiveThreadOver returns at once and touches nothing that is being
    // torn down.
    m_closing = true;
    delete m_builder; // stops and waits for a build, with the cells nobody took
    delete m_monthMenu;
    QAbstractItemModel *model = ui->tableView->model();
    // The view lets go of the model before JotpadState::clearModel gets it.
    ui->tableView->setModel(nullptr);
    JotpadState::clearModel(model);
    delete ui;
}

void CustomizeCalendarWidget::setStartDate(const QDate &date)
{
    // Ignored for an invalid date, and ignored once initCalendar has run.
    if (!date.isValid() || m_started)
        return;
    m_startDate = date;
    m_month = date.month();
    m_keptDay = date.day();
}

QTableView *CustomizeCalendarWidget::tableView() const
{
    return ui->tableView;
}

int CustomizeCalendarWidget::shownYear() const
{
    // The first cell whose dayType is -1 to 1 belongs to the month itself, so the leading days of
    // the previous month are skipped; gives 0 before any month is shown.
    for (const CellData &cell : m_cells)
        if (cell.dayType >= -1 && cell.dayType <= 1)
            return cell.date.year();
    return 0;
}

int CustomizeCalendarWidget::shownMonth() const
{
    for (const CellData &cell : m_cells)
        if (cell.dayType >= -1 && cell.dayType <= 1)
            return cell.date.month();
    return 0;
}

std::optional<CellData> CustomizeCalendarWidget::cellAt(const QModelIndex &index)
{
    const QVariant data = index.data(Qt::UserRole);
    // Indexes past the cells, and indexes with no model, hold no CellData.
    if (data.userType() != qMetaTypeId<CellData>())
        return std::nullopt;
    return data.value<CellData>();
}

void CustomizeCalendarWidget::initMonthMenu()
{
    // The names are set on every call, but the menu is built only once; until this runs,
    // m_monthNames is empty.
    m_monthNames = QStringList{"一月", "二月", "三月", "四月", "五月", "六月",
                               "七月", "八月", "九月", "十月", "十一月", "十二月"};
    if (m_monthMenu)
        return;
    m_monthMenu = new QMenu;
    m_monthMenu->setStyleSheet(
        QStringLiteral("QMenu{ background-color: rgba(%1);border-bottom:1px solid white;}"
                       "QMenu::item{font: 75 11pt \"微软雅黑\";border-bottom:1px solid #DBDBDB;"
                       "background-color: transparent;padding:5px 25px 5px 20px;margin:2px;}"
                       "QMenu::item:selected{background-color: rgba(%2);color:rgb(255,255,255);}")
            .arg(JotpadState::colorToString(JotpadState::instance()->lightColor),
                 JotpadState::colorToString(JotpadState::instance()->themeColor)));
    for (int i = 0; i < m_monthNames.size(); ++i) {
        QAction *action = m_monthMenu->addAction(m_monthNames.at(i));
        // Each action passes its index 0 to 11, and receiveTrigered adds 1 to it.
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] { receiveTrigered(i); });
    }
}

void CustomizeCalendarWidget::initCalendar()
{
    // Only the first call loads a month.
    if (m_started)
        return;
    m_started = true;
    loadMonth(1, m_startDate);
}

void CustomizeCalendarWidget::updateCurrentCellNoteCount()
{
    // A click on an item without a cell, or a click whose item is gone, leaves nothing to count.
    if (!m_lastClicked.isValid() || !cellAt(m_lastClicked))
        return;
    // A persistent copy lets the callback check later whether the index still belongs to the shown
    // model.
    const QPersistentModelIndex clicked = m_lastClicked;
    const QDate date = cellAt(clicked)->date;
    // Counted after what the note book asked to store; the cell takes the count if it is still
    // shown when the count comes (the month may have changed meanwhile).
    NoteStore::instance().countNotes(date.toString(QStringLiteral("yyyyMMdd")), this,
                                     [this, clicked, date](const NoteResult<int> &count) {
        auto *model = qobject_cast<QStandardItemModel *>(ui->tableView->model());
        const int i = clicked.row() * kColumns + clicked.column();
        // A new month replaces the model, so the count is dropped if the model changed, the
        // position is past the cells, or another date now sits there.
        if (!model || !clicked.isValid() || clicked.model() != model || i >= m_cells.size()
            || m_cells.at(i).date != date)
            return;
        CellData cell = m_cells.at(i);
        // A failed count is stored as -1, which the delegate paints as no badge.
        cell.noteCount = count.valueOr(-1);
        m_cells[i] = cell;
        // m_cells and the item each hold their own copy, so both are updated.
        model->setData(clicked, QVariant::fromValue(cell), Qt::UserRole); // the painted copy
        ui->tableView->update(clicked);
    });
}

void CustomizeCalendarWidget::receiveTrigered(int monthIndex)
{
    qCDebug(lcJotpad) << "CustomizeCalendarWidget::receiveTrigered";
    requestMonth(ui->spinBox->value(), monthIndex + 1);
}

void CustomizeCalendarWidget::on_pushButton_month_clicked()
{
    if (!m_monthMenu)
        initMonthMenu();
    m_monthMenu->popup(mapToGlobal(ui->pushButton_month->pos()));
}

void CustomizeCalendarWidget::on_pushButton_previousMonth_clicked()
{
    qCDebug(lcJotpad) << "CustomizeCalendarWidget::on_pushButton_previousMonth_clicked";
    int year = ui->spinBox->value();
    // January 1920 is the first month; going back from it does nothing.
    if (m_month == 1 && year <= kFirstYear)
        return;
    // January goes back to December of the year before.
    if (m_month == 1) {
        --year;
        requestMonth(year, 12);
    } else {
        requestMonth(year, m_month - 1);
    }
}

void CustomizeCalendarWidget::on_pushButton_nextMonth_clicked()
{
    qCDebug(lcJotpad) << "CustomizeCalendarWidget::on_pushButton_nextMonth_clicked";
    int year = ui->spinBox->value();
    // December 7999 is the last month; going forward from it does nothing.
    if (m_month == 12 && year >= kLastYear)
        return;
    if (m_month == 12) {
        ++year;
        requestMonth(year, 1);
    } else {
        requestMonth(year, m_month + 1);
    }
}

void CustomizeCalendarWidget::on_spinBox_valueChanged(int year)
{
    // showControls sets the spin box itself; without this guard, that change would request the
    // month a second time.
    if (m_settingControls)
        return;
    qCDebug(lcJotpad) << "CustomizeCalendarWidget::on_spinBox_valueChanged";
    requestMonth(year, m_month);
}

bool CustomizeCalendarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->tableView || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QAbstractItemModel *model = ui->tableView->model();
    // Keys with Ctrl, Alt or Shift are left to the view.
    if (!model || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    // Points are (column, row), as m_keyCell is.
    const auto hasCell = [model](const QPoint &at) {
        const QModelIndex index = model->index(at.y(), at.x());
        return index.isValid() && cellAt(index).has_value();
    };
    QPoint step;
    switch (key->key()) {
    case Qt::Key_Left:
        step = QPoint(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPoint(1, 0);
        break;
    case Qt::Key_Up:
        step = QPoint(0, -1);
        break;
    case Qt::Key_Down:
        step = QPoint(0, 1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Auto-repeat is ignored so that a held key opens the day only once; these keys are used
        // up even when no cell is framed.
        if (!key->isAutoRepeat() && hasCell(m_keyCell))
            on_tableView_clicked(model->index(m_keyCell.y(), m_keyCell.x()));
        return true;
    default:
        // Any other key goes on to the view.
        return false;
    }
    // Along the grid, Left and Right going on to the row before or after.
    const int columns = model->columnCount();
    QPoint at = m_keyCell;
    if (step.y() == 0) {
        // The position is flattened so the frame can wrap across rows. At (6,0), Right gives flat
        // 7, which is (0,1). At (0,0), Left gives -1, which maps to row -1; hasCell rejects that,
        // so the frame stays put.
        const int flat = at.y() * columns + at.x() + step.x();
        at = QPoint(flat >= 0 ? flat % columns : 0, flat >= 0 ? flat / columns : -1);
    } else {
        // Up and Down do not wrap: a row off the grid fails hasCell.
        at += step;
    }
    if (hasCell(at)) {
        const QModelIndex old = model->index(m_keyCell.y(), m_keyCell.x());
        m_keyCell = at;
        m_delegate->setKeyCell(at.y(), at.x());
        // The old cell is repainted so that its frame goes away.
        ui->tableView->update(old);
        const QModelIndex now = model->index(at.y(), at.x());
        // The view's current cell is the framed day (what follows the focus reads it).
        if (ui->tableView->selectionModel())
            ui->tableView->selectionModel()->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
        ui->tableView->update(now);
        // The labels follow the framed day, as they follow the hovered day.
        on_tableView_entered(now);
    }
    // Arrow keys are used up even when the frame cannot move.
    return true;
}

void CustomizeCalendarWidget::on_tableView_clicked(const QModelIndex &index)
{
    // The index is kept even without a cell; updateCurrentCellNoteCount then returns early.
    m_lastClicked = index;
    if (const std::optional<CellData> cell = cellAt(index))
        emit sendCheckedTableView(*cell);
    else
        qCDebug(lcJotpad) << "on_tableView_clicked cell NULL";
}

void CustomizeCalendarWidget::on_tableView_entered(const QModelIndex &index)
{
    if (const std::optional<CellData> cell = cellAt(index))
        showCellInfo(*cell);
}

// The kept day, clamped to the month's length (31 becomes 30 in April).
void CustomizeCalendarWidget::requestMonth(int year, int month)
{
    // Only the year is clamped; every caller passes a month from 1 to 12.
    year = qBound(kFirstYear, year, kLastYear);
    m_month = month;
    const QDate first(year, month, 1);
    // m_keptDay itself stays the same: from 31 January, February 2024 shows the 29th, and March
    // shows the 31st again.
    loadMonth(1, QDate(year, month, qMin(m_keptDay, first.daysInMonth())));
}

void CustomizeCalendarWidget::showControls(int year, int month)
{
    m_settingControls = true;
    ui->spinBox->setValue(year);
    // Cleared right after, so that later user edits of the year still reach
    // on_spinBox_valueChanged.
    m_settingControls = false;
    if (month >= 1 && month <= m_monthNames.size())
        ui->pushButton_month->setText(m_monthNames.at(month - 1));
    else
        ui->pushButton_month->setText(QStringLiteral("%1月").arg(month));
    updateNavigation();
}

void CustomizeCalendarWidget::updateNavigation()
{
    const int year = ui->spinBox->value();
    // At the first or last month of the range, the matching arrow button is disabled.
    ui->pushButton_previousMonth->setEnabled(!(year <= kFirstYear && m_month == 1));
    ui->pushButton_nextMonth->setEnabled(!(year >= kLastYear && m_month == 12));
}

void CustomizeCalendarWidget::loadMonth(int task, const QDate &date)
{
    if (!m_builder) {
        // The builder has no parent; the destructor deletes it.
        m_builder = new MonthCellBuilder;
        connect(m_builder, &MonthCellBuilder::sendThreadOver, this,
                &CustomizeCalendarWidget::receiveThreadOver);
    }
    m_month = date.month();
    // The controls show the month asked for even while an older build is still running.
    showControls(date.year(), date.month());
    // Only one build runs at a time. m_loading also covers the gap between the thread ending and
    // receiveThreadOver running. Each later request overwrites m_pending, so only the latest month
    // asked for is built.
    if (m_builder->isRunning() || m_loading) {
        // Shown when the running build ends, so that the table follows the controls.
        m_pending = date;
        return;
    }
    m_loading = true;
    m_builder->setTask(task, date);
    m_builder->start();
}

void CustomizeCalendarWidget::receiveThreadOver(int ret, QString debug)
{
    if (m_closing)
        return;
    // Waiting ensures the thread has finished before its cells are taken and before it is started
    // again.
    m_builder->wait();
    QVector<CellData> datalist = m_builder->takeCells();
    // On failure, the table and m_cells keep the previous month.
    if (ret != 0) {
        qCWarning(lcJotpad) << "CustomizeCalendarWidget::receiveThreadOver" << ret << debug;
    } else {
        m_cells = std::move(datalist);
        fillTableView(ui->tableView, m_cells, kColumns);
    }
    m_loading = false;
    // The month just built is already out of date, so sendMonthShown waits for the pending month's
    // build.
    if (m_pending.isValid()) {
        const QDate next = m_pending;
        m_pending = QDate();
        loadMonth(1, next);
        return;
    }
    if (ret == 0)
        emit sendMonthShown(shownYear(), shownMonth());
}

void CustomizeCalendarWidget::fillTableView(QTableView *view, const QVector<CellData> &cells, int columns)
{
    QAbstractItemModel *oldModel = view->model();
    // Each month gets a fresh model; the old one is cleared only after the view has switched to
    // the new one.
    auto *model = new QStandardItemModel;
    view->verticalHeader()->hide();
    // The grid takes Tab: arrows move the framed day, Space or Return open it as a click does.
    view->setFocusPolicy(Qt::StrongFocus);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    model->setColumnCount(columns);
    // Rows are rounded up: 42 cells make 6 rows.
    model->setRowCount((cells.size() + columns - 1) / columns);
    model->setHorizontalHeaderLabels({"周一", "周二", "周三", "周四", "周五", "周六", "周日"});
    view->setShowGrid(true);
    view->horizontalHeader()->setVisible(true);
    view->setMouseTracking(true);
    view->setItemDelegate(m_delegate);

    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *item = new QStandardItem;
            const int i = r * columns + c;
            if (i < cells.size())
                item->setData(QVariant::fromValue(cells.at(i)), Qt::UserRole);
            item->setFlags(Qt::NoItemFlags);
            model->setItem(r, c, item);
            // The labels start on the month's own day, the cell with dayType 0.
            if (i < cells.size() && cells.at(i).dayType == 0)
                showCellInfo(cells.at(i));
        }
    }
    view->setModel(model);
    JotpadState::clearModel(oldModel);
    // The keys start on the day the month is shown for.
    for (int i = 0; i < cells.size(); ++i) {
        if (cells.at(i).dayType == 0) {
            m_keyCell = QPoint(i % columns, i / columns);
            m_delegate->setKeyCell(m_keyCell.y(), m_keyCell.x());
            break;
        }
    }
}

// (The cell's lower text, otherText, was chosen by the builder in the same order.)
void CustomizeCalendarWidget::showCellInfo(const CellData &cell)
{
    ui->label_Other->clear();
    // A cell without lunar info clears every label.
    if (!cell.lunarInfo) {
        ui->label_LunarShuXiang->clear();
        ui->label_MonthDay->clear();
        return;
    }
    const LunarDayInfo &info = *cell.lunarInfo;
    ui->label_LunarShuXiang->setText(info.zodiac);
    ui->label_MonthDay->setText(info.lunarMonth + info.lunarDay);
    // Only one of these is shown: the lunar festival first, then the solar term, then the solar
    // festival.
    if (!info.festival.isEmpty())
        ui->label_Other->setText(info.festival);
    else if (!info.solarTerm.isEmpty())
        ui->label_Other->setText(QStringLiteral(" ") + info.solarTerm);
    else if (!cell.solarFestival.isEmpty())
        ui->label_Other->setText(QStringLiteral(" ") + cell.solarFestival);
}

} // namespace jotpad
