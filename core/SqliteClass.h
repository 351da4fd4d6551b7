#pragma once
// The one database object of studydesk: it owns the only connection to the question bank
// DarezedAD.db and runs every SQL statement of the program.
//
// Threads: the GUI thread and the background workers share the connection. Every statement
// runs on the stored connection object under one recursive mutex (see SqlLock), held per
// statement or short batch, so a long load never blocks the GUI's single reads for long.
// Every value is bound; identifiers come only from the code. The last error is kept per thread.
//
// Error convention: a statement method returns -1 on failure (else 0 or a count) and keeps
// "%1:%2" (statement, the query's error text) as the calling thread's last error.

#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include "FairRecursiveMutex.h"
#include "Records.h"

class KSQLiteCipherDriver;
class LoginBaseClass;
class QSqlQuery;

class SqliteClass : public QObject
{
    Q_OBJECT
public:
    static SqliteClass *getSqliteClass();

    // The key of the question bank: Config.ini "Data/BankKey", with the built-in default.
    static QString bankKey();

    // Opens the bank and proves the key. Mode 1: the first argument is the database file;
    // any other mode: it is the folder holding DarezedAD.db, which becomes the data folder.
    // 2 opened and proven, 1 no (or an empty) file: a new empty database is open,
    // 0 wrong key (closed), -1 open failed without a file, -2 open failed on a file.
    int openDatabase(const QString &folderOrPath, const QString &key, int mode);
    static void openOtherDatabase(const QString &path);
    void closeDatabase();
    bool isOpen() const;

    int execSql(const QString &statement);
    int execSql(const QString &statement, const QVariantList &values);
    QString lastErrorText() const;
    QString lastError() const; // without the "[Error:]" prefix
    QString getDataDir() const;

    int loadQuestionTypes();
    int getQuestionType(QuestionTypeInfo *&info, int typeId);
    static bool isGroupType(int typeId);

    bool isExamWindowOpen() const;
    void setExamWindowOpen(bool open);
    int imageHeight() const;

    QString scrambleText(const QString &text) const;

    QStringList userTables() const { return m_userTables; }
    QStringList questionTables() const { return m_questionTables; }
    LoginBaseClass *uploadClient() const { return m_uploadClient; }

    // --- for the statement methods of the data layer --------------------------------------
    // The lock every statement holds; recursive, so a method may call another; waiters are
    // served in arrival order.
    FairRecursiveMutex *mutex() { return &m_mutex; }
    // The stored connection (never looked up by name; valid on any thread under the lock).
    QSqlDatabase database() const { return m_db; }
    // Prepares, binds and executes; on failure records the last error and returns false.
    bool runQuery(QSqlQuery &query, const QString &statement, const QVariantList &values = {});
    // Records "%1:%2" for a failed query.
    void setQueryError(const QString &statement, const QSqlQuery &query);
    void setLastErrorText(const QString &text);

    // Begins a transaction on the connection; the caller holds the lock until commit/rollback.
    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();

signals:
    void sendTalkQuesion(int radiomul, QList<MainQuestion *> manquestion);
    void sendQuickQuestion(MainQuestion *question);
    void sendQuestionBycateIdBycount(QList<MainQuestion *> questions, int total, int index);
    void sendNewKnowQuestion(int index, MainQuestion *question);
    void sendCollectoQuestion(int index, MainQuestion *question);
    void sendErrorQuestion(int index, MainQuestion *question);
    void sendNoteQuestion(int index, MainQuestion *question);
    void sendClearQuestions(int total, int index);
    void sendCopyTable(int total, int index, QString text);

protected:
    void setImageHeight(int height);

private:
    SqliteClass();
    ~SqliteClass() override;

    int openFile(const QString &path, const QString &key);
    bool checkKey();

    QSqlDatabase m_db;
    LoginBaseClass *m_uploadClient = nullptr;
    KSQLiteCipherDriver *m_driver = nullptr;
    QMap<int, QuestionTypeInfo *> m_questionTypes;
    QString m_dataDir;
    bool m_examWindowOpen = false;
    QStringList m_userTables;
    QStringList m_questionTables;
    mutable FairRecursiveMutex m_mutex;

    static SqliteClass *s_instance;
};

// Holds the data layer's lock for a scope.
class SqlLock : public FairLocker
{
public:
    explicit SqlLock(SqliteClass *db) : FairLocker(db->mutex()) {}
};
