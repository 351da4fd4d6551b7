#include "bankhome/RecordListPage.h"
#include "ui_RecordListForm.h"

#include <QDebug>
#include <QHeaderView>

#include "cells/ScrollAreaCellForm.h"
#include "core/DataToUiThreadClass.h"
#include "core/PageLoad.h"
#include "core/PublicData.h"
#include "core/Records.h"
#include "core/SqliteClass.h"

RecordListPage::RecordListPage(int mode, const QString &emptyMessage, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RecordListForm)
    , m_load(new PageLoad(mode, this))
{
    ui->setupUi(this);
    ui->label_message->setText(emptyMessage);
    ui->label_message->hide();

    QTableWidget *table = ui->tableWidget;
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setColumnCount(1);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    ui->splitter->setStretchFactor(1, 3);
}

RecordListPage::~RecordListPage()
{
    // A running load is abandoned and waited for; what it did not deliver is freed.
    delete m_load;
    dropRecords();
    delete ui;
}

bool RecordListPage::isLoading() const
{
    return m_load->isLoading();
}

DataToUiThreadClass *RecordListPage::worker() const
{
    return m_load->worker();
}

QTableWidget *RecordListPage::table() const
{
    return ui->tableWidget;
}

ScrollAreaCellForm *RecordListPage::viewer() const
{
    return ui->widget_cell;
}

QLabel *RecordListPage::messageLabel() const
{
    return ui->label_message;
}

QWidget *RecordListPage::listPane() const
{
    return ui->widget;
}

void RecordListPage::dropRecords()
{
    qDeleteAll(m_records);
    m_records.clear();
}

void RecordListPage::initData()
{
    QTableWidget *table = ui->tableWidget;
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->clearContents();
    table->setColumnCount(1);
    table->setRowCount(0);
    dropRecords();
    m_load->start();
}

void RecordListPage::clearData()
{
    m_load->abandon();
    dropRecords();
    ui->tableWidget->clearContents();
}

void RecordListPage::takeQuestion(int index, MainQuestion *question)
{
    Q_UNUSED(index)
    if (!question)
        return;
    m_records.append(question);
    const int row = m_records.size() - 1;
    QTableWidget *table = ui->tableWidget;
    if (table->rowCount() <= row)
        table->setRowCount(row + 1);
    const QuestionData *first = question->questions.value(0);
    const QString text = first ? SqliteClass::getSqliteClass()->escapeQuestionText(first->queText) : QString();
    table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("[%1]%2").arg(row + 1).arg(text)));
}

void RecordListPage::finishLoad(int ret)
{
    if (ret == -1)
        qDebug() << m_load->worker()->lastErrorText();
    m_load->finish();
    QTableWidget *table = ui->tableWidget;
    table->setRowCount(m_records.size());
    if (m_records.isEmpty()) {
        ui->widget->hide();
        ui->widget_cell->hide();
        ui->label_message->show();
        return;
    }
    ui->widget_cell->show();
    table->setCurrentCell(0, 0);
    table->selectRow(0);
    emit table->clicked(table->model()->index(0, 0));
    ui->label_message->hide();
    ui->widget->show();
}

void RecordListPage::on_tableWidget_clicked(QModelIndex index)
{
    const int row = index.row();
    if (row < 0 || row >= m_records.size())
        return;
    MainQuestion *record = m_records.at(row);
    QuestionData *question = record->questions.value(0);
    if (!question)
        return;
    // The options are read afresh every time the question is shown.
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->reloadOptions(question) == -1)
        qDebug() << db->lastErrorText();
    ui->widget_cell->setQuestion(record, row, 0);
}

void RecordListPage::setSkinColor(QString colour)
{
    ui->tableWidget->setStyleSheet(PublicData::getPublicData()->tableWidgetStyle(colour));
    ui->widget_cell->setConfigStyle(colour, 1);
}
