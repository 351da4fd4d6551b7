#pragma once
// The shared modules beside the executable that pages load when they are first needed (the
// skill-practice web view, the media engine), so that what only one page uses is not loaded
// at start. A module, once loaded, stays loaded for the life of the process: objects it made
// may live anywhere.

#include <QString>
#include <QtGlobal>

namespace ModuleLibrary {

// Loads the module file at path and resolves the entry point of that name. Null when the file
// is missing ("找不到文件 <path>" in *reason), cannot be loaded (the loader's message) or lacks
// the entry ("文件 <path> 中找不到入口 <entry>").
QFunctionPointer resolve(const QString &path, const char *entry, QString *reason);

// The entry point of that name when a library the process has loaded already exports it (a
// program that links the module itself), else null.
QFunctionPointer loaded(const char *entry);

} // namespace ModuleLibrary
