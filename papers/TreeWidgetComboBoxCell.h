#pragma once
// TreeWidgetComboBoxCell: the delegate of the knowledge-point tree. On a knowledge point (a row
// holding a copy of its KnowledgePointData under role 256) it draws a reading field "考点阅读" and, when the
// point has tags, a drop-down field with the tag caption; a mouse release over the first column
// reports which field was hit (1 reading, 2 drop-down, 0 neither) and where a menu should open.
// The two fields of the tree's current row are parts for the key rule (platform/PaintedParts.h,
// made by serveKeys): Left and Right, or Tab and Shift+Tab, move the frame between them, and
// Return or Space press the framed one as a click does.

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

#include <optional>

class QAbstractItemView;
class QFontMetrics;
class QPushButton;

// One knowledge point of the tree's fourth level, a value.
struct KnowledgePointData
{
    int treeId = 0;
    QString con;
    QList<int> tIds;
    QString tagLabel = QStringLiteral("考点标签");
    QStringList tagNames;
};
Q_DECLARE_METATYPE(KnowledgePointData)

// One button field of the delegate.
struct CellButtonData
{
    int id = 0;
    QString text;
    QString iconName;
};

class TreeWidgetComboBoxCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRecordRole = 256;

    // The parts of a knowledge point's row a click can land on.
    enum class Button { None, Reading, Tags };
    Q_ENUM(Button)

    explicit TreeWidgetComboBoxCell(QObject *parent = nullptr);
    ~TreeWidgetComboBoxCell() override;

    // The fields in the skin colour of the theme (followed).
    QString buttonStyleSheet() const;
    QColor color() const;

    // The two fields of a row whose first-column cell is rect.
    QRect readingRect(const QRect &rect) const;
    QRect dropDownRect(const QRect &rect) const;
    // The knowledge point a row holds, none for other rows.
    static std::optional<KnowledgePointData> recordOf(const QModelIndex &index);
    // "name ▼", the name shortened with "…" where the caption would not fit in width.
    static QString dropDownCaption(const QFontMetrics &metrics, const QString &name, int width);

    // Gives back the hand cursor when the pointer leaves the tree.
    void releaseCursor();

    // The fields of view's current row become keys' parts (the view this delegate paints).
    void serveKeys(QAbstractItemView *view);
    // Does what a click on the field of the row does (sendCheckedButton, the point under the
    // field, in the view's viewport).
    void pressField(Button button, const QModelIndex &index, const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // A click released on a knowledge point's row: on its reading button, on its tag field
    // (point: under the field), or elsewhere on the row.
    void sendCheckedButton(TreeWidgetComboBoxCell::Button button, QModelIndex index, QPoint point);

private:
    QPoint m_mousePoint;
    QPushButton *m_styleButton = nullptr;
    QVector<CellButtonData> m_buttons;
    const int m_spacing = 5;
    const int m_width = 105;
    const int m_height = 25;
    int m_mouseState = -1;
    bool m_cursorSet = false;
};
