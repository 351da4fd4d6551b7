// The page cache of the bank connection.
//
// SQLCipher decrypts every page it reads into SQLite's page cache. With the default cache
// (2,000 KiB) a bank of tens of thousands of questions does not fit, so every scan (search,
// chapter tree, journal) reads and decrypts the whole bank again. The cache is therefore sized
// to the bank; SQLite fills it only as pages are read, so a small bank costs little. Its limit
// (128 MB unless set) holds a bank of 175,000 questions (83 MB): above the limit the chapter tree,
// whose chapters' questions lie all over the file, reads and decrypts most pages again.
#include "core/SqliteClass.h"

#include <QDebug>
#include <QFileInfo>

#include "core/Logging.h"
#include "core/PublicIniData.h"

namespace {
const char kLimitSetting[] = "Data/PageCacheLimitMB";
const int kDefaultLimitMB = 128;
const int kSqliteDefaultKiB = 2000;
} // namespace

int SqliteClass::pageCacheLimitKiB()
{
    ConfigIni ini;
    bool ok = false;
    const int mb = ini.value(QLatin1String(kLimitSetting)).toString().trimmed().toInt(&ok);
    if (!ok || mb < 0)
        return kDefaultLimitMB * 1024;
    return qMin(mb, 1024 * 1024) * 1024; // at most 1 TiB, so the KiB figure stays an int
}

int SqliteClass::pageCacheKiBFor(qint64 bankBytes, int limitKiB)
{
    if (limitKiB <= 0)
        return 0; // SQLite's default
    const qint64 wanted = bankBytes / 1024 + bankBytes / 4096 + 1; // the bank plus a quarter
    return int(qBound<qint64>(qMin(kSqliteDefaultKiB, limitKiB), wanted, limitKiB));
}

void SqliteClass::sizePageCache(const QString &path)
{
    const int kib = pageCacheKiBFor(QFileInfo(path).size(), pageCacheLimitKiB());
    if (kib <= 0)
        return;
    // A negative size is in KiB; the figure is ours, never outside input (and differs per bank:
    // prepared for this one use).
    const BankResult<BankStatement> sized = runStatement(QStringLiteral("PRAGMA cache_size = -%1").arg(kib), {}, false);
    if (!sized)
        qCWarning(lcCore) << "page cache not sized:" << sized.error();
}

int SqliteClass::pageCacheKiB()
{
    FairLocker lock(&m_mutex);
    if (!m_db.isOpen())
        return -1;
    BankResult<BankStatement> q = runStatement(QStringLiteral("PRAGMA cache_size"), {}, false);
    if (!q || !q->next())
        return -1;
    const int value = q->value(0).toInt();
    if (value < 0)
        return -value;
    BankResult<BankStatement> size = runStatement(QStringLiteral("PRAGMA page_size"), {}, false); // a positive size counts pages
    return size && size->next() ? value * size->value(0).toInt() / 1024 : -1;
}
