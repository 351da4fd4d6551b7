#pragma once
// What the module-host tests share: widget-test set-up, the shared state of a bank, the
// collected debug output, and screenshots.

#include <QString>
#include <QStringList>

class QWidget;

namespace Practice2Fixture {

// Resources, desktop defaults, no quit on the last window; quiets the style-sheet noise of
// four-number skin colours and of the offscreen platform.
void initTest();

// PublicData as the main window sets it for a bank: edition, goods type, subject code and
// title, the skin "blue".
void setBankState(int edition = 0, const QString &goods = QStringLiteral("C"),
                  const QString &subjectCode = QStringLiteral("[ZYYS]"), const QString &title = QStringLiteral("中医执业医师"));

// Runs the deferred deletions now.
void runDeferredDeletes();

// Saves a picture of the widget in the program's picture folder (TestSupport::shotFolder());
// the file's path, or an empty text when it could not be written.
QString screenshot(QWidget *widget, const QString &name);
// Distinct colours of a picture (a blank grab has very few).
int colourCount(const QString &file);

} // namespace Practice2Fixture
