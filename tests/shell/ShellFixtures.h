#pragma once
// Fixtures of the shell tests: a temporary program folder that is the current directory, its
// Config.ini, small banks, and the shared state put back to its start values.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "TestHttpServer.h"

namespace ShellFixtures {

// Resources, desktop defaults (CJK font, zh_CN) and no quit on the last closed window.
void initShellTest();

// A temporary folder made the current directory for its lifetime (the program folder).
class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &relative = QString()) const;
    // Writes Config.ini from "Section/Key" → value, Chinese texts in GB2312 as shipped files hold them.
    // The web service hosts that values do not name are set to closedHost().
    bool writeConfig(const QMap<QString, QString> &values, const QString &fileName = QStringLiteral("Config.ini")) const;
    // One key of Config.ini as the program reads it.
    QString config(const QString &key, const QString &fileName = QStringLiteral("Config.ini")) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A web host where nothing answers (connections are refused at once).
QString closedHost();

// A synchronisation service on loopback without records that accepts every upload (for
// Config.ini "WebServices/SyncHost"), so an automatic synchronisation finishes by itself.
class SyncService
{
public:
    SyncService();
    QString host() const { return m_server.baseUrl(); }

private:
    TestHttpServer m_server;
};

// Writes a small bank into folder with the given sysConfig rows (key → value, memo = key).
// Every sysGoodsHave key not named is written as "Y" unless absent is listed.
bool makeBank(const QString &folder, const QMap<QString, QString> &sysConfig = {},
              const QStringList &absent = {}, const QString &phone = QString(), const QString &idCard = QString());

// Overwrites the first page of the table's rows in the bank in folder (opened under the
// program's key, then closed) with bytes that are no page: the bank still opens, the table's
// rows cannot be read. False (and a warning) where it cannot be done.
bool spoilTablePage(const QString &folder, const QString &table);

// A bank in program's data/A that does not open: "garbage" (4 KB that are no database) or
// "wrongkey" (a bank under another key than Config.ini names, which the program folder's
// Config.ini points to) or "firstpage" (a bank whose first page is overwritten). False where it
// cannot be written.
bool makeUnopenableBank(const ProgramFolder &program, const QString &kind);

// A file's whole contents (empty where it cannot be read).
QByteArray fileBytes(const QString &path);

// The program folder of a user of the demo subject: the shipped Config.ini (web services
// closed, edition 99999 with every module, no automatic synchronisation) and a copy of the demo
// bank (written once per test program) in data/ZYYS. False (and a warning) where it cannot be
// written.
bool makeDemoProgram(const ProgramFolder &program);

// PublicData fields back to their start values.
void resetPublicData();

// Closes the bank connection and the top-level widgets a test left behind.
void cleanUp();

} // namespace ShellFixtures
