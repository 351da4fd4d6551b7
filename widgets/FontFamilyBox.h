#pragma once
// The drop-down list of the system's font families that the text tools offer: each family shown
// by the name a user of these programs reads (platform/FontNames: its Chinese name where the font
// has one, "文泉驿微米黑" rather than "WenQuanYi Micro Hei") and drawn in its own face. What it
// gives and takes is the family as Qt's font database lists it. It shows the face a font is
// really drawn in: setCurrentFont shows the family the font resolves to on this system (a family
// the system lacks, through its substitutes or fontconfig's choice).
//
// currentFontChanged is emitted whenever the family shown changes, by the user or by
// setCurrentFont.

#include <QComboBox>
#include <QFont>

class FontFamilyBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FontFamilyBox(QWidget *parent = nullptr);

    void setCurrentFont(const QFont &font);
    QFont currentFont() const;

signals:
    void currentFontChanged(const QFont &font);
};
