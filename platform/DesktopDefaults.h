#pragma once
// Desktop defaults both programs set before their first window: the Chinese UI font that the
// forms name is mapped to the CJK font of this system, and the default locale is zh_CN.

namespace DesktopDefaults {
// Font families the forms and style sheets name, and the family that stands in for them.
void installFontSubstitutes();
// QLocale::setDefault(zh_CN).
void installDefaultLocale();
// Both of the above.
void apply();
}
