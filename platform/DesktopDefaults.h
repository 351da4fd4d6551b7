#pragma once
// Desktop defaults both programs set before their first window: the Chinese UI font that the
// forms name is mapped to the CJK font of this system, and the default locale is zh_CN. Before
// the application object: no OpenGL integration for the X connection.

namespace DesktopDefaults {
// Font families the forms and style sheets name, and the family that stands in for them.
void installFontSubstitutes();
// QLocale::setDefault(zh_CN).
void installDefaultLocale();
// Both of the above.
void apply();
// Called before the QApplication is made. Neither program draws with OpenGL (the lesson player's
// SDL draws its own window, the skill-practice web view paints with QPainter), so the X platform
// loads no GLX/EGL stack when it makes the first native window: QT_XCB_GL_INTEGRATION is set to
// "none" unless the environment sets it already.
void skipGlIntegration();
}
