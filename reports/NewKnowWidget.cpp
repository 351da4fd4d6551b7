#include "reports/NewKnowWidget.h"
#include "ui_NewKnowWidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <utility>

#include "cells/ScrollAreaCellForm.h"
#include "cells/RecordList.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "reports/DrawCurveForm.h"
#include "widgets/DialogStyles.h"
#include "widgets/Theme.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

namespace {
enum Period { Today = 0, Week = 1, Month = 2, All = 3 };

const QColor kTotalColour(107, 107, 107, 255);
const QColor kRightColour(119, 183, 51, 255);
const QColor kWrongColour(255, 0, 0, 255);
const QString kPlainColour = QStringLiteral("131,131,131,255"); // the buttons before a skin colour

// Position of a period's button in the segmented row (1 left end ... 4 right end).
int positionOf(int code)
{
    switch (code) {
    case All:
        return 1;
    case Today:
        return 2;
    case Week:
        return 3;
    case Month:
        return 4;
    default:
        return 0;
    }
}

void styleLegend(QPushButton *button, const QColor &colour)
{
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
    const QString rgba =
        QStringLiteral("%1,%2,%3,%4").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
    button->setStyleSheet(QStringLiteral("border:0px;font: 75 12pt \"微软雅黑\";color:rgba(%1);").arg(rgba));
}
} // namespace

NewKnowWidget::NewKnowWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NewKnowWidget)
{
    ui->setupUi(this);

    QTableView *table = ui->tableWidget;
    // The rows (made only when shown, so tens of thousands are listed and dropped without a
    // stall), the viewer and the loading.
    m_list = new RecordList(ListKind::Done, table, ui->widget_cell, this);
    m_list->setRowPrefix(QStringLiteral("  "));
    m_list->setRowToolTips(true);
    connect(m_list, &RecordList::recordLoaded, this, &NewKnowWidget::classifyQuestion);
    connect(m_list, &RecordList::loadFinished, this, &NewKnowWidget::finishLoad);
    connect(m_list, &RecordList::loadFailed, this, &NewKnowWidget::loadFailed);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();

    styleLegend(ui->pushButton_doneLegend, kTotalColour);
    styleLegend(ui->pushButton_rightLegend, kRightColour);
    styleLegend(ui->pushButton_wrongLegend, kWrongColour);
    ui->widget_curve->setColors(kTotalColour, kRightColour, kWrongColour);
    for (int code : {All, Today, Week, Month})
        periodButton(code)->setStyleSheet(periodButtonStyle(false, positionOf(code), kPlainColour));

    // Said in place of the viewer when the chosen period has no answers.
    m_noAnswers = new QLabel(DrawCurveForm::noAnswersText(), ui->tab);
    m_noAnswers->setAlignment(Qt::AlignCenter);
    m_noAnswers->setStyleSheet(QStringLiteral("font: 12pt \"微软雅黑\";color: rgb(122, 122, 122);"));
    ui->verticalLayout_curve->addWidget(m_noAnswers);
    m_noAnswers->hide();
    // The curve tab (its chart and the counts beside it) is brought up to date when it is shown.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this] {
        if (ui->tabWidget->currentWidget() == ui->tab_2)
            updateCurve();
    });
    Theme::follow(this, [this] { applySkin(); });
}

NewKnowWidget::~NewKnowWidget()
{
    delete m_list; // abandons a running load and waits for its thread
    m_list = nullptr;
    delete ui;
}

bool NewKnowWidget::isLoading() const
{
    return m_list->isLoading();
}

int NewKnowWidget::loadedCount() const
{
    return m_list->records().size();
}

int NewKnowWidget::shownCount() const
{
    return m_list->shownCount();
}

QTableView *NewKnowWidget::table() const
{
    return ui->tableWidget;
}

ScrollAreaCellForm *NewKnowWidget::viewer() const
{
    return ui->widget_cell;
}

DrawCurveForm *NewKnowWidget::curve()
{
    updateCurve();
    return ui->widget_curve;
}

QPushButton *NewKnowWidget::periodButton(int code) const
{
    switch (code) {
    case Today:
        return ui->pushButton_day;
    case Week:
        return ui->pushButton_week;
    case Month:
        return ui->pushButton_month;
    case All:
        return ui->pushButton_all;
    default:
        return nullptr;
    }
}

QPushButton *NewKnowWidget::legendButton(int series)
{
    updateCurve();
    switch (series) {
    case 0:
        return ui->pushButton_doneLegend;
    case 1:
        return ui->pushButton_rightLegend;
    case 2:
        return ui->pushButton_wrongLegend;
    default:
        return nullptr;
    }
}

void NewKnowWidget::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    ui->tableWidget->setStyleSheet(DialogStyles::tableViewStyle(colour));
    ui->widget_cell->setConfigStyle(CellMode::Practice);
    ui->tabWidget->setStyleSheet(DialogStyles::tabBarStyle(colour));
}

void NewKnowWidget::dropLoaded()
{
    m_loadEnded = false;
    m_curveStale = false;
    m_noAnswers->hide();
    m_todayList.clear();
    m_weekList.clear();
    m_monthList.clear();
}

void NewKnowWidget::clearData()
{
    dropLoaded();
    m_list->clear();
}

void NewKnowWidget::initData()
{
    dropLoaded();
    // The periods of one load count from one day: the date is asked for once, not per record.
    m_loadDay = QDate::currentDate();
    m_list->load();
}

