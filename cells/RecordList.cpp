#include "cells/RecordList.h"
#include "cells/Logging.h"
#include "core/Kinds.h"

#include <QDebug>
#include <QTableView>
#include <utility>

#include "cells/QuestionHtml.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/BackgroundFree.h"
#include "core/DataToUiThreadClass.h"
#include "core/PageLoad.h"
#include "core/Records.h"
#include "core/SqliteClass.h"

RecordList::RecordList(WorkerMode::Mode mode, QTableView *view, ScrollAreaCellForm *viewer, QObject *parent)
    : QAbstractListModel(parent)
    , m_load(new PageLoad(mode, this))
    , m_view(view)
    , m_viewer(viewer)
{
    using W = DataToUiThreadClass;
    W *worker = m_load->worker();
    auto take = [this](int index, MainQuestion *record) { this->take(index, record); };
    auto finish = [this](int result) { finishLoad(result); };
    switch (mode) {
    case WorkerMode::WrongList:
        connect(worker, QOverload<int, MainQuestion *>::of(&W::sendErrorQuestion), this, take);
        connect(worker, QOverload<int>::of(&W::sendErrorQuestion), this, finish);
        break;
    case WorkerMode::FavouriteList:
        connect(worker, &W::sendCollectoQuestion, this, take);
        connect(worker, &W::sendMarkQuestion, this, finish);
        break;
    case WorkerMode::NotedList:
        connect(worker, QOverload<int, MainQuestion *>::of(&W::sendNoteQuestion), this, take);
        connect(worker, QOverload<int>::of(&W::sendNoteQuestion), this, finish);
        break;
    case WorkerMode::DoneList:
        connect(worker, QOverload<int, MainQuestion *>::of(&W::sendNewKnowQuestion), this, take);
        connect(worker, QOverload<int>::of(&W::sendNewKnowQuestion), this, finish);
        break;
    default:
        qCWarning(lcCells) << "RecordList: no record list for worker mode" << mode;
        break;
    }
    m_view->setModel(this);
    connect(m_view, &QAbstractItemView::clicked, this, &RecordList::showRow);
}

RecordList::~RecordList()
{
    delete m_load; // abandons a running load and waits for its thread
    m_load = nullptr;
    dropRecords();
}

bool RecordList::isLoading() const
{
    return m_load->isLoading();
}

DataToUiThreadClass *RecordList::worker() const
{
    return m_load->worker();
}

void RecordList::dropRecords()
{
    m_shown.clear();
    m_shownRecords.clear();
    // Tens of thousands of records and texts are freed off the GUI thread.
    BackgroundFree::deleteAll(std::exchange(m_records, {}));
    BackgroundFree::destroy(std::exchange(m_previews, {}));
}

void RecordList::load()
{
    beginResetModel();
    dropRecords();
    endResetModel();
    m_load->start();
}

void RecordList::clear()
{
    m_load->abandon();
    beginResetModel();
    dropRecords();
    endResetModel();
}

void RecordList::take(int index, MainQuestion *record)
{
    Q_UNUSED(index)
    if (!record)
        return;
    m_records.append(record);
    m_previews.append(QString());
    if (m_listAsLoaded && !m_listQueued) {
        // The records of one turn of the event loop are listed in one insertion.
        m_listQueued = true;
        QMetaObject::invokeMethod(this, &RecordList::listUnlisted, Qt::QueuedConnection);
    }
    emit recordLoaded(m_records.size() - 1);
}

void RecordList::listUnlisted()
{
    m_listQueued = false;
    if (!m_listAsLoaded || m_shown.size() >= m_records.size())
        return;
    const int first = m_shown.size();
    beginInsertRows(QModelIndex(), first, m_records.size() - 1);
    for (int p = first; p < m_records.size(); ++p) {
        m_shown.append(p);
        m_shownRecords.append(m_records.at(p));
    }
    endInsertRows();
}

void RecordList::finishLoad(int result)
{
    m_load->finish();
    if (result == -1)
        qCDebug(lcCells) << m_load->worker()->lastErrorText();
    listUnlisted();
    emit loadFinished(result);
}

void RecordList::showAll()
{
    beginResetModel();
    m_shownRecords = m_records;
    m_shown.resize(m_records.size());
    for (int p = 0; p < m_shown.size(); ++p)
        m_shown[p] = p;
    endResetModel();
}

void RecordList::showPositions(const QList<int> &positions)
{
    beginResetModel();
    m_shown.clear();
    m_shownRecords.clear();
    m_shown.reserve(positions.size());
    m_shownRecords.reserve(positions.size());
    for (int p : positions) {
        if (p < 0 || p >= m_records.size())
            continue;
        m_shown.append(p);
        m_shownRecords.append(m_records.at(p));
    }
    endResetModel();
}

void RecordList::showFirst()
{
    if (m_shown.isEmpty())
        return;
    const QModelIndex first = index(0, 0);
    m_view->setCurrentIndex(first);
    m_view->selectRow(0);
    emit m_view->clicked(first);
}

void RecordList::showRow(const QModelIndex &index)
{
    const int row = index.isValid() && index.model() == this ? index.row() : -1;
    if (row < 0 || row >= m_shownRecords.size())
        return;
    MainQuestion *record = m_shownRecords.at(row);
    QuestionData *question = record->questions.value(0);
    if (!question)
        return;
    // The options are read afresh every time the question is shown.
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->reloadOptions(question) == -1)
        qCDebug(lcCells) << db->lastErrorText();
    m_viewer->setQuestion(record, row, CellMode::Practice);
}

QString RecordList::preview(int position) const
{
    QString &text = m_previews[position];
    if (text.isNull()) {
        const QuestionData *question = m_records.at(position)->questions.value(0);
        text = question ? QuestionHtml::previewText(question->queText) : QString();
        if (text.isNull())
            text = QLatin1String("");
    }
    return text;
}

int RecordList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown.size();
}

QVariant RecordList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size() || index.column() != 0)
        return QVariant();
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && m_toolTips))
        return m_prefix + QStringLiteral("[%1]").arg(index.row() + 1) + preview(m_shown.at(index.row()));
    return QVariant();
}
