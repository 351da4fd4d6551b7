// The data services library: the dialogs and requests of the data services layer, as the main
// window asks for them through shell/DataKit.h.

#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/FeedbackDialog.h"
#include "dataservices/ReadAndWriteAddDataXML.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "dataservices/WebDownload.h"
#include "shell/DataKit.h"

namespace {

// Callers must pass only a widget made by makeSync, because the static_cast does not check the
// type.
const DataSynchronizationDialog *syncOf(const QWidget *dialog)
{
    return static_cast<const DataSynchronizationDialog *>(dialog);
}

// Each method builds a dialog or request and connects its signals to callbacks with the caller's
// context as receiver. Each callback therefore runs in the context's thread and stops once the
// context is destroyed. Every dialog is created without a parent.
class DataKitImpl final : public DataKit
{
public:
    QWidget *makeCatalogue(QObject *context, std::function<void(const QString &)> chosen) override
    {
        auto *catalogue = new SelectSubjectsDialog;
        // chosen receives the database path that the catalogue sends.
        QObject::connect(catalogue, &SelectSubjectsDialog::sendCurrentDBPath, context, std::move(chosen));
        return catalogue;
    }

    // catalogue must come from makeCatalogue; package picks the Package load instead of the
    // Catalogue one.
    void startCatalogue(QWidget *catalogue, const QString &url, bool package) override
    {
        static_cast<SelectSubjectsDialog *>(catalogue)->startLoad(
            url, package ? SelectSubjectsDialog::Load::Package : SelectSubjectsDialog::Load::Catalogue);
    }

    QWidget *makeBackup() override { return new ConfigDialog; }

    QWidget *makeFeedback() override
    {
        auto *feedback = new FeedbackDialog;
        feedback->setFeedbackType(0);
        return feedback;
    }

    QWidget *makeRepair(bool atStart, QObject *context, std::function<void()> repaired) override
    {
        auto *repair = new DataRecoveryWidget;
        QObject::connect(repair, &DataRecoveryWidget::restartChosen, context, std::move(repaired));
        // The callback is connected before init, and atStart makes init begin the repair at once.
        repair->init(atStart);
        return repair;
    }

    QWidget *makeSync(QObject *context, std::function<void(QWidget *, SyncOutcome)> outcome,
                      std::function<void(QWidget *, const QString &)> failed) override
    {
        auto *dialog = new DataSynchronizationDialog;
        // The lambdas capture the dialog, so each callback is told which sync dialog spoke and one
        // context can serve several of them.
        QObject::connect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, context,
                         [dialog, outcome = std::move(outcome)](SyncOutcome told) { outcome(dialog, told); });
        QObject::connect(dialog, &DataSynchronizationDialog::sendSynchronizationFailed, context,
                         [dialog, failed = std::move(failed)](const QString &message) { failed(dialog, message); });
        return dialog;
    }

    void setAutoStart(QWidget *sync, bool autoStart) override
    {
        static_cast<DataSynchronizationDialog *>(sync)->setAutoStart(autoStart);
    }

    void setAtExit(QWidget *sync, bool atExit) override { static_cast<DataSynchronizationDialog *>(sync)->setAtExit(atExit); }

    // Only the outcome connection to context is removed, so failure messages still arrive.
    void dropOutcome(QWidget *sync, QObject *context) override
    {
        QObject::disconnect(static_cast<DataSynchronizationDialog *>(sync), &DataSynchronizationDialog::sendDataSychronizationType,
                            context, nullptr);
    }

    bool isBusy(const QWidget *sync) override { return syncOf(sync)->isBusy(); }
    bool failedUnreachable(const QWidget *sync) override { return syncOf(sync)->failedUnreachable(); }

    QObject *makeJsonRequest(QObject *context, std::function<void(const QByteArray &)> received,
                             std::function<void()> failed) override
    {
        // The request is parented to context and is deleted with it.
        auto *request = new WebDownload(context);
        // An empty reply or a web page is a reply of the service, read by the caller itself, not
        // a network error.
        request->setRefusesNonData(false);
        QObject::connect(request, &WebDownload::sendGetJsonFinish, context, std::move(received));
        // The network error code is dropped: failed takes no argument.
        QObject::connect(request, &WebDownload::sendNetworkError, context, [failed = std::move(failed)] { failed(); });
        return request;
    }

    void getJson(QObject *request, const QString &address) override { static_cast<WebDownload *>(request)->getJson(address); }

    bool isRequestBusy(const QObject *request) override { return static_cast<const WebDownload *>(request)->isBusy(); }

    bool readExtraItems(const QString &file, QVector<AddDataItem> &items, QString *error) override
    {
        ReadAndWriteAddDataXML reader;
        // readAddDataXml returns 0 on success; any other value is a failure, and its text goes to
        // error when error is given.
        if (reader.readAddDataXml(file, items) == 0)
            return true;
        if (error)
            *error = reader.getErrorString(); // for the log
        return false;
    }
};

} // namespace

// C linkage lets a loader find the kit by this name. The function-local static is built on the
// first call and shared by every caller.
extern "C" Q_DECL_EXPORT DataKit *studydatakit_instance()
{
    static DataKitImpl kit;
    return &kit;
}
