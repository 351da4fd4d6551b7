#pragma once
// A push button that shows only the picture its style sheet gives it, at the size its form fixes:
// its size hint is that size. A push button measures its caption (or a stand-in one where it has
// none) in its font for its size hint, which loaded a font that nothing of it paints.

#include <QPushButton>

class PictureButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);

    // The least size its form gives it; a push button's hint where it has none.
    QSize sizeHint() const override;
    // The same: a push button's least hint is its measured hint.
    QSize minimumSizeHint() const override;
};
