#pragma once
// Writes an encrypted question bank (DarezedAD.db and its images/ folder) through our own
// SQL driver: the demo subject, small test fixtures and the large synthetic bank of the
// benchmarks all come from here.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class BankBuilder
{
public:
    using Option = QPair<QString, QString>; // letter, text

    // The bank goes to folder/DarezedAD.db, pictures to folder/images.
    BankBuilder(const QString &folder, const QString &key);
    ~BankBuilder();
    BankBuilder(const BankBuilder &) = delete;
    BankBuilder &operator=(const BankBuilder &) = delete;

    // Starts a new bank (in a temporary file beside the final one) with every table.
    bool create();
    // Writes everything and puts the file in place. The builder cannot be used afterwards.
    bool finish();
    QString errorString() const { return m_error; }
    QString databasePath() const;

    // Bank contents. Catalogue prefixes: "t" main bank, "yt" predicted and circled papers,
    // "mj" secret papers, "vt" the lesson exam bank. Each add returns the new row's id (-1 on error).
    int addQuestionType(int id, const QString &name, const QString &memo, int examCount);
    bool addConfig(const QString &key, const QString &value, const QString &memo = QString());
    int addChapter(const QString &bank, int parentId, const QString &name, int hType = 0, int proType = 0);
    int addGroup(const QString &bank, int cateId, int typeId, const QString &stem = QString());
    int addQuestion(const QString &bank, int groupId, const QString &text, const QString &answer,
                    const QString &prompt, const QList<Option> &options = {});
    bool addOutline(const QString &id, const QString &title, const QString &content);
    bool addKnowledgeNode(int treeId, int faId, const QString &name, const QString &con,
                          const QString &descript);
    bool addTag(int tId, int treeId, const QString &name);
    bool addTagLink(int tId, int questionOrGroupId, int typeId);
    int addVideoCategory(const QString &name);
    int addVideoLesson(int cateId, const QString &title, const QString &teacher,
                       const QString &duration, const QString &address);
    bool setUser(const QString &phone, const QString &secondId);
    // Draws a picture of the given size into images/.
    bool addImage(const QString &fileName, int width, int height, const QString &caption);
    // Any further statement (fixtures that need user state, for example).
    bool exec(const QString &statement, const QVariantList &values = {});

    // Reads the description format (tools/bankbuilder/FORMAT.md) into the open bank.
    bool addDescription(const QString &text);
    bool addDescriptionFile(const QString &path);

    struct SyntheticSize {
        int questions = 50000;
        int options = 200000;
        int chapters = 600;
        int journalRows = 20000;
        int images = 20;
    };
    // A large bank of generated content (three chapter levels, every question type,
    // answered questions, notes, favourites and journal rows). Deterministic.
    bool addSynthetic(const SyntheticSize &size);

    // One call: create, fill from a description file, finish.
    static bool buildFromDescription(const QString &descriptionPath, const QString &folder,
                                     const QString &key, QString *error = nullptr);
    static bool buildSynthetic(const SyntheticSize &size, const QString &folder, const QString &key,
                               QString *error = nullptr);

    // The statements that create the tables of a bank (one per table).
    static QStringList schemaStatements();

private:
    bool fail(const QString &message);
    int nextId(const QString &counter);
    int nextOrder(const QString &scope);

    QString m_folder;
    QString m_key;
    QString m_tempPath;
    QString m_connection;
    QSqlDatabase m_db;
    QString m_error;
    bool m_open = false;
    QHash<QString, int> m_counters;
};