bool NewKnowWidget::daysSinceAnswer(const QDateTime &time, int *days) const
{
    if (!time.isValid() || !time.date().isValid())
        return false;
    const QDate today = m_today.isValid() ? m_today : m_loadDay.isValid() ? m_loadDay : QDate::currentDate();
    if (days)
        *days = int(time.date().daysTo(today));
    return true;
}

void NewKnowWidget::classifyQuestion(int position)
{
    const QuestionRecords &records = m_list->records();
    if (position < 0 || position >= records.size() || records.at(position).questions.isEmpty())
        return; // listed only under "all"
    int d = 0;
    if (!daysSinceAnswer(records.at(position).questions.at(0).userTime, &d))
        return; // listed only under "all"
    if (d == 0)
        m_todayList << position;
    if (d <= 7)
        m_weekList << position;
    if (d <= 30)
        m_monthList << position;
}

QString NewKnowWidget::readInPartText(QWidget *page, const BankError &error)
{
    return FailureWords::partForBox(page, FailureWords::Step::ReadRecords, error, QStringLiteral("做题记录没有全部读出"),
                                    QStringLiteral("列出的只是已读出的题目。"));
}

void NewKnowWidget::loadFailed(const BankError &error)
{
    // Nothing read: the failure with its cause (nothing is listed as if it were read in part).
    // Read in part: what is listed. A damaged bank is offered the repair instead (once).
    const QString words = m_list->records().isEmpty() ? FailureWords::forBox(this, FailureWords::Step::ReadRecords, error)
                                                      : readInPartText(this, error);
    if (!words.isEmpty())
        UserNotice::show({words, nullptr, Theme::current().color()});
    if (m_list->records().isEmpty()) {
        // Nothing to show: no period is chosen, no curve drawn.
        ui->widget_cell->hide();
        return;
    }
    finishLoad();
}

void NewKnowWidget::finishLoad()
{
    if (m_list->records().isEmpty())
        ui->widget_cell->hide();
    // Every load ends on today's answers with "今日" selected (a period without answers says
    // so on the curve).
    m_loadEnded = true;
    on_pushButton_day_clicked();
}

QString NewKnowWidget::periodButtonStyle(bool selected, int position, const QString &colour)
{
    QString shape;
    switch (position) {
    case 1:
        shape = QStringLiteral("border-top-left-radius:5px;border-bottom-left-radius:5px;border:1px solid rgba(%1);");
        break;
    case 2:
        shape = QStringLiteral("border-top:1px solid rgba(%1);border-bottom:1px solid rgba(%1);");
        break;
    case 3:
        shape = QStringLiteral(
            "border-left:1px solid rgba(%1);border-top:1px solid rgba(%1);border-bottom:1px solid rgba(%1);");
        break;
    case 4:
        shape = QStringLiteral("border-top-right-radius:5px;border-bottom-right-radius:5px;border:1px solid rgba(%1);");
        break;
    default:
        return QString();
    }
    const QString face = selected ? QStringLiteral("color:rgb(255,255,255);background-color: rgba(%1);")
                                  : QStringLiteral("color:rgba(%1);");
    return (QStringLiteral("QPushButton{width:65px;height:23px;") + shape + face +
            QStringLiteral("}QPushButton:hover{color:rgb(255,255,255);background-color: rgba(%1);}"))
        .arg(colour);
}

void NewKnowWidget::choosePeriod(int code)
{
    const QString colour = m_colour.isEmpty() ? kPlainColour : m_colour;
    for (int c : {All, Today, Week, Month})
        periodButton(c)->setStyleSheet(periodButtonStyle(c == code, positionOf(c), colour));
    showPeriod(code);
}

void NewKnowWidget::on_pushButton_day_clicked(bool)
{
    choosePeriod(Today);
}

void NewKnowWidget::on_pushButton_all_clicked(bool)
{
    choosePeriod(All);
}

void NewKnowWidget::on_pushButton_week_clicked(bool)
{
    choosePeriod(Week);
}

void NewKnowWidget::on_pushButton_month_clicked(bool)
{
    choosePeriod(Month);
}

void NewKnowWidget::showPeriod(int code)
{
    if (m_list->records().isEmpty() && !m_loadEnded)
        return; // nothing read yet
    m_period = code;
    if (code == All)
        m_list->showAll();
    else
        m_list->showPositions(code == Today ? m_todayList : code == Week ? m_weekList : m_monthList);
    // The curve tab counts the period's answers when it is shown (most showings of the page never
    // show it; a period of all answers is tens of thousands of records).
    m_curveStale = true;
    if (ui->tabWidget->currentWidget() == ui->tab_2)
        updateCurve();

    QTableView *table = ui->tableWidget;
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    const bool none = m_list->shownCount() == 0;
    m_noAnswers->setVisible(none);
    if (none) {
        ui->widget_cell->hide();
        return;
    }
    ui->widget_cell->show();
    m_list->showFirst();
}

void NewKnowWidget::updateCurve()
{
    if (!m_curveStale)
        return;
    m_curveStale = false;
    const QStringList counts =
        ui->widget_curve->setData(m_period, m_list->records(), m_list->shownPositions()).split(QLatin1Char(','));
    ui->pushButton_doneLegend->setText(QStringLiteral("已做总题数：%1").arg(counts.value(0)));
    ui->pushButton_rightLegend->setText(QStringLiteral("正确题数：%1").arg(counts.value(1)));
    ui->pushButton_wrongLegend->setText(QStringLiteral("错误题数：%1").arg(counts.value(2)));
}
