#include "reports/LearnReportWidget.h"
#include "ui_LearnReportWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "reports/LearnReportCell.h"
#include "reports/ViewReport.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/DialogStyles.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

namespace {

const int kRowHeight = 28;
// Rows beyond the screen whose widgets are made ahead of a scroll; those further away than twice
// as many go again.
const int kRowsBeyondSight = 8;

// Between two characters: no line break there.
const QChar kWordJoiner(0x2060);

// The text with no line break inside it, as HTML: where the line is too short, a count goes to
// the next line whole, words and number.
QString unbroken(const QString &text)
{
    QString joined;
    for (const QChar c : text) {
        if (!joined.isEmpty())
            joined += kWordJoiner;
        joined += c;
    }
    return joined.toHtmlEscaped();
}

// One count of the score line: its words and its number (in red for a fault), one piece.
QString countText(const QString &words, const QString &number, bool red = false)
{
    const QString shown = unbroken(number);
    return unbroken(words) + kWordJoiner
        + (red ? QStringLiteral("<font color=\"#FF0000\">%1</font>").arg(shown) : shown);
}

// A box for text, where Delete is the box's own (in the report's read-only text it does nothing).
bool isTextBox(const QWidget *widget)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

QString titleText(const QString &text)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-size:14pt; font-weight:600;\">%1</span></p>"
                          "</body></html>")
        .arg(text);
}

} // namespace

LearnReportWidget::LearnReportWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LearnReportWidget)
{
    ui->setupUi(this);
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableWidget->horizontalHeader()->hide();
    // The records take the keys as well: Tab comes to the list, Up and Down choose a record,
    // Return or Space show it as a click does.
    ui->tableWidget->setFocusPolicy(Qt::StrongFocus);
    ui->tableWidget->installEventFilter(this);
    ui->tableWidget->verticalHeader()->hide();
    // Every row is as high: the list lays out a long history without asking its rows.
    ui->tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tableWidget->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ui->tableWidget->setColumnCount(1);
    // A scroll or a new size of the list brings rows into sight.
    connect(ui->tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInSight(); });
    ui->tableWidget->viewport()->installEventFilter(this);
    // The counts of the record shown take the room there is; they never widen the window, and
    // where one line is too short for them they go on in a second.
    ui->label_question->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui->label_question->setWordWrap(true);
    ui->splitter->setSizes({340, 570});
    Theme::follow(this, [this] { applySkin(); });
    QTimer::singleShot(0, this, [this] { reportView(); });
}

ViewReport *LearnReportWidget::reportView()
{
    if (!m_view) {
        m_view = new ViewReport(ui->widget_4);
        m_view->setObjectName(QStringLiteral("widget_view"));
        m_view->setStyleSheet(QStringLiteral("border:0px;"));
        m_view->hideTitleBar();
        ui->verticalLayout_right->addWidget(m_view);
    }
    return m_view;
}

