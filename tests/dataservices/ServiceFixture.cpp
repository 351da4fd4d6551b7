/*
 * Builds encrypted test banks with BankBuilder, opens them through the SqliteClass singleton,
 * points a program folder's Config.ini hosts at a loopback server and reads single values from the
 * open bank. LoopbackProgram pairs that server with one fresh program folder per test: start()
 * once, renew() before each test, finish() after it.
 */
#include "ServiceFixture.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include "BankBuilder.h"
#include "EventWait.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"

namespace ServiceFixture {

bool makeBank(const QString &folder, const BankRecipe &recipe)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create();
    ok = ok && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    // After a failed step this gives -1, and the check two lines down turns a missing chapter or
    // group into failure, so no later builder call runs on a broken bank.
    const int chapter = ok ? b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一章")) : -1;
    const int group = chapter > 0 ? b.addGroup(QStringLiteral("t"), chapter, 1) : -1;
    ok = ok && group > 0;
    const QList<BankBuilder::Option> options{{QStringLiteral("A"), QStringLiteral("甲")}, {QStringLiteral("B"), QStringLiteral("乙")}};
    // Each question gets answer A with the options A and B; the loop stops at the first question
    // the builder rejects.
    for (int i = 1; ok && i <= recipe.questions; ++i)
        ok = b.addQuestion(QStringLiteral("t"), group, QStringLiteral("第%1题").arg(i), QStringLiteral("A"), QString(), options) > 0;
    for (auto it = recipe.sysConfig.constBegin(); ok && it != recipe.sysConfig.constEnd(); ++it)
        ok = b.addConfig(it.key(), it.value(), QStringLiteral("memo:") + it.key());
    if (ok && recipe.withUser)
        ok = b.setUser(recipe.phone, recipe.idCard);
    ok = ok && b.finish();
    if (!ok)
        qWarning() << "bank fixture:" << b.errorString();
    return ok;
}

SqliteClass::OpenResult openBank(const QString &folder)
{
    return SqliteClass::getSqliteClass()->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
}

bool pointHostsAt(const ShellFixtures::ProgramFolder &program, const QString &host, const QMap<QString, QString> &more)
{
    QMap<QString, QString> values = more;
    // The three host keys are inserted last, so they override the same keys in more.
    for (const QString &key : {ConfigKeys::ApiHost, ConfigKeys::DownloadHost, ConfigKeys::SyncHost})
        values.insert(key, host);
    return program.writeConfig(values);
}

QString scalar(const QString &statement, const QVariantList &values)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    QSqlQuery q(db->database());
    q.prepare(statement);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A failed statement and a statement with no row both give an empty string; only a real error
    // is logged, so a query that matches nothing stays silent.
    if (!q.exec() || !q.next()) {
        if (q.lastError().isValid())
            qWarning() << statement << q.lastError().text();
        return QString();
    }
    return q.value(0).toString();
}

bool LoopbackProgram::start()
{
    ShellFixtures::initShellTest();
    PublicData::getPublicData()->version = QStringLiteral("14.044");
    return server.start();
}

bool LoopbackProgram::renew()
{
    // The previous test's routes and recorded requests are dropped before the new folder replaces
    // the old one.
    server.clearRoutes();
    server.clearRequests();
    program.reset(new ShellFixtures::ProgramFolder);
    return pointHostsAt(*program, server.baseUrl());
}

void LoopbackProgram::finish()
{
    ShellFixtures::cleanUp();
    program.reset();
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    return TestSupport::waitUntil(done, ms);
}

} // namespace ServiceFixture
