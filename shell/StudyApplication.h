#pragma once
// Preparation of the studydesk process around its QApplication.

class QTranslator;

namespace StudyApplication {
// Before the application object exists: one device pixel for every window pixel.
void prepareProcess();
// After it exists: the program folder becomes the current directory (every relative path of
// the program resolves against it), the desktop defaults and the compiled-in resources are
// installed, the window icon is set and Qt's own Chinese texts are loaded into translator.
void prepareApplication(QTranslator &translator);
}
