/*
 * Serves a view the records of one list kind, one row per record, with a lazily built one-line
 * preview. load streams records from BankReader into m_records. m_shown maps view rows to record
 * positions, either all of them in load order or the set showPositions gives. A click on a row
 * reads that question's options and hands the viewer a copy of the record with them. m_generation,
 * raised whenever the records are dropped, makes an options read that arrives late do nothing.
 */
#include "cells/RecordList.h"
#include "cells/Logging.h"
#include "core/Kinds.h"

#include <QDebug>
#include <QTableView>
#include <utility>

#include "cells/QuestionHtml.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/BackgroundFree.h"
#include "core/Records.h"

RecordList::RecordList(ListKind kind, QTableView *view, ScrollAreaCellForm *viewer, QObject *parent)
    : QAbstractListModel(parent)
    , m_kind(kind)
    , m_view(view)
    , m_viewer(viewer)
{
    // The list makes itself the view's model, and a click on a row shows that record in the
    // viewer.
    m_view->setModel(this);
    connect(m_view, &QAbstractItemView::clicked, this, &RecordList::showRow);
}

RecordList::~RecordList()
{
    m_load.drop(); // nothing more of a running load arrives; nobody waits for it
    m_optionsRead.drop();
    dropRecords();
}

bool RecordList::isLoading() const
{
    return m_load.isPending() || m_optionsRead.isPending();
}

// The pending read is dropped and the generation raised before the records go, so a show that
// still arrives finds the generation changed.
void RecordList::dropRecords()
{
    m_optionsRead.drop();
    ++m_generation;
    m_shown.clear();
    // Tens of thousands of records and texts are freed off the GUI thread.
    BackgroundFree::destroy(std::exchange(m_records, {}));
    BackgroundFree::destroy(std::exchange(m_previews, {}));
}

void RecordList::load()
{
    // The view is emptied before the new load starts. Records then arrive one at a time through
    // take.
    beginResetModel();
    dropRecords();
    endResetModel();
    m_load = BankReader::instance().recordList(m_kind);
    m_load.onPart(this, [this](MainQuestion record) { take(std::move(record)); })
        .then(this, [this](int) {
            finishLoad();
            emit loadFinished();
        })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcCells) << error.text;
            finishLoad();
            emit loadFailed(error);
        });
}

void RecordList::clear()
{
    m_load.drop();
    beginResetModel();
    dropRecords();
    endResetModel();
}

void RecordList::take(MainQuestion record)
{
    m_records.append(std::move(record));
    m_previews.append(QString());
    // Without m_listAsLoaded, records are only stored until showAll or showPositions lists them.
    // With it, for example 500 records arriving in one turn give one insertion of rows 0 to 499.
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
    // A queued call can find the flag cleared, or every record already listed by showAll.
    if (!m_listAsLoaded || m_shown.size() >= m_records.size())
        return;
    const int first = m_shown.size();
    beginInsertRows(QModelIndex(), first, m_records.size() - 1);
    for (int p = first; p < m_records.size(); ++p)
        m_shown.append(p);
    endInsertRows();
}

void RecordList::finishLoad()
{
    listUnlisted();
}

void RecordList::showAll()
{
    beginResetModel();
    m_shown.resize(m_records.size());
    for (int p = 0; p < m_shown.size(); ++p)
        m_shown[p] = p;
    endResetModel();
}

void RecordList::showPositions(const QList<int> &positions)
{
    beginResetModel();
    m_shown.clear();
    m_shown.reserve(positions.size());
    // Positions out of range are skipped. The rest keep their order, and duplicates give duplicate
    // rows.
    for (int p : positions) {
        if (p < 0 || p >= m_records.size())
            continue;
        m_shown.append(p);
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
    // The view's clicked signal is emitted so that showRow runs just as for a user's click.
    emit m_view->clicked(first);
}

void RecordList::showRow(const QModelIndex &index)
{
    // An index of another model, or an invalid one, shows nothing.
    const int row = index.isValid() && index.model() == this ? index.row() : -1;
    if (row < 0 || row >= m_shown.size())
        return;
    const int position = m_shown.at(row);
    const MainQuestion &record = m_records.at(position);
    if (record.questions.isEmpty())
        return;
    // The options are read afresh every time the question is shown; the question is shown when
    // they arrive, while its record is still the row's (a newer row shown replaces the read).
    // The viewer is given a copy of the record with them; the list's record stays as read.
    const int generation = m_generation;
    m_optionsRead = BankReader::instance().options(record.questions.at(0).queId);
    auto show = [this, row, position, generation](QVector<OptionData> options) {
        // A drop, reload or new mapping since the read began leaves the viewer as it is.
        if (generation != m_generation || m_shown.value(row, -1) != position)
            return;
        MainQuestion shown = m_records.at(position);
        shown.questions[0].options = std::move(options);
        m_viewer->setQuestion(shown, row, CellMode::Practice);
        emit rowShown(row);
    };
    m_optionsRead.then(this, [show](QVector<OptionData> options) { show(std::move(options)); })
        .orElse(this, [show](const BankError &error) {
            qCWarning(lcCells) << error.text;
            // A failed read still shows the question, with no options.
            show({});
        });
}

QString RecordList::preview(int position) const
{
    // A null string marks a preview not yet built. A question with no text stores an empty,
    // non-null string, so it is not built again.
    QString &text = m_previews[position];
    if (text.isNull()) {
        const QVector<QuestionData> &questions = m_records.at(position).questions;
        text = questions.isEmpty() ? QString() : QuestionHtml::previewText(questions.at(0).queText);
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
        return m_prefix + QStringLiteral("%1. ").arg(index.row() + 1) + preview(m_shown.at(index.row()));
    return QVariant();
}
