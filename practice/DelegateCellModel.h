#pragma once
// The sections of the chapter chosen in the chapter tree, one record per row with its
// question counts and last answer time. The model owns the records.

#include <QAbstractListModel>
#include <QList>

class SqliteData;

class DelegateCellModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit DelegateCellModel(QObject *parent = nullptr);
    ~DelegateCellModel() override;

    // Replaces the rows with the sections of the chapter (bank order) and their counts; a
    // failed read is logged and the rows read before it are kept.
    void loadChildren(int cateId);
    // Re-reads the counts of one row (nothing for a row out of range).
    void updateItem(int row);
    // The row's record (owned by the model), or nullptr for a row out of range.
    SqliteData *getItem(int row) const;
    int getCount() const;
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Qt::UserRole: the row's record as a quintptr (recordAt()).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static SqliteData *recordAt(const QModelIndex &index);

private:
    QList<SqliteData *> m_records;
};
