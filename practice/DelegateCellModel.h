#pragma once
// The sections of the chapter chosen in the chapter tree, one row each with its question counts
// and last answer time. The counts are read by a request of the bank reader, so choosing a
// chapter never holds the window; the rows are filled in when they arrive, and a newer choice
// drops the read of an older one.

#include <QAbstractListModel>
#include <QVector>

#include <map>
#include <optional>

#include "core/BankReader.h"
#include "core/Records.h"

class DelegateCellModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit DelegateCellModel(QObject *parent = nullptr);
    ~DelegateCellModel() override;

    // Empties the rows and reads the sections of the chapter (bank order) and their counts;
    // they replace the rows when read (sectionsLoaded). A failed read is logged and announced
    // (sectionsNotRead, the page tells it); the rows stay empty.
    void loadChildren(int cateId);
    // From loadChildren() until its rows are in, and while a row's counts are read again.
    bool isLoading() const;
    // Re-reads the counts of one row (nothing for a row out of range); the row changes when
    // they arrive.
    void updateItem(int row);
    // The row's section, or nullptr for a row out of range (valid until the rows change).
    const ChapterRow *getItem(int row) const;
    int getCount() const;
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Qt::UserRole: the row's section as a quintptr (recordAt()).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static const ChapterRow *recordAt(const QModelIndex &index);

signals:
    // The rows of the last loadChildren() are in.
    void sectionsLoaded();
    // The sections of the last loadChildren() could not be read: the rows stay empty.
    void sectionsNotRead(const BankError &error);

private:
    void replaceRow(int id, const ChapterRow &fresh);

    QVector<ChapterRow> m_records;
    BankRequest<QVector<ChapterRow>> m_load;
    std::map<int, BankRequest<std::optional<ChapterRow>>> m_updates; // by section id
};
