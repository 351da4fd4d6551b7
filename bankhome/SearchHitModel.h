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

    struct Row {
        QString chapter;
        QString marked;
        QString plain;
    };
    void appendHit(const QString &chapter, const QString &markedText, const QString &plainText);
    // Appends the rows in one insertion (the view updates once for all of them).
    void appendHits(QVector<Row> rows);
    // Rows and header text go.
    void clear();
    // The count line (also the header's tool tip, as it may be shortened on screen).
    void setHeaderText(const QString &text);
    QString headerText() const { return m_header; }
    // What the header shows of the count line where it is too long for its column (the
    // whole line until set; a new count line resets it).
    void setShownHeaderText(const QString &text);
    QString shownHeaderText() const { return m_shownHeader.isNull() ? m_header : m_shownHeader; }

private:
    QVector<Row> m_rows;
    QString m_header;
    QString m_shownHeader;
};
Q_DECLARE_TYPEINFO(SearchHitModel::Row, Q_MOVABLE_TYPE); // moved in memory as a whole
