#pragma once
// Desktop defaults both programs set before their first window: the Chinese UI font that the
// forms name is mapped to the CJK font of this system, and the default locale is zh_CN. Before
// the application object: no OpenGL integration for the X connection.

#include <QString>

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
// Fontconfig's set-up (its configuration files parsed, its font caches loaded: about as much
// work as the rest of the window's layout) is done by Qt's font database on the GUI thread the
// first time a text is measured, in the same stretch as that measuring. setUpFonts() does it at
// once (the library by its name, the one Qt's X platform uses; without it nothing is done and Qt
// sets it up as before), so that a program can give it a turn of the event loop of its own before
// its first layout. Done on a thread beside the making of the window it cost the process more CPU
// than on the GUI thread (both threads ran slower side by side) for the same work.
void setUpFonts();
// The family to ask for where a text is to be drawn in the face the forms name "微软雅黑": that
// family where the system has it, else the first of its substitutes the system has (the face Qt
// draws such a text in), else "微软雅黑" itself. The face and the drawn text are the same either
// way; asked for by a family it lacks, Qt's font database first sorts every font of the system by
// how well it stands in for that family (once for each script of the text, about a million
// instructions each), which the first paint of the main window no longer waits for. Reads Qt's
// font database, whose set-up (setUpFonts) it needs: on the GUI thread, after the application.
QString uiFamily();
}
