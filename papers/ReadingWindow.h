#pragma once
// The reading window of a knowledge point ("考点阅读"): one report window, made on first need,
// that shows the point's text as stored in the bank; reading another point replaces the text.

#include <QString>

class ViewReport;

namespace ReadingWindow {
// Makes the window when window is null (the caller owns it), then shows text in it.
void show(ViewReport *&window, const QString &text);
}