void LearnReportWidget::showEvent(QShowEvent *event)
{
    reportView();
    // Every row's 🗑 names Delete: the key asks as the 🗑 does wherever the page's window has the
    // keys (the module's bar keeps them as the page opens), not only in the list. Its window sees
    // the key once no control on the way took it, whether or not it is the active window (without
    // a window manager none may be).
    if (window() != m_keysWindow) {
        if (m_keysWindow)
            m_keysWindow->removeEventFilter(this);
        m_keysWindow = window();
        m_keysWindow->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

LearnReportWidget::~LearnReportWidget()
{
    // The list goes after this page's own parts: it asks for no rows meanwhile.
    disconnect(ui->tableWidget->verticalScrollBar(), nullptr, this, nullptr);
    ui->tableWidget->viewport()->removeEventFilter(this);
    if (m_keysWindow)
        m_keysWindow->removeEventFilter(this);
    delete m_dialog;
    clearRecords();
    delete ui;
}

void LearnReportWidget::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColor = colour;
    ui->tableWidget->setStyleSheet(DialogStyles::tableWidgetStyle(colour));
}

// The padding keeps the caption clear of the key rule's frame, drawn along the button's edge
// inside it.
void LearnReportWidget::setSelected(QPushButton *button, bool selected)
{
    if (selected)
        button->setStyleSheet(QStringLiteral("QPushButton{border-radius:5px;padding:0px 5px;font: 75 11pt \"微软雅黑\";"
                                             "color: rgb(255, 255, 255);background-color: rgba(%1);border:1px solid  rgba(%1);}")
                                  .arg(m_skinColor));
    else
        button->setStyleSheet(QStringLiteral("QPushButton{border-radius:5px;padding:0px 5px;font: 75 11pt \"微软雅黑\";"
                                             "border:1px solid  rgb(120, 120, 120);color: rgb(120, 120, 120);}"));
}

// The exam kinds (core/Kinds.h), whose learning records store them as their module code.
// Kind                     hidden buttons                   return button       then
// ComputerExam, SimulatedRoom  predictedPaper, secretPaper, videoreport        -                   as a click on talk
// PredictedPaper           secretPaper, talk, noni, videoreport  predictedPaper "返回押题首页"  predictedPaper selected, its history
// CircledPaper             as PredictedPaper                predictedPaper "返回圈题首页"  predictedPaper selected, its history
// SecretPaper              predictedPaper, talk, noni, videoreport    secretPaper              secretPaper selected, its history
// VideoComputerExam            predictedPaper, talk, noni, secretPaper         videoreport         videoreport selected, its history
// Buttons are never shown again.
void LearnReportWidget::setType(ExamKind code)
{
    m_type = code;
    switch (code) {
    case ExamKind::ComputerExam:
    case ExamKind::SimulatedRoom:
        ui->pushButton_predictedPaper->hide();
        ui->pushButton_secretPaper->hide();
        ui->pushButton_videoreport->hide();
        on_pushButton_computerExam_clicked();
        break;
    case ExamKind::PredictedPaper:
    case ExamKind::CircledPaper:
        ui->pushButton_secretPaper->hide();
        ui->pushButton_computerExam->hide();
        ui->pushButton_noni->hide();
        ui->pushButton_videoreport->hide();
        ui->pushButton_predictedPaper->setText(code == ExamKind::PredictedPaper ? QStringLiteral("返回押题首页") : QStringLiteral("返回圈题首页"));
        setSelected(ui->pushButton_predictedPaper, true);
        loadHistory(code);
        break;
    case ExamKind::SecretPaper:
        ui->pushButton_predictedPaper->hide();
        ui->pushButton_computerExam->hide();
        ui->pushButton_noni->hide();
        ui->pushButton_videoreport->hide();
        setSelected(ui->pushButton_secretPaper, true);
        loadHistory(code);
        break;
    case ExamKind::VideoComputerExam:
        ui->pushButton_predictedPaper->hide();
        ui->pushButton_computerExam->hide();
        ui->pushButton_noni->hide();
        ui->pushButton_secretPaper->hide();
        setSelected(ui->pushButton_videoreport, true);
        loadHistory(code);
        break;
    case ExamKind::TestSite:
        break;
    }
}

void LearnReportWidget::on_pushButton_computerExam_clicked()
{
    setSelected(ui->pushButton_noni, false);
    setSelected(ui->pushButton_computerExam, true);
    loadHistory(ExamKind::ComputerExam);
}

void LearnReportWidget::on_pushButton_noni_clicked()
{
    setSelected(ui->pushButton_noni, true);
    setSelected(ui->pushButton_computerExam, false);
    loadHistory(ExamKind::SimulatedRoom);
}

void LearnReportWidget::on_pushButton_predictedPaper_clicked()
{
    emit sendReturn(m_currentCode);
}

void LearnReportWidget::on_pushButton_secretPaper_clicked()
{
    emit sendReturn(m_currentCode);
}

void LearnReportWidget::on_pushButton_videoreport_clicked()
{
    emit sendReturn(m_currentCode);
}

void LearnReportWidget::clearRecords()
{
    m_records.clear();
}

void LearnReportWidget::loadHistory(ExamKind code)
{
    m_currentCode = code;
    // The list empties at once; the kind's records are listed when they arrive. A record of the
    // list before still being read is not shown any more, nor is the one shown: its title,
    // counts and report belong to another list.
    m_report.drop();
    clearShownRecord();
    clearRecords();
    showRecords();
    m_history = BankReader::instance().learningRecords(code);
    m_history
        .then(this,
              [this](QVector<LearningRecord> records) {
                  m_records = std::move(records);
                  showRecords();
              })
        .orElse(this, [this](const BankError &error) {
            FailureWords::tell(this, FailureWords::Step::ReadLearningRecords, error);
        });
}

void LearnReportWidget::showRecords()
{
    QTableWidget *table = ui->tableWidget;
    // The rows of the list before go, and their widgets with them.
    for (LearnReportCell *cell : qAsConst(m_cells))
        cell->deleteLater();
    m_cells.clear();
    table->setRowCount(0);
    table->setColumnCount(1);
    table->setRowCount(m_records.size());
    makeRowsInSight();
}

void LearnReportWidget::makeRowsInSight()
{
    QTableWidget *table = ui->tableWidget;
    if (m_records.isEmpty() || m_removingRow)
        return;
    const int first = qMax(0, table->rowAt(0));
    int last = table->rowAt(qMax(0, table->viewport()->height() - 1));
    if (last < 0)
        last = m_records.size() - 1;
    // Far out of sight: the widget goes (the row stays, with its record).
    const QWidget *focus = QApplication::focusWidget();
    for (int i = m_cells.size() - 1; i >= 0; --i) {
        LearnReportCell *cell = m_cells.at(i);
        const int row = cell->row();
        if ((row >= first - 2 * kRowsBeyondSight && row <= last + 2 * kRowsBeyondSight) || (focus && cell->isAncestorOf(focus)))
            continue;
        m_cells.removeAt(i);
        table->removeCellWidget(row, 0);
        cell->hide();
        cell->deleteLater();
    }
    const int end = qMin(m_records.size() - 1, last + kRowsBeyondSight);
    for (int row = qMax(0, first - kRowsBeyondSight); row <= end; ++row) {
        if (!table->cellWidget(row, 0))
            makeRow(row);
    }
}

LearnReportCell *LearnReportWidget::makeRow(int row)
{
    auto *cell = new LearnReportCell;
    connect(cell, &LearnReportCell::sendCellState, this, &LearnReportWidget::receiveCellState);
    cell->setData(m_records.at(row));
    cell->setRow(row);
    ui->tableWidget->setCellWidget(row, 0, cell);
    m_cells.append(cell);
    return cell;
}

void LearnReportWidget::on_tableWidget_clicked(QModelIndex index)
{
    receiveCellState(0, QString(), index.row());
}

bool LearnReportWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tableWidget->viewport() && event->type() == QEvent::Resize)
        makeRowsInSight();
    if (watched == m_keysWindow && event->type() == QEvent::KeyPress && isVisible()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & ~Qt::KeypadModifier) && !key->isAutoRepeat()
            && askToDeleteWhereTheKeysAre(m_keysWindow->focusWidget()))
            return true;
    }
    if (watched == ui->tableWidget) {
        QTableWidget *table = ui->tableWidget;
        if (event->type() == QEvent::FocusIn && table->currentRow() < 0 && table->rowCount() > 0)
            table->setCurrentCell(0, 0);
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const int code = key->key();
            if ((code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space)
                && !(key->modifiers() & ~Qt::KeypadModifier)) {
                if (!key->isAutoRepeat() && table->currentRow() >= 0)
                    receiveCellState(0, QString(), table->currentRow());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool LearnReportWidget::askToDeleteWhereTheKeysAre(QWidget *focus)
{
    if (isTextBox(focus))
        return false;
    QTableWidget *table = ui->tableWidget;
    // The 🗑 that has the keys: its own row's record, whichever record the list has chosen.
    int row = -1;
    for (QWidget *w = focus; w && w != table && row < 0; w = w->parentWidget()) {
        auto *cell = qobject_cast<LearnReportCell *>(w);
        if (cell && m_cells.contains(cell))
            row = cell->row();
    }
    // Else the record the list has chosen (whether its row's widget is made or not); with none
    // chosen, the first, as Tab into the list chooses it: chosen in the list, so the user sees
    // the record the question is about.
    if (row < 0) {
        row = table->currentRow();
        if (row < 0 && !m_records.isEmpty()) {
            table->setCurrentCell(0, 0);
            row = 0;
        }
    }
    if (row < 0 || row >= m_records.size())
        return false;
    receiveCellState(1, m_records.at(row).key, row);
    return true;
}

void LearnReportWidget::receiveCellState(int state, QString key, int row)
{
    if (row < 0 || row >= m_records.size())
        return;
    const LearningRecord &listed = m_records.at(row);
    if (state == 0) {
        // The record clicked last is shown: one still being read for another click is dropped.
        m_shownKey = listed.key;
        m_report = BankReader::instance().learningReport(listed.key);
        m_report.then(this, [this, date = LearnReportCell::dateTextOf(listed)](const LearningReport &record) { showRecord(date, record); })
            .orElse(this, [this](const BankError &error) {
                clearShownRecord(); // the record shown before is not the one asked for
                FailureWords::tell(this, FailureWords::Step::ReadLearningRecord, error);
            });
    } else if (state == 1) {
        if (!m_dialog) {
            m_dialog = new ChoiceDialog(nullptr);
            // It names a loss: a Return given on the way keeps the record.
            m_dialog->setOpensOnCancel(true);
            connect(m_dialog, &ChoiceDialog::sendOk, this, &LearnReportWidget::receiveOK);
        }
        m_dialog->setButtonColor(m_skinColor);
        m_dialog->setMessage(QStringLiteral("您确定要删除该学习记录吗？"));
        m_pendingRow = row;
        m_pendingKey = key.isEmpty() ? listed.key : key;
        m_dialog->show();
    }
}

std::optional<QString> LearnReportWidget::scoreLine(const QString &counts)
{
    // The counts are not "total/right/not done[/typed]": no record is shown as if it were one.
    if (!counts.contains(QLatin1Char('/')))
        return std::nullopt;
    // Total, right, not done and typed (主观题) as stored; wrong = total - right - not done -
    // typed. A part the record lacks counts as 0: a record saved before the typed answers were
    // kept apart reads as it always did.
    const QStringList parts = counts.split(QLatin1Char('/'));
    // Every part there is a count: a part that is no number, a negative one, or counts that
    // leave fewer than none wrong are damaged, not a record with "错误：-2".
    for (const QString &part : parts) {
        bool number = false;
        if (part.toInt(&number) < 0 || !number)
            return std::nullopt;
    }
    const QString total = parts.value(0);
    const QString right = parts.value(1);
    const QString notDone = parts.value(2);
    const int typed = parts.value(3).toInt();
    const int wrong = total.toInt() - right.toInt() - notDone.toInt() - typed;
    if (wrong < 0)
        return std::nullopt;
    QString line = countText(QStringLiteral("总题："), total) + QStringLiteral("  ") + countText(QStringLiteral("正确："), right)
        + QStringLiteral("  ") + countText(QStringLiteral("错误："), QString::number(wrong), true) + QLatin1Char(' ')
        + countText(QStringLiteral("未做："), notDone, true);
    // As the hand-in told them: only when there were any.
    if (typed > 0)
        line += QStringLiteral("  ") + countText(QStringLiteral("主观题："), QString::number(typed));
    return line;
}

void LearnReportWidget::showRecord(const QString &dateText, const LearningReport &record)
{
    const std::optional<QString> line = scoreLine(record.counts);
    if (!line) {
        // The page shows no record as if it were one, and says why.
        clearShownRecord();
        UserNotice::show({QStringLiteral("该学习记录已损坏，无法显示。"), nullptr, m_skinColor});
        return;
    }
    ui->label_title->setText(titleText(dateText));
    ui->label_question->setText(*line);
    reportView()->readSharedColours();
    reportView()->setReportText(record.report);
}

void LearnReportWidget::receiveOK()
{
    const int row = m_pendingRow;
    if (row < 0 || row >= m_records.size())
        return;
    const QString key = m_pendingKey;
    m_pendingRow = -1;
    m_pendingKey.clear();
    BankRequest<Written> request = BankWriter::instance().deleteLearningRecord(key);
    request.then(this, [this, key](const Written &) { removeRecord(key); })
        .orElse(this, [this](const BankError &error) {
            // The record is still there: its row stays, and the user is told why.
            FailureWords::tell(this, FailureWords::Step::DeleteLearningRecord, error);
        });
    m_deletes.add(std::move(request));
}

void LearnReportWidget::removeRecord(const QString &key)
{
    // Found again by its key: the list may have changed while the record was deleted.
    int row = -1;
    for (int i = 0; i < m_records.size() && row < 0; ++i) {
        if (m_records.at(i).key == key)
            row = i;
    }
    if (row < 0)
        return;
    // The record deleted is shown no more (nor shown once read), whichever row the list has
    // chosen meanwhile; another record shown stays.
    if (key == m_shownKey) {
        m_report.drop();
        clearShownRecord();
    }
    // The row's widget goes with it; the rows below move up a number.
    for (int i = m_cells.size() - 1; i >= 0; --i) {
        LearnReportCell *cell = m_cells.at(i);
        if (cell->row() == row) {
            m_cells.removeAt(i);
            cell->deleteLater();
        } else if (cell->row() > row) {
            cell->setRow(cell->row() - 1);
        }
    }
    m_records.removeAt(row);
    m_removingRow = true; // the list's rows and the records differ by that row until it is gone
    ui->tableWidget->removeRow(row);
    m_removingRow = false;
    makeRowsInSight();
}

void LearnReportWidget::clearShownRecord()
{
    m_shownKey.clear();
    reportView()->setReportText(QString());
    ui->label_title->setText(titleText(QStringLiteral("记录内容")));
    ui->label_question->clear();
}
