#pragma once
// The names a user of these programs reads for the fonts of this system. Qt's font database
// lists a family by the name fontconfig gives for the process's language (LC_CTYPE/LANG), so in
// an English or C locale the Chinese fonts come by their Latin names ("WenQuanYi Micro Hei");
// the programs speak Chinese whatever the locale, and show each family by its Chinese name where
// the font carries one (its localized family names: simplified Chinese first, then any other
// Chinese), else by the name the database lists.
//
// The shown name is for the eye only: a font is still asked for by the family the database
// lists. Read from fontconfig once, on first use; on the GUI thread.

#include <QString>

namespace FontNames {
// The name shown for a family as Qt's font database lists it (any of its names may be given).
QString shown(const QString &family);
}
