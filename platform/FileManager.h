#pragma once
// The desktop's file manager: showing a file selected in its folder and opening a folder.

#include <QString>

namespace FileManager {
// Asks the desktop's file manager to show the file selected (the freedesktop FileManager1
// interface on the session bus); when none answers, opens the file's folder with the
// desktop's default handler. False when neither worked.
bool showFile(const QString &path);
// Opens the folder with the desktop's default handler for folders.
bool openFolder(const QString &path);
}
