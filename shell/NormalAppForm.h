#pragma once
// A titled, foldable grid of function tiles: the items are laid out row by row as AddDataCell
// tiles (100 x 100) in a table; every tile press goes to receiveCellPress(int type, int id) of
// the widget that was the grid's parent when it was filled. A click on the title bar folds or
// unfolds the table; so do Return and Space on it (the bar takes Tab, as one painted part).

#include <QString>
#include <QVector>
#include <QWidget>

#include "widgets/AddDataItem.h"

class AddNormalCell;

namespace Ui {
class NormalAppForm;
}

class NormalAppForm : public QWidget
{
    Q_OBJECT
public:
    explicit NormalAppForm(QWidget *parent = nullptr);
    ~NormalAppForm() override;

    // How the grid is framed: with its title bar (a click folds it) and a vertical scroll bar,
    // or bare, with neither.
    enum class Frame { Foldable, Bare };

    // Fills the grid once: title, title picture, the items (each tile keeps a copy of its own),
    // tiles per row and the frame. 0.
    int setItems(const QString &title, const QString &icon, const QVector<AddDataItem> &items, int columns, Frame frame);
    bool isFolded() const { return m_folded; }

public slots:
    void receiveCellDelete(int type, int id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Folds the grid under its title bar, or unfolds it (a click on the bar; Return or Space on it).
    void toggleFolded();

    Ui::NormalAppForm *ui;
    bool m_pressed = false;
    bool m_folded = false;
    AddNormalCell *m_addCell = nullptr;
};
