#pragma once
// The shared modules beside the executable that are loaded when they are first needed (the
// skill-practice web view, the media engine, the shell's module library and data services), so
// that what only one page uses is not loaded at start. A module, once loaded, stays loaded for
// the life of the process: objects it made may live anywhere.

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

namespace ModuleLibrary {

// Loads the module file at path and resolves the entry point of that name. Null when the file
// is missing ("找不到文件 <path>" in *reason), cannot be loaded ("文件 <path> 无法载入，…") or lacks
// the entry ("文件 <path> 与本程序的版本不符，…"). The reason is the user's to read, in Chinese
// with the file; the loader's own message is logged.
QFunctionPointer resolve(const QString &path, const char *entry, QString *reason);

// The entry point of that name when a library the process has loaded already exports it (a
// program that links the module itself), else null.
QFunctionPointer loaded(const char *entry);

// The entry point as loaded() and else resolve() give it, found on a thread of its own: the
// loader's work (mapping and relocating the module and the libraries it links) is not done on the
// caller's thread. done is called in context's thread, always in a later turn of its event loop,
// with the entry point and an empty reason, or null and resolve()'s reason. It is not called when
// context is gone by then (a module that was loaded stays loaded). Each call starts a thread: a
// caller that may ask again before the answer comes keeps its own mark of the request.
void load(const QString &path, const char *entry, QObject *context,
          std::function<void(QFunctionPointer entry, const QString &reason)> done);

} // namespace ModuleLibrary
