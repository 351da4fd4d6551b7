/*
 * Builds the shared list page around a RecordList that owns the rows, the viewer and the loading,
 * and switches between the list pane with its viewer and a grey message label. Each load ends in
 * finishLoad, reached from either loadFinished or loadFailed. When a list read whole is empty and
 * an answered message is set, the bank's counts are then read to pick the label's text. A list
 * read in part keeps its rows and the user gets a notice instead of the label. The counts request
 * is dropped at every new load, every clear and every load end, so a late answer cannot replace
 * the message of a newer load.
 */
#include "bankhome/RecordListPage.h"
#include "ui_RecordListForm.h"

#include <QHeaderView>

#include "cells/RecordList.h"
#include "core/BankReader.h"
#include "cells/ScrollAreaCellForm.h"
#include "widgets/DialogStyles.h"
#include "widgets/Theme.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

RecordListPage::RecordListPage(ListKind kind, const QString &emptyMessage, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RecordListForm)
    , m_emptyMessage(emptyMessage)
{
    ui->setupUi(this);
    ui->label_message->setText(emptyMessage);
    ui->label_message->hide();

    QTableView *table = ui->tableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    ui->splitter->setStretchFactor(1, 3);

    m_list = new RecordList(kind, table, ui->widget_cell, this);
    m_list->setListAsLoaded(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // finishLoad runs first and puts up the empty message; tellEmpty may replace it once the
    // counts arrive.
    connect(m_list, &RecordList::loadFinished, this, [this] {
        finishLoad();
        if (m_list->records().isEmpty() && !m_answeredMessage.isEmpty())
            tellEmpty();
    });
    connect(m_list, &RecordList::loadFailed, this, &RecordListPage::loadFailed);
    Theme::follow(this, [this] { applySkin(); });
}

RecordListPage::~RecordListPage()
{
    // A running load is dropped (not waited for); what it did not deliver is freed.
    delete m_list;
    delete ui;
}

int RecordListPage::recordCount() const
{
    return m_list->records().size();
}

bool RecordListPage::isLoading() const
{
    // A pending counts request counts as loading, since the label's text is not final until it
    // answers.
    return m_list->isLoading() || m_counts.isPending();
}

QTableView *RecordListPage::table() const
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

void RecordListPage::initData()
{
    ui->tableWidget->verticalHeader()->hide();
    ui->tableWidget->horizontalHeader()->hide();
    m_counts.drop();
    m_list->load();
}

void RecordListPage::clearData()
{
    m_counts.drop();
    m_list->clear();
}

QString RecordListPage::readInPartText(QWidget *page, const BankError &error)
{
    return FailureWords::partForBox(page, FailureWords::Step::ReadRecords, error, QStringLiteral("记录没有全部读出"),
                                    QStringLiteral("列出的只是已读出的记录。"));
}

void RecordListPage::loadFailed(const BankError &error)
{
    finishLoad();
    // finishLoad has already shown the label for an empty list, so only its text changes here.
    if (m_list->records().isEmpty()) {
        ui->label_message->setText(FailureWords::meet(this, FailureWords::Step::ReadRecords, error));
    } else {
        // What is listed, and why the rest is not.
        const QString words = readInPartText(this, error);
        if (!words.isEmpty())
            UserNotice::show({words, nullptr, Theme::current().color()});
    }
}

void RecordListPage::tellEmpty()
{
    // Nothing is said until the counts tell which words are true.
    ui->label_message->clear();
    m_counts = BankReader::instance().questionStateCounts();
    m_counts
        .then(this,
              [this](const QuestionStateCounts &counts) {
                  // For example, done 3 shows the answered message and done 0 shows the empty one.
                  ui->label_message->setText(counts.done > 0 ? m_answeredMessage : m_emptyMessage);
              })
        .orElse(this, [this](const BankError &error) {
            ui->label_message->setText(FailureWords::meet(this, FailureWords::Step::ReadRecords, error));
        });
}

void RecordListPage::finishLoad()
{
    m_counts.drop();
    // This is reset at each load end so that the words of an earlier failure do not stay under a
    // new result.
    ui->label_message->setText(m_emptyMessage);
    if (m_list->records().isEmpty()) {
        ui->widget->hide();
        ui->widget_cell->hide();
        ui->label_message->show();
        return;
    }
    ui->widget_cell->show();
    m_list->showFirst();
    ui->label_message->hide();
    ui->widget->show();
}

void RecordListPage::applySkin()
{
    // This runs again on every theme change, and sets the table colour and the practice cell style
    // together.
    const QString colour = Theme::current().color();
    ui->tableWidget->setStyleSheet(DialogStyles::tableViewStyle(colour));
    ui->widget_cell->setConfigStyle(CellMode::Practice);
}
