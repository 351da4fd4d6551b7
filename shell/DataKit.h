#pragma once
// The data services (the subject catalogue, backup, feedback, repair and synchronisation
// dialogs, the home screen's link list, the more-functions page's extra items) live with Qt's
// network and XML modules and the zip library in a library beside the executable,
// libstudydatakit.so, loaded the first time one of them is wanted: the home screen's start maps
// and relocates none of them. The window reaches them through this interface, made by the
// library's entry point; the library, once loaded, stays loaded.
//
// A program that links the library itself (the tests, some benchmarks) is served by the copy
// it has; any other loads the file from folder().

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

#include "widgets/AddDataItem.h"
#include "widgets/SyncOutcome.h"

class QObject;
class QWidget;

class DataKit
{
public:
    virtual ~DataKit() = default;

    // The kit when the library is loaded (or linked), else null; loads nothing.
    static DataKit *loaded();
    // Calls done in context's thread with the kit, or null and the reason (its file missing, the
    // loader's message, no entry point). A kit already loaded is given at once; else the library
    // is loaded on a thread of its own (the loader's work off the GUI thread) and the requests
    // made meanwhile are served in the order they were made, each in a turn of the event loop.
    // A request whose context is gone is dropped.
    static void load(QObject *context, std::function<void(DataKit *kit, const QString &reason)> done);
    // The folder the library is loaded from: the program's folder unless set (an empty folder
    // restores it).
    static QString folder();
    static void setFolder(const QString &folder);
    static QString fileName();
    // What the user is told when the library cannot be loaded.
    static QString failureMessage(const QString &reason);

    // The subject catalogue (a top-level dialog); chosen gets the folder of the bank the user put
    // in place (in context's thread). startCatalogue loads the package at url (package) or the
    // catalogue of subjects.
    virtual QWidget *makeCatalogue(QObject *context, std::function<void(const QString &)> chosen) = 0;
    virtual void startCatalogue(QWidget *catalogue, const QString &url, bool package) = 0;
    virtual QWidget *makeBackup() = 0;
    // The feedback dialog on its general page.
    virtual QWidget *makeFeedback() = 0;
    // The data repair; atStart: asked for by the synchronisation at start. repaired: the repair
    // is done and the user, having read its outcome in the dialog, chose to go on (重新启动).
    virtual QWidget *makeRepair(bool atStart, QObject *context, std::function<void()> repaired) = 0;

    // A synchronisation dialog (not shown, not started): outcome with the dialog once it ends,
    // failed with the dialog and its message for each failure (the dialog stays open).
    // setAutoStart starts it when autoStart (its failure may be told at once). setAtExit: the
    // program ends after it (left while it runs, it stops and tells its outcome once the user has
    // closed the notice of what became of the upload). dropOutcome stops telling context its
    // outcome.
    virtual QWidget *makeSync(QObject *context, std::function<void(QWidget *, SyncOutcome)> outcome,
                              std::function<void(QWidget *, const QString &)> failed) = 0;
    virtual void setAutoStart(QWidget *sync, bool autoStart) = 0;
    virtual void setAtExit(QWidget *sync, bool atExit) = 0;
    virtual void dropOutcome(QWidget *sync, QObject *context) = 0;
    virtual bool isBusy(const QWidget *sync) = 0;
    virtual bool failedUnreachable(const QWidget *sync) = 0;

    // A JSON request of the home screen's link list, owned by context: received gets each reply's
    // body (an empty reply or a web page too), failed each network error.
    virtual QObject *makeJsonRequest(QObject *context, std::function<void(const QByteArray &)> received,
                                     std::function<void()> failed) = 0;
    virtual void getJson(QObject *request, const QString &address) = 0;
    virtual bool isRequestBusy(const QObject *request) = 0;

    // Appends the items of an extra items file (MoreData.xml); false with the reason in *error.
    virtual bool readExtraItems(const QString &file, QVector<AddDataItem> &items, QString *error) = 0;
};

// The library's entry point, resolved by name: the one kit of the process.
#define DATA_KIT_ENTRY "studydatakit_instance"
using DataKitEntry = DataKit *(*)();
