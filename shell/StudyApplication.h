#pragma once
// Preparation of the studydesk process around its QApplication.

class QIcon;
class QString;
class QTranslator;

namespace StudyApplication {
// Before the application object exists: one device pixel for every window pixel, no OpenGL
// integration for the X connection (DesktopDefaults::skipGlIntegration).
void prepareProcess();
// After it exists: the program folder becomes the current directory (every relative path of
// the program resolves against it), the desktop defaults and the compiled-in resources are
// installed, the window icon and the image-format plug-ins are left to the turn after the first
// paint (prepareAfterFirstPaint, with "kestra.ico" of the program folder) and Qt's own Chinese
// texts are loaded into translator.
void prepareApplication(QTranslator &translator);
// What no window needs before the main window's first paint, done once in the turn after it:
// the window icon of every window set from iconFile (windowIcon; Qt passes it to the windows
// shown already) and the image-format plug-ins loading on their thread
// (DecodedPicture::prepareReaders), which the pictures read with Qt's format detection need. A
// window first shown before the main window is painted (a notice, the subject catalogue) has
// both done as it is shown, before it is mapped. Call on the GUI thread once the application
// object exists, before any window is shown.
void prepareAfterFirstPaint(const QString &iconFile);
// The form the error button of a question cell opens: the feedback dialog of the data services
// (cells/ErrorReports.h). The module library installs it when it is loaded (only its pages
// have cells); this installs it again, loading the library if need be.
void installErrorReportForm();
// The handler of a Config.ini that could not be written (ConfigIni::setWriteFailureHandler, set
// by prepareApplication): the settings the user chose that were not kept are told once in a run,
// by name and with the cause; what the program keeps for itself is only logged.
void tellSettingsNotSaved(const QString &fileName);
// The window icon from the icon file fileName ("kestra.ico" beside the executable): the pictures
// of at most kIconSideMax pixels a side, the sizes a title bar and a task bar show. The larger
// ones of the file (a 256-pixel picture) are not decoded; a file with only large pictures gives
// all of them. A file that is missing or unreadable gives a null icon (the windows have none).
constexpr int kIconSideMax = 64;
QIcon windowIcon(const QString &fileName);
}
