#pragma once
// Fixtures of the data-service tests: a program folder whose web hosts point at the loopback
// test server, and a small bank with questions, a user record and subject facts, opened
// through the data layer.

#include <QMap>
#include <functional>
#include <QString>
#include <QStringList>

#include <QScopedPointer>

#include "ShellFixtures.h"
#include "core/SqliteClass.h"
#include "TestHttpServer.h"

namespace ServiceFixture {

struct BankRecipe {
    int questions = 10;                    // question ids 1..questions in one chapter
    QMap<QString, QString> sysConfig;      // key → value (memo = "memo:" + key)
    QString phone = QStringLiteral("13900001111");
    QString idCard = QStringLiteral("110101199001011234");
    bool withUser = true;
};

// Writes folder/DarezedAD.db; false with a warning on failure.
bool makeBank(const QString &folder, const BankRecipe &recipe);
// Opens the bank of folder through SqliteClass (2 on success).
SqliteClass::OpenResult openBank(const QString &folder);
// Sets the web hosts of the program folder's Config.ini to host (all services).
bool pointHostsAt(const ShellFixtures::ProgramFolder &program, const QString &host,
                  const QMap<QString, QString> &more = {});
// First column of the first row of a statement on the open bank.
QString scalar(const QString &statement, const QVariantList &values = {});

// Runs a real event loop (network replies and workers' signals go on at full speed) until done()
// holds, looked at after each round of events, or ms have passed (TestSupport::waitUntil).
bool waitUntil(const std::function<bool()> &done, int ms = 20000);

// The loopback service of a test program and, per test, a fresh program folder whose web hosts
// point at it: start() in initTestCase, renew() in init, finish() in cleanup.
class LoopbackProgram
{
public:
    bool start();
    bool renew();
    void finish();
    QString path(const QString &relative = QString()) const { return program->path(relative); }

    TestHttpServer server;
    QScopedPointer<ShellFixtures::ProgramFolder> program;
};

} // namespace ServiceFixture
