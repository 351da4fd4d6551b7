#pragma once
// The one writer of an INI settings file the user cannot lose (Config.ini, which studydesk and
// Jotpad share): Qt's settings writer puts a new file in place by a rename; this makes the rename
// survive a power cut (the folder synced after it), and puts the old content back when the
// writer cut the new file short (a disk that fills up during its last flush leaves the file cut
// short while the writer reports success).

#include <QString>

#include <functional>

class QSettings;

namespace DurableIni {

struct Outcome {
    bool ok = true;        // the changes are on the disk, or there were none to write
    bool diskFull = false; // when not ok: the failure was a full disk
};

// Writes settings' pending changes (QSettings::sync) and, when the file was replaced, checks it
// is whole and syncs its folder. A file cut short gets its old content back (a synced temporary
// file renamed over it, the folder synced; removed when there was none before) and counts as a
// full disk. changed: keys were set or removed since the object last synced. Without changes
// the object writes nothing, and a file replaced meanwhile is another writer's (Jotpad, an
// editor): it is left as that writer made it. Any thread, on that thread's settings object.
Outcome sync(QSettings &settings, bool changed);

// What the user is told about a failed write of fileName: a full disk with the folder
// ("设置没有保存：磁盘空间不足，无法写入“<folder>”，…。"), else that the file could not be written.
QString failureMessage(const QString &fileName, bool diskFull);

// Called with the folder after each successful sync of a settings file's folder; any thread.
// For tests; empty to stop.
void setFolderSyncObserverForTesting(std::function<void(const QString &folder)> observer);

// Called with the file's path as soon as a settings object has synced with it (its changes, if
// any, written), before the file is looked at; any thread. For tests (the moment another writer
// may change the file); empty to stop.
void setSyncedObserverForTesting(std::function<void(const QString &file)> observer);

} // namespace DurableIni
