#pragma once
// The rows of the search page: per hit the chapter ("【%1】"), the question text marked for
// display (rich text) and the same text plain for its tool tip; the second column's header
// carries "正在查找..." or the count line. A plain vector, so that tens of thousands of hits
// are appended and dropped without a stall.

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class SearchHitModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SearchHitModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void appendHit(const QString &chapter, const QString &markedText, const QString &plainText);
    // Rows and header text go.
    void clear();
    void setHeaderText(const QString &text);
    QString headerText() const { return m_header; }

private:
    struct Row {
        QString chapter;
        QString marked;
        QString plain;
    };
    QVector<Row> m_rows;
    QString m_header;
};
