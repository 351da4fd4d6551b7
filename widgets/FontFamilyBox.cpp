/*
 * Fills the box with the system's non-private font families, each showing its display name,
 * holding the family as data and drawn in its own face; setCurrentFont selects the item matching a
 * font's resolved family, and currentFont builds a font from the selected item.
 */
#include "widgets/FontFamilyBox.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "platform/FontNames.h"

FontFamilyBox::FontFamilyBox(QWidget *parent)
    : QComboBox(parent)
{
    const QFontDatabase fonts;
    for (const QString &family : fonts.families()) {
        if (fonts.isPrivateFamily(family))
            continue;
        addItem(FontNames::shown(family), family);
        setItemData(count() - 1, QFont(family), Qt::FontRole);
    }
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Index -1 means nothing is selected, so no signal is emitted.
        if (index >= 0)
            emit currentFontChanged(currentFont());
    });
}

void FontFamilyBox::setCurrentFont(const QFont &font)
{
    // The face it is drawn in, by the name the database lists it under.
    const QString family = QFontInfo(font).family();
    int index = findData(family);
    // Where no exact match exists, a case-insensitive match is tried; with neither, the selection
    // stays as it was.
    if (index < 0) {
        for (int i = 0; i < count() && index < 0; ++i) {
            if (itemData(i).toString().compare(family, Qt::CaseInsensitive) == 0)
                index = i;
        }
    }
    if (index >= 0)
        setCurrentIndex(index);
}

QFont FontFamilyBox::currentFont() const
{
    // With no selection, the box's own widget font stands in.
    return currentIndex() >= 0 ? QFont(currentData().toString()) : font();
}
