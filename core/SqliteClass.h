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

class DataDelivery;
class KSQLiteCipherDriver;
class LoginBaseClass;
class QSqlQuery;
class SyncTableState;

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

    // --- question text to HTML (SqliteClass_Html.cpp) ----------------------------------------
    // Bank text to rich text: "\\r\\n" and "\\n" become line breaks, < and > full-width forms,
    // picture tags img elements of data folder/images (a picture above 100 px on a line of its
    // own). The image height (per thread) is reset, then set to each picture's height.
    QString questionTextToHtml(QString text, int flag = 0);
    // The same for one option row, without the missing-file log line.
    QString questionTextToHtmlCell(QString text);
    // Report text: only the picture tags are converted; the image height stays.
    QString reportTextToHtml(QString text, int flag = 0);
    // Wraps every literal occurrence of the keyword in red markup (text inside tags and
    // entities is left alone), drops "\r" and turns "\n" into "<br><br/>". An empty keyword
    // returns the text unchanged.
    QString highlightKeyword(QString text, QString keyword);
    // One-line preview: full-width < and >, no line breaks, picture tags removed.
    QString escapeQuestionText(QString text);

    // --- answers, notes, favourites, journal, user record (SqliteClass_Answers.cpp) ---------
    // The journal row and the question's update are written in one transaction. Answers are
    // stored as ' -> ", < -> ＜, > -> ＞; every other text exactly as given.
    int saveAnswer(int queId, const QString &answer, const QString &status, const QString &type);
    // As above, and the caller's answer text is replaced by its stored form.
    int saveAnswer(int queId, QString &answer, const QString &status, const QString &type);
    int saveNote(int queId, const QString &note);
    int getNote(int queId, QString &note);
    int saveFavourite(int queId, int mark);
    // Applies one downloaded record (journal-row shape) to the question table named.
    int applySyncRecord(const QString &table, SqliteData *record);
    // Appends the journal rows above each entry's serial (in serial order) to its rows; the
    // serial becomes the largest lsh read and the count the number of rows held.
    int getJournalSince(QList<SyncTableState *> &entries);
    // flags "answers,favourites,notes" (1 = clear) for the groups filed under the chapter;
    // progress in sendClearQuestions (or the delivery) after each group.
    int clearCategoryRecords(const QString &flags, int cateId, DataDelivery *delivery = nullptr);
    // Marks right every stored answer that equals the right answer once blanks are dropped,
    // in one transaction; removes the journal rows already uploaded. -1 when any write failed.
    int regradeAnswers();
    int loadUserData(QList<UserData *> &list);
    int loadUserData(QList<UserData *> *list);
    int updateUserPhone(const QString &phone, const QString &key);

    // --- settings and learning records (SqliteClass_Settings.cpp) ----------------------------
    int getSysConfig(const QString &key, QString &value, QString &memo);
    int getSysConfig(const QString &key, QString *value, QString *memo);
    int updateSysConfig(const QString &key, const QString &value);
    // Updates the key's row, or inserts one when the key is absent.
    int setSysConfig(const QString &key, const QString &value);
    int saveConfigRecord(const QString &key, SqliteData *record);
    int getConfigRecord(const QString &key, SqliteData *&record);
    int getConfigRecord(const QString &key, SqliteData **record);
    int getConfigRecordV3V4(const QString &key, QString &report, QString &counts);
    int deleteConfigRecord(const QString &key);
    int InsertExamTable(SqliteData *record);
    int getConfigRecordsOfKind(QList<SqliteData *> &list, int code);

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
    enum class PictureMode { Question, Cell, Report };
    QString convertPictures(QString text, PictureMode mode);
    int writeWithJournal(const QString &update, const QVariantList &updateValues, const QString &journal,
                         const QVariantList &journalValues);
    int readSyncSerial(const QString &table, bool *found = nullptr);
    int lowerSyncSerial(const QString &table, int serial);
    // Ends an abandoned run's loader: sets the last error and returns -1.
    int cancelled();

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
