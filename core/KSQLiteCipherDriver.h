#pragma once
// SQL driver for the encrypted question bank: SQLite with the page codec, reached through
// Qt's SQL classes. It behaves like an ordinary SQLite driver and, after opening, hands the
// connection's password to the codec as the database key.

#include <mutex>
#include <vector>
#include <QByteArray>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

class KSQLiteCipherResult;

// Row cache under every result: a scrollable result keeps every row it fetched, a
// forward-only result keeps the current row only.
class KSqliteCipherCachedResult : public QSqlResult
{
public:
    ~KSqliteCipherCachedResult() override;

protected:
    explicit KSqliteCipherCachedResult(const QSqlDriver *driver);

    QVariant data(int i) override;
    bool isNull(int i) override;
    bool fetch(int i) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    void setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy policy) override;

    // Fills one row into values, starting at index; false when there is no further row.
    // A row that is not wanted (skipping in a forward-only result) is passed with index -1.
    virtual bool gotoNext(QVector<QVariant> &values, int index) = 0;

    void init(int columnCount);  // sets up the cache for a new statement
    void clearValues();          // drops every cached row
    void cleanup();              // drops the rows, inactive, before the first row
    int columnCount() const { return m_colCount; }

private:
    bool cacheNext();
    int cachedRows() const;

    QVector<QVariant> m_cache;
    int m_rowCacheEnd = 0;
    int m_colCount = 0;
    bool m_forwardOnly = false;
    bool m_atEnd = false;
};

class KSQLiteCipherDriver : public QSqlDriver
{
    Q_OBJECT
    friend class KSQLiteCipherResult;

public:
    explicit KSQLiteCipherDriver(QObject *parent = nullptr);
    ~KSQLiteCipherDriver() override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlIndex primaryIndex(const QString &table) const override;
    QSqlRecord record(const QString &table) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QVariant handle() const override;
    // The open connection (null when closed), for statements the data layer steps itself.
    sqlite3 *connection() const { return m_access; }
    bool hasFeature(DriverFeature feature) const override;
    void close() override;
    QSqlResult *createResult() const override;
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &connOpts) override;

private:
    void addResult(KSQLiteCipherResult *result) const;
    void removeResult(KSQLiteCipherResult *result) const;
    bool runTransactionStatement(const char *statement, const char *failureText);

    sqlite3 *m_access = nullptr;
    mutable std::mutex m_resultsLock;
    mutable QList<KSQLiteCipherResult *> m_results;
};

class KSQLiteCipherResult : public KSqliteCipherCachedResult
{
    friend class KSQLiteCipherDriver;

public:
    explicit KSQLiteCipherResult(const KSQLiteCipherDriver *driver);
    ~KSQLiteCipherResult() override;

    QVariant handle() const override;

protected:
    bool exec() override;
    bool prepare(const QString &query) override;
    bool reset(const QString &query) override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    QVariant lastInsertId() const override;
    void virtual_hook(int id, void *data) override;
    void detachFromResultSet() override;
    bool gotoNext(QVector<QVariant> &values, int index) override;

private:
    bool stepRow(QVector<QVariant> &values, int index, bool initialFetch);
    void setupColumns(bool emptyResultSet);
    void finalize();
    void cleanupStatement();
    const KSQLiteCipherDriver *cipherDriver() const;

    sqlite3 *m_access = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_skippedStatus = false; // the first step was made ahead of the first fetch
    bool m_skipRow = false;       // the first row is in hand; the next fetch delivers it
    bool m_done = false;          // the statement has delivered its last row
    QSqlRecord m_recordInfo;
    QVector<QVariant> m_firstRow;
    // The texts and blobs bound for the last run, held until the next run (see
    // releaseHere in the .cpp): Qt lets go of its own copies when they are bound anew.
    std::vector<QString> m_boundTexts;
    std::vector<QByteArray> m_boundBlobs;
};
