// Helper of tst_synccrash: synchronises the bank of the given program folder in a loop against
// its own loopback service until it is killed. Each round answers a few questions locally,
// downloads a new note for each of the first 2000 questions, imports, exports and uploads.
// The service appends the highest serial of every upload it accepts to "accepted.log" (before
// it answers), so the test can tell which rows the service has.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include "core/AnswerStore.h"
#include "core/SettingStore.h"
#include "ServiceFixture.h"
#include "SyncDocuments.h"
#include "TestHttpServer.h"
#include "core/Account.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/DataSynchronizationDialog.h"

namespace {
constexpr int kDownloadRows = 2000;
constexpr int kLocalFirst = 2001;

void oneRound(int round)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    for (int i = 0; i < 5; ++i)
        if (!db->answers().saveNote(kLocalFirst + (round * 5 + i) % 50, QStringLiteral("本地%1-%2").arg(round).arg(i)))
            qWarning("note not saved");
    auto *d = new DataSynchronizationDialog;
    QObject::connect(d, &DataSynchronizationDialog::sendDataSychronizationType, d, [d, round](SyncOutcome) {
        d->deleteLater();
        QTimer::singleShot(0, [round] { oneRound(round + 1); });
    });
    d->setAutoStart(true);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    TestHttpServer server;
    if (!server.start())
        return 3;
    PublicData *shared = PublicData::getPublicData();
    shared->setConfigValue(ConfigKeys::SyncHost, server.baseUrl());
    if (!ServiceFixture::openBank(QStringLiteral("data")))
        return 4;
    const BankResult<std::optional<SysConfigRow>> state =
        SqliteClass::getSqliteClass()->settings().sysConfig(QStringLiteral("sysDataSynchronization"));
    if (!state)
        return 5;
    if (*state)
        shared->sysDataSynchronization = (*state)->value;
    shared->subjectCode = QStringLiteral("ZYYS01");
    Account::current().setMachineId(QStringLiteral("crash-test"));

    server.route("GET", QStringLiteral("/getRec.php"), [](const TestHttpServer::Request &) {
        const QDateTime now = QDateTime::currentDateTime().addMSecs(-10);
        const QString label = QString::number(now.toMSecsSinceEpoch());
        QList<SyncDocuments::Row> rows;
        for (int q = 1; q <= kDownloadRows; ++q) {
            SyncDocuments::Row r;
            r.lsh = q;
            r.queId = q;
            r.type = QStringLiteral("004");
            r.time = now;
            r.note = label;
            rows << r;
        }
        return TestHttpServer::Reply::text(SyncDocuments::document(rows));
    });
    server.route("POST", QStringLiteral("/recInput.php"), [](const TestHttpServer::Request &request) {
        int highest = 0;
        for (const SyncDocuments::Row &r : SyncDocuments::uploadedRows(request.body))
            highest = qMax(highest, r.lsh);
        QFile log(QStringLiteral("accepted.log"));
        if (log.open(QIODevice::Append)) {
            log.write(QByteArray::number(highest) + '\n');
            log.close();
        }
        return TestHttpServer::Reply::json("{\"status\":\"Y\",\"sysTime\":\"t\"}");
    });
    QTimer::singleShot(0, [] { oneRound(0); });
    return app.exec();
}
