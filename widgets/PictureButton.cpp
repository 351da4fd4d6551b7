/*
 * Both size hints come from the minimum size the form gives the button, with QPushButton's hint
 * used only when that size is empty.
 */
#include "widgets/PictureButton.h"

PictureButton::PictureButton(QWidget *parent)
    : QPushButton(parent)
{
}

QSize PictureButton::sizeHint() const
{
    const QSize least = minimumSize();
    return least.isEmpty() ? QPushButton::sizeHint() : least;
}


QSize PictureButton::minimumSizeHint() const
{
    return sizeHint();
}
