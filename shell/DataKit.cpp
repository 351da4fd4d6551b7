#include "shell/DataKit.h"

#include "platform/ModuleLibrary.h"
#include "shell/Logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

namespace {
QString &folderSetting()
{
    static QString folder;
    return folder;
}

DataKit *&theKit()
{
    static DataKit *kit = nullptr;
    return kit;
}

// The requests waiting for the library, in the order they were made (GUI thread only).
struct Waiter {
    QPointer<QObject> context;
    std::function<void(DataKit *, const QString &)> done;
};

struct Loading {
    std::deque<Waiter> waiters;
    bool loading = false; // the loading thread runs
    bool serving = false; // the waiters are being served, one per turn
};

Loading &state()
{
    static Loading loading;
    return loading;
}

DataKit *takeEntry(QFunctionPointer entry)
{
    if (!theKit() && entry)
        theKit() = reinterpret_cast<DataKitEntry>(entry)();
    return theKit();
}

// Serves the first waiter, and the next one in the next turn of the event loop: a dialog made
// for each does not add up to one long stretch of the GUI thread.
void serveNext(DataKit *kit, const QString &reason)
{
    Loading &s = state();
    if (s.waiters.empty()) {
        s.serving = false;
        return;
    }
    s.serving = true;
    Waiter waiter = std::move(s.waiters.front());
    s.waiters.pop_front();
    if (waiter.context)
        waiter.done(kit, reason);
    if (s.waiters.empty())
        s.serving = false;
    else
        QTimer::singleShot(0, QCoreApplication::instance(), [kit, reason] { serveNext(kit, reason); });
}
} // namespace

QString DataKit::folder()
{
    return folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
}

void DataKit::setFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString DataKit::fileName()
{
    return QStringLiteral("libstudydatakit.so");
}

QString DataKit::failureMessage(const QString &reason)
{
    return QStringLiteral("数据服务无法加载：%1").arg(reason);
}

DataKit *DataKit::loaded()
{
    // A program that links the library has it from the start.
    if (!theKit())
        if (QFunctionPointer entry = ModuleLibrary::loaded(DATA_KIT_ENTRY))
            takeEntry(entry);
    return theKit();
}

void DataKit::load(QObject *context, std::function<void(DataKit *kit, const QString &reason)> done)
{
    Loading &s = state();
    if (!s.loading && !s.serving && loaded()) {
        done(theKit(), QString());
        return;
    }
    s.waiters.push_back({context, std::move(done)});
    if (s.loading || s.serving)
        return;
    s.loading = true;
    const QString file = QDir(folder()).filePath(fileName());
    // The loader maps and relocates the library and what it links on a thread of its own; the
    // kit itself is made on the GUI thread.
    ModuleLibrary::load(file, DATA_KIT_ENTRY, QCoreApplication::instance(),
                        [file](QFunctionPointer entry, const QString &reason) {
                            state().loading = false;
                            DataKit *kit = takeEntry(entry);
                            if (!kit)
                                qCWarning(lcShell) << "data services not loaded:" << file << reason;
                            serveNext(kit, kit ? QString() : reason);
                        });
}
