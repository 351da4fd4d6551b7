#pragma once
// The video module's few messages: one frameless message box (title "提示") shared by the
// lesson pages and the player, shown without blocking.

#include <QString>

namespace VideoMessage {
void show(const QString &text);
// The text last shown (tests and logs).
QString last();
// Hides and deletes the box (module pages going away).
void dismiss();
}
