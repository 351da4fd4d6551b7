#pragma once
// Paints a file row of the local video library panel: the file's name (elided to 200 pixels),
// a red "无效的文件" when the file was missing, and under the pointer (or while the file plays)
// a black row with dimmed texts and a small delete button at its right end. Folder rows are
// painted as the view's style sheet says.

#include <QFont>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>

class VideoFilesDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit VideoFilesDelegate(QObject *parent = nullptr);

    // The name as a file row shows it.
    QString shownText(const QModelIndex &index) const;
    // Where a file row of this rectangle has its delete button.
    static QRect deleteButtonRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    // The delete button of a file row was pressed.
    void deleteRequested(const QPersistentModelIndex &file);

private:
    QFont m_font;
    QPixmap m_button;
};
