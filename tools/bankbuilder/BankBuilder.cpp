/*
 * Builds an encrypted SQLite question bank inside a folder. It writes the schema into a temporary
 * file within one transaction, fills the tables through insert helpers, and on success commits and
 * renames the temporary file onto the final database path. Content comes either from a line-based
 * text description parsed by addDescription, or from addSynthetic, which generates chapters,
 * groups, questions, options, pictures and journal rows of a requested size. Every helper reports
 * failure through fail, which keeps only the first message. The required order is create, then any
 * adds, then finish; the static build functions run that sequence, and the destructor discards an
 * unfinished build.
 */
#include "BankBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

#include "core/KSQLiteCipherDriver.h"
#include "core/QuestionTypes.h"

namespace {

// Bank prefixes. Each one gets its own Cate, CateList, Que and QueOpt tables, and only these names
// are accepted by addChapter and by PAPERSET. In addDescription, "t" is the main bank that holds
// chapters, and the others are paper sets.
const QStringList kBanks = {QStringLiteral("t"), QStringLiteral("yt"), QStringLiteral("mj"),
                            QStringLiteral("vt")};

// Gives each builder its own name in QSqlDatabase's global connection registry, so several
// builders can exist at once without replacing each other's connection.
QString makeConnectionName()
{
    // The counter is atomic, so builders created on different threads still get distinct names:
    // bankbuilder-0, bankbuilder-1, and so on.
    static QAtomicInt counter;
    return QStringLiteral("bankbuilder-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

// create runs these statements in order. Each bank gets four tables named by prefix; for example
// "mj" yields mjCate, mjCateList, mjQue and mjQueOpt. Only ytCate has the extra H_type and proType
// columns, which addChapter fills for that bank alone.
QStringList BankBuilder::schemaStatements()
{
    QStringList sql;
    for (const QString &p : kBanks) {
        if (p == QLatin1String("yt"))
            sql << QStringLiteral("CREATE TABLE ytCate (cateId INTEGER PRIMARY KEY, cateName TEXT, faId INTEGER, "
                                  "ord INTEGER, choose TEXT DEFAULT '0', H_type INTEGER DEFAULT 0, "
                                  "proType INTEGER DEFAULT 0)");
        else
            sql << QStringLiteral("CREATE TABLE %1Cate (cateId INTEGER PRIMARY KEY, cateName TEXT, faId INTEGER, "
                                  "ord INTEGER, choose TEXT DEFAULT '0')").arg(p);
        sql << QStringLiteral("CREATE TABLE %1CateList (cateListId INTEGER PRIMARY KEY, cateId INTEGER, "
                              "queTypeId INTEGER, publicQueText TEXT, ord INTEGER)").arg(p);
        sql << QStringLiteral("CREATE TABLE %1Que (queId INTEGER PRIMARY KEY, cateListId INTEGER, queText TEXT, "
                              "answer TEXT, prompt TEXT, ord INTEGER, IsDel TEXT DEFAULT '0', "
                              "userStatus TEXT DEFAULT '0', userAnswer TEXT, userTime TEXT, userNote TEXT, "
                              "userFav TEXT DEFAULT '0')").arg(p);
        sql << QStringLiteral("CREATE TABLE %1QueOpt (optId INTEGER PRIMARY KEY, optName TEXT, optText TEXT, "
                              "queId INTEGER)").arg(p);
    }
    // These shared tables come after the per-bank ones. tQueLog is the only table with an
    // AUTOINCREMENT key, so journal inserts omit lsh; elsewhere the builder supplies ids from its
    // own counters.
    sql << QStringLiteral("CREATE TABLE tQueType (queTypeId INTEGER PRIMARY KEY, queTypeName TEXT, memo TEXT, "
                          "score INTEGER DEFAULT 0, ord INTEGER DEFAULT 0, exam_count INTEGER DEFAULT 0)")
        << QStringLiteral("CREATE TABLE tQueLog (lsh INTEGER PRIMARY KEY AUTOINCREMENT, queId INTEGER, "
                          "type TEXT, userStatus TEXT, userAnswer TEXT, userNote TEXT, userFav TEXT, "
                          "userTime TEXT)")
        << QStringLiteral("CREATE TABLE sysConfig (key TEXT, value TEXT, memo TEXT)")
        << QStringLiteral("CREATE TABLE sysRegInfo (id INTEGER PRIMARY KEY, regKey TEXT, userName TEXT, "
                          "userPwd TEXT, userQQ TEXT, userCorp TEXT, userTel TEXT, userIDCard TEXT, "
                          "userAddr TEXT, userEmail TEXT, regTime TEXT, machineCode TEXT, memo1 TEXT, "
                          "memo2 TEXT, memo3 TEXT)")
        << QStringLiteral("CREATE TABLE ConfigTable (Key TEXT, V1 TEXT, V2 TEXT, V3 TEXT, V4 TEXT, V5 TEXT)")
        << QStringLiteral("CREATE TABLE examOutline (id TEXT, title TEXT, content TEXT)")
        << QStringLiteral("CREATE TABLE kTree (treeId INTEGER PRIMARY KEY, faId INTEGER, name TEXT, con TEXT, "
                          "descript TEXT)")
        << QStringLiteral("CREATE TABLE kTags (tId INTEGER PRIMARY KEY, treeId INTEGER, tagName TEXT)")
        << QStringLiteral("CREATE TABLE kTagsQue (id INTEGER PRIMARY KEY, tId INTEGER, queId INTEGER, "
                          "queTypeId INTEGER)")
        << QStringLiteral("CREATE TABLE vCate (cateId INTEGER PRIMARY KEY, cateName TEXT, faid INTEGER, "
                          "ord INTEGER)")
        << QStringLiteral("CREATE TABLE vCateList (cateListId INTEGER PRIMARY KEY, cateId INTEGER, title TEXT, "
                          "ord INTEGER, teacher TEXT, duration TEXT, url TEXT, choose TEXT DEFAULT '0', "
                          "VideoSize TEXT DEFAULT '0', PlaybackProgress TEXT DEFAULT '0', LocalVideoPath TEXT, "
                          "EndTime TEXT)");
    return sql;
}

// Construction touches neither the disk nor the database; create does both.
BankBuilder::BankBuilder(const QString &folder, const QString &key)
    : m_folder(folder)
    , m_key(key)
    , m_connection(makeConnectionName())
{
}

BankBuilder::~BankBuilder()
{
    // m_open is still set only when finish did not complete its commit and close. In that case the
    // transaction is rolled back and the partial temporary file is deleted, so no half-built bank
    // is left next to the real one.
    if (m_open) {
        m_db.rollback();
        m_db.close();
        QFile::remove(m_tempPath);
    }
    // The handle is released before removeDatabase, because Qt warns and keeps the connection
    // alive while a QSqlDatabase copy for that name still exists.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

QString BankBuilder::databasePath() const
{
    // The finished bank's path; the file being built is this path with ".building" appended.
    return QDir(m_folder).absoluteFilePath(QStringLiteral("DarezedAD.db"));
}

// Only the first message is kept, so failures that cascade from it cannot hide the root cause. It
// always returns false, so callers can write "return fail(...)".
bool BankBuilder::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

// Creates the folder and its images subfolder (addImage writes there), opens the temporary file
// through the cipher driver with the key as password, starts a transaction and creates every
// table. Returns false with errorString set on any failure.
bool BankBuilder::create()
{
    if (!QDir().mkpath(m_folder) || !QDir(m_folder).mkpath(QStringLiteral("images")))
        return fail(QStringLiteral("cannot create folder %1").arg(m_folder));
    m_tempPath = databasePath() + QStringLiteral(".building");
    // Removes a leftover from an interrupted earlier run; otherwise the CREATE TABLE statements
    // would hit existing tables.
    QFile::remove(m_tempPath);

    // QSqlDatabase takes ownership of the driver object passed here.
    m_db = QSqlDatabase::addDatabase(new KSQLiteCipherDriver, m_connection);
    m_db.setDatabaseName(m_tempPath);
    m_db.setPassword(m_key);
    if (!m_db.open())
        return fail(m_db.lastError().text());
    // Set as soon as the file is open, so the destructor cleans up even if starting the
    // transaction or creating the schema fails.
    m_open = true;
    if (!m_db.transaction())
        return fail(m_db.lastError().text());
    for (const QString &statement : schemaStatements()) {
        if (!exec(statement))
            return false;
    }
    return true;
}

bool BankBuilder::finish()
{
    if (!m_open)
        return fail(QStringLiteral("bank not open"));
    // Any recorded error blocks the commit. The transaction stays open and the destructor rolls it
    // back and deletes the file.
    if (!m_error.isEmpty())
        return false;
    if (!m_db.commit())
        return fail(m_db.lastError().text());
    // The database is closed before the rename so the file is no longer held open. Clearing m_open
    // stops the destructor from trying to remove the temporary file.
    m_db.close();
    m_open = false;
    // The finished file takes the place of an older bank in one step.
    const QString target = databasePath();
    // The C library rename is used because QFile::rename refuses to overwrite an existing file. If
    // the rename fails, the committed temporary file stays on disk.
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("cannot move %1 into place").arg(target));
    return true;
}

// Runs one statement on the open bank. With no values it executes the text directly; otherwise it
// prepares the statement and binds the values positionally in list order. If prepare fails, exec
// is not attempted. The error message starts with the statement text.
bool BankBuilder::exec(const QString &statement, const QVariantList &values)
{
    if (!m_open)
        return fail(QStringLiteral("bank not open"));
    QSqlQuery q(m_db);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(statement);
    } else {
        ok = q.prepare(statement);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok)
        return fail(QStringLiteral("%1: %2").arg(statement, q.lastError().text()));
    return true;
}

// QHash default-constructs a missing entry as 0, so each named counter starts at 1. For example,
// the first "tQue" id is 1 and the next is 2.
int BankBuilder::nextId(const QString &counter)
{
    return ++m_counters[counter];
}

int BankBuilder::nextOrder(const QString &scope)
{
    // The "ord:" prefix keeps order counters apart from id counters. Callers put the parent id
    // into the scope, so numbering restarts at 1 under each parent: "tCate/0" and "tCate/5" count
    // independently.
    return ++m_counters[QStringLiteral("ord:") + scope];
}

// The caller chooses the type id, and it is returned unchanged, or -1 on failure. The score is
// fixed at 1, and ord follows the order of calls.
int BankBuilder::addQuestionType(int id, const QString &name, const QString &memo, int examCount)
{
    if (!exec(QStringLiteral("insert into tQueType (queTypeId, queTypeName, memo, score, ord, exam_count) "
                             "values (?, ?, ?, ?, ?, ?)"),
              {id, name, memo, 1, nextOrder(QStringLiteral("types")), examCount}))
        return -1;
    return id;
}

bool BankBuilder::addConfig(const QString &key, const QString &value, const QString &memo)
{
    // Null strings become empty strings, so the columns hold '' rather than NULL; a default
    // QString() memo is stored as ''.
    return exec(QStringLiteral("insert into sysConfig (key, value, memo) values (?, ?, ?)"),
                {key, value.isNull() ? QStringLiteral("") : value, memo.isNull() ? QStringLiteral("") : memo});
}

int BankBuilder::addChapter(const QString &bank, int parentId, const QString &name, int hType, int proType)
{
    // The bank name goes into the table name, so it is checked against the known prefixes before
    // any SQL is built.
    if (!kBanks.contains(bank)) {
        fail(QStringLiteral("unknown bank %1").arg(bank));
        return -1;
    }
    const int id = nextId(bank + QStringLiteral("Cate"));
    // Siblings are numbered per bank and parent. Three chapters under parent 5 in bank t get ord
    // 1, 2 and 3.
    const int ord = nextOrder(QStringLiteral("%1Cate/%2").arg(bank).arg(parentId));
    bool ok;
    // Only ytCate has H_type and proType; for the other banks those arguments are dropped.
    if (bank == QLatin1String("yt"))
        ok = exec(QStringLiteral("insert into ytCate (cateId, cateName, faId, ord, choose, H_type, proType) "
                                 "values (?, ?, ?, ?, '0', ?, ?)"),
                  {id, name, parentId, ord, hType, proType});
    else
        ok = exec(QStringLiteral("insert into %1Cate (cateId, cateName, faId, ord, choose) values (?, ?, ?, ?, '0')")
                      .arg(bank),
                  {id, name, parentId, ord});
    return ok ? id : -1;
}

// Adds a question group under a chapter or paper. A null stem is stored as ''. The bank is not
// checked here, so callers pass only known prefixes.
int BankBuilder::addGroup(const QString &bank, int cateId, int typeId, const QString &stem)
{
    const int id = nextId(bank + QStringLiteral("CateList"));
    const int ord = nextOrder(QStringLiteral("%1CateList/%2").arg(bank).arg(cateId));
    if (!exec(QStringLiteral("insert into %1CateList (cateListId, cateId, queTypeId, publicQueText, ord) "
                             "values (?, ?, ?, ?, ?)").arg(bank),
              {id, cateId, typeId, stem.isNull() ? QStringLiteral("") : stem, ord}))
        return -1;
    return id;
}

// Inserts the question, then one option row per entry in list order, each with an id from the
// bank's QueOpt counter. If an option insert fails, the function returns -1 even though the
// question row was already written inside the transaction.
int BankBuilder::addQuestion(const QString &bank, int groupId, const QString &text, const QString &answer,
                             const QString &prompt, const QList<Option> &options)
{
    const int id = nextId(bank + QStringLiteral("Que"));
    const int ord = nextOrder(QStringLiteral("%1Que/%2").arg(bank).arg(groupId));
    if (!exec(QStringLiteral("insert into %1Que (queId, cateListId, queText, answer, prompt, ord, IsDel, "
                             "userStatus, userFav) values (?, ?, ?, ?, ?, ?, '0', '0', '0')").arg(bank),
              {id, groupId, text, answer, prompt.isNull() ? QStringLiteral("") : prompt, ord}))
        return -1;
    for (const Option &option : options) {
        const int optId = nextId(bank + QStringLiteral("QueOpt"));
        if (!exec(QStringLiteral("insert into %1QueOpt (optId, optName, optText, queId) values (?, ?, ?, ?)").arg(bank),
                  {optId, option.first, option.second, id}))
            return -1;
    }
    return id;
}

bool BankBuilder::addOutline(const QString &id, const QString &title, const QString &content)
{
    return exec(QStringLiteral("insert into examOutline (id, title, content) values (?, ?, ?)"), {id, title, content});
}

bool BankBuilder::addKnowledgeNode(int treeId, int faId, const QString &name, const QString &con,
                                   const QString &descript)
{
    return exec(QStringLiteral("insert into kTree (treeId, faId, name, con, descript) values (?, ?, ?, ?, ?)"),
                {treeId, faId, name, con, descript});
}

bool BankBuilder::addTag(int tId, int treeId, const QString &name)
{
    return exec(QStringLiteral("insert into kTags (tId, treeId, tagName) values (?, ?, ?)"), {tId, treeId, name});
}

// The second id is written into the queId column as given; addDescription passes a group id for
// group types and a question id otherwise.
bool BankBuilder::addTagLink(int tId, int questionOrGroupId, int typeId)
{
    return exec(QStringLiteral("insert into kTagsQue (tId, queId, queTypeId) values (?, ?, ?)"),
                {tId, questionOrGroupId, typeId});
}

// Video categories are always top level (faid 0), with ord following the order of calls.
int BankBuilder::addVideoCategory(const QString &name)
{
    const int id = nextId(QStringLiteral("vCate"));
    if (!exec(QStringLiteral("insert into vCate (cateId, cateName, faid, ord) values (?, ?, 0, ?)"),
              {id, name, nextOrder(QStringLiteral("vCate"))}))
        return -1;
    return id;
}

int BankBuilder::addVideoLesson(int cateId, const QString &title, const QString &teacher,
                                const QString &duration, const QString &address)
{
    // Lesson ord restarts at 1 in each category; the playback columns start at '0' or ''.
    const int id = nextId(QStringLiteral("vCateList"));
    if (!exec(QStringLiteral("insert into vCateList (cateListId, cateId, title, ord, teacher, duration, url, "
                             "choose, VideoSize, PlaybackProgress, LocalVideoPath, EndTime) "
                             "values (?, ?, ?, ?, ?, ?, ?, '0', '0', '0', '', '')"),
              {id, cateId, title, nextOrder(QStringLiteral("vCateList/%1").arg(cateId)), teacher, duration, address}))
        return -1;
    return id;
}

bool BankBuilder::setUser(const QString &phone, const QString &secondId)
{
    // Writes one registration row with regKey "1" and an empty user name.
    return exec(QStringLiteral("insert into sysRegInfo (regKey, userName, userTel, userIDCard) values (?, ?, ?, ?)"),
                {QStringLiteral("1"), QStringLiteral(""), phone, secondId});
}

// Draws a placeholder picture of the given size and saves it under images/. A width or height of
// zero or less is rejected before any drawing.
bool BankBuilder::addImage(const QString &fileName, int width, int height, const QString &caption)
{
    if (width <= 0 || height <= 0)
        return fail(QStringLiteral("bad picture size for %1").arg(fileName));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    {
        // The painter lives in its own block, so painting ends when it is destroyed, before the
        // image is saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(85, 170, 0), 2));
        p.drawRect(1, 1, width - 3, height - 3);
        // A simple figure: concentric rings, as on a tongue or pulse chart.
        p.setPen(QPen(QColor(200, 90, 60), 1.5));
        // The rings' radii are 1/8, 2/8 and 3/8 of each side. For a 200x60 image the horizontal
        // radii are 25, 50 and 75, and the vertical ones 7.5, 15 and 22.5.
        const QPointF centre(width / 2.0, height / 2.0);
        for (int r = 1; r <= 3; ++r)
            p.drawEllipse(centre, width * r / 8.0, height * r / 8.0);
        // Text needs fonts, which Qt provides only once a QGuiApplication exists. Under a plain
        // QCoreApplication, or with an empty caption, the picture has only the border and rings.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !caption.isEmpty()) {
            QFont font(QStringLiteral("WenQuanYi Micro Hei"));
            // Font size is one eighth of the height, kept between 8 and 18 pixels: a height of 60
            // gives 7, raised to 8, and 180 gives 22, lowered to 18.
            font.setPixelSize(qBound(8, height / 8, 18));
            p.setFont(font);
            p.setPen(QColor(40, 40, 40));
            p.drawText(QRect(4, height - font.pixelSize() - 8, width - 8, font.pixelSize() + 6),
                       Qt::AlignCenter, caption);
        }
    }
    // QImage::save picks the file format from the file name's suffix.
    const QString path = QDir(m_folder).absoluteFilePath(QStringLiteral("images/") + fileName);
    if (!image.save(path))
        return fail(QStringLiteral("cannot write %1").arg(path));
    return true;
}

bool BankBuilder::addDescriptionFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(path));
    // The whole file is read at once and decoded as UTF-8.
    return addDescription(QString::fromUtf8(file.readAll()));
}

// Parses a description in which each non-blank line that does not start with '#' reads "KEYWORD:
// rest", with fields separated by '|'. State carried from line to line holds the current bank, the
// open chapter at each level, the current paper and group, and one pending question. ID, OPT, ANS
// and EXP lines attach to the pending question, which is written by flush only when the next Q,
// CHAPTER, PAPERSET, PAPER or GROUP line arrives, or at the end. KTAGQUE links are resolved after
// all lines, so they may name labels defined further down.
bool BankBuilder::addDescription(const QString &text)
{
    struct PendingQuestion {
        bool active = false;
        QString text, answer, prompt, label;
        QList<Option> options;
        int line = 0;
    };
    // A tag link waiting for its label to be known; the line number is kept for the error message.
    struct Link {
        int tId;
        QString label;
        int line;
    };
    // What a question label resolves to when its tag links are written.
    struct Labelled {
        int queId;
        int groupId;
        int typeId;
    };

    QString bank = QStringLiteral("t");
    // Indexed by chapter level 1 to 3; index 0 is unused, and 0 means no chapter is open at that
    // level.
    int chapters[4] = {0, 0, 0, 0};
    int paper = 0;
    // -1 means no group is open. It is reset on every chapter or paper change, so a Q line there
    // needs a new GROUP first.
    int groupId = -1;
    int groupType = 0;
    // Counts questions already written in the current group, so that single-question types can be
    // held to one.
    int groupQuestions = 0;
    // Options given after GROUP and before the first Q. Matching questions without options of
    // their own use these.
    QList<Option> groupOptions;
    PendingQuestion q;
    QList<Link> links;
    QHash<QString, Labelled> labels;
    int lastVideoCategory = -1;
    int lineNo = 0;

    auto where = [&](int line) { return QStringLiteral("line %1: ").arg(line); };

    // Writes the pending question, if any, and clears it. A question with no options in a
    // matching-type group receives the group's shared options. A label is recorded with the group
    // id and type for later tag links. Returns true when nothing is pending.
    auto flush = [&]() -> bool {
        if (!q.active)
            return true;
        q.active = false;
        QList<Option> options = q.options;
        if (options.isEmpty() && QuestionTypes::cellOf(groupType) == QuestionTypes::Cell::Matching)
            options = groupOptions;
        const int id = addQuestion(bank, groupId, q.text, q.answer, q.prompt, options);
        if (id < 0)
            return false;
        if (!q.label.isEmpty())
            labels.insert(q.label, {id, groupId, groupType});
        ++groupQuestions;
        return true;
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        ++lineNo;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line with no colon, or one that starts with a colon, is rejected. Only the first colon
        // splits the line, so "Q: ratio 1:2" gives the keyword Q and the rest "ratio 1:2".
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            return fail(where(lineNo) + QStringLiteral("no directive"));
        // Keywords are upper-cased, so directives match regardless of case.
        const QString keyword = line.left(colon).trimmed().toUpper();
        const QString rest = line.mid(colon + 1).trimmed();
        // Splits rest into exactly count fields. Extra pieces are joined back into the last field
        // and missing ones are padded with "": fields(2) on "a|b|c" gives ["a", "b|c"], and on "a"
        // gives ["a", ""].
        auto fields = [&](int count) {
            QStringList parts = rest.split(QLatin1Char('|'));
            while (parts.size() > count) {
                const QString last = parts.takeLast();
                parts.last() += QLatin1Char('|') + last;
            }
            for (QString &p : parts)
                p = p.trimmed();
            while (parts.size() < count)
                parts << QStringLiteral("");
            return parts;
        };

        // TYPE: id|name|memo|examCount. Numeric fields go through toInt, which turns non-numbers
        // into 0.
        if (keyword == QLatin1String("TYPE")) {
            const QStringList f = fields(4);
            if (addQuestionType(f[0].toInt(), f[1], f[2], f[3].toInt()) < 0)
                return false;
        } else if (keyword == QLatin1String("CONFIG")) {
            const QStringList f = fields(3);
            if (!addConfig(f[0], f[1], f[2]))
                return false;
        } else if (keyword == QLatin1String("IMAGE")) {
            const QStringList f = fields(4);
            if (!addImage(f[0], f[1].toInt(), f[2].toInt(), f[3]))
                return false;
        } else if (keyword == QLatin1String("OUTLINE")) {
            const QStringList f = fields(3);
            if (!addOutline(f[0], f[1], f[2]))
                return false;
        } else if (keyword == QLatin1String("REGINFO")) {
            const QStringList f = fields(2);
            if (!setUser(f[0], f[1]))
                return false;
        } else if (keyword.startsWith(QLatin1String("CHAPTER")) && keyword.size() == 8) {
            if (!flush())
                return false;
            const int level = keyword.at(7).digitValue();
            if (level < 1 || level > 3)
                return fail(where(lineNo) + QStringLiteral("chapter level 1 to 3"));
            if (bank != QLatin1String("t"))
                return fail(where(lineNo) + QStringLiteral("chapters belong to the main bank"));
            // The parent is the open chapter one level up, and a level-1 chapter has parent 0.
            const int parent = level == 1 ? 0 : chapters[level - 1];
            if (level > 1 && parent == 0)
                return fail(where(lineNo) + QStringLiteral("chapter without parent"));
            const int id = addChapter(bank, parent, rest);
            if (id < 0)
                return false;
            chapters[level] = id;
            // Opening a chapter closes every deeper level, so a CHAPTER3 that follows a new
            // CHAPTER2 goes under that new chapter.
            for (int l = level + 1; l <= 3; ++l)
                chapters[l] = 0;
            groupId = -1;
        } else if (keyword == QLatin1String("PAPERSET")) {
            if (!flush())
                return false;
            // The set name is lower-cased and must be a bank prefix; "t" switches back to the main
            // bank, where chapters apply again.
            const QString name = rest.toLower();
            if (!kBanks.contains(name))
                return fail(where(lineNo) + QStringLiteral("unknown paper set %1").arg(rest));
            bank = name;
            paper = 0;
            groupId = -1;
        } else if (keyword == QLatin1String("PAPER")) {
            if (!flush())
                return false;
            if (bank == QLatin1String("t"))
                return fail(where(lineNo) + QStringLiteral("PAPER outside a paper set"));
            // PAPER: name|hType|proType creates a top-level Cate row in the current paper set.
            // Only yt keeps the last two fields.
            const QStringList f = fields(3);
            paper = addChapter(bank, 0, f[0], f[1].toInt(), f[2].toInt());
            if (paper < 0)
                return false;
            groupId = -1;
        } else if (keyword == QLatin1String("GROUP")) {
            if (!flush())
                return false;
            const QStringList f = fields(2);
            int cate = 0;
            // In the main bank the group goes under the deepest open chapter. With chapters {_, 4,
            // 9, 0}, the search skips level 3 and picks 9.
            if (bank == QLatin1String("t")) {
                for (int l = 3; l >= 1 && cate == 0; --l)
                    cate = chapters[l];
            } else {
                cate = paper;
            }
            if (cate == 0)
                return fail(where(lineNo) + QStringLiteral("group outside a chapter or paper"));
            groupType = f[0].toInt();
            groupId = addGroup(bank, cate, groupType, f[1]);
            if (groupId < 0)
                return false;
            groupQuestions = 0;
            groupOptions.clear();
        } else if (keyword == QLatin1String("Q")) {
            if (!flush())
                return false;
            if (groupId < 0)
                return fail(where(lineNo) + QStringLiteral("question outside a group"));
            // Checked after flush, so the question just written is already counted; a second Q in
            // a single-question group fails.
            if (!QuestionTypes::isGroup(groupType) && groupQuestions > 0)
                return fail(where(lineNo) + QStringLiteral("a group of type %1 holds one question").arg(groupType));
            q = PendingQuestion();
            q.active = true;
            q.text = rest;
            q.line = lineNo;
        } else if (keyword == QLatin1String("ID")) {
            if (!q.active)
                return fail(where(lineNo) + QStringLiteral("ID outside a question"));
            q.label = rest;
        } else if (keyword == QLatin1String("OPT")) {
            // OPT: letter|text. It attaches to the pending question, or otherwise to the open
            // group's shared options.
            const QStringList f = fields(2);
            if (q.active)
                q.options << Option(f[0], f[1]);
            else if (groupId >= 0)
                groupOptions << Option(f[0], f[1]);
            else
                return fail(where(lineNo) + QStringLiteral("option outside a question"));
        } else if (keyword == QLatin1String("ANS")) {
            if (!q.active)
                return fail(where(lineNo) + QStringLiteral("answer outside a question"));
            q.answer = rest;
        } else if (keyword == QLatin1String("EXP")) {
            if (!q.active)
                return fail(where(lineNo) + QStringLiteral("analysis outside a question"));
            q.prompt = rest;
        } else if (keyword == QLatin1String("KNODE")) {
            const QStringList f = fields(5);
            if (!addKnowledgeNode(f[0].toInt(), f[1].toInt(), f[2], f[3], f[4]))
                return false;
        } else if (keyword == QLatin1String("KTAG")) {
            const QStringList f = fields(3);
            if (!addTag(f[0].toInt(), f[1].toInt(), f[2]))
                return false;
        } else if (keyword == QLatin1String("KTAGQUE")) {
            // KTAGQUE: tId|label. The link is stored and written after the last line.
            const QStringList f = fields(2);
            links << Link{f[0].toInt(), f[1], lineNo};
        } else if (keyword == QLatin1String("VCATE")) {
            const QStringList f = fields(2);
            // The category name is taken from the second field.
            lastVideoCategory = addVideoCategory(f[1]);
            if (lastVideoCategory < 0)
                return false;
        } else if (keyword == QLatin1String("VLESSON")) {
            if (lastVideoCategory < 0)
                return fail(where(lineNo) + QStringLiteral("lesson outside a category"));
            // VLESSON: title|teacher|duration|address, placed under the most recent VCATE.
            const QStringList f = fields(4);
            if (addVideoLesson(lastVideoCategory, f[0], f[1], f[2], f[3]) < 0)
                return false;
        } else {
            return fail(where(lineNo) + QStringLiteral("unknown directive %1").arg(keyword));
        }
    }
    // Writes the last pending question before the links are resolved.
    if (!flush())
        return false;

    for (const Link &link : links) {
        if (!labels.contains(link.label))
            return fail(where(link.line) + QStringLiteral("unknown question label %1").arg(link.label));
        const Labelled &l = labels.value(link.label);
        // Group-type labels link the tag to their group id; other labels link it to the question
        // id.
        const bool group = QuestionTypes::isGroup(l.typeId);
        if (!addTagLink(link.tId, group ? l.groupId : l.queId, l.typeId))
            return false;
    }
    return true;
}

bool BankBuilder::addSynthetic(const SyntheticSize &size)
{
    // A fixed seed makes the same size produce the same bank on every run.
    QRandomGenerator rng(20261212);
    // Parallel to typeNames: types[i] is registered with the name typeNames[i].
    const QList<int> types = {1, 2, 3, 4, 6, 7, 10, 11, 12, 14, 16};
    const QStringList typeNames = {QStringLiteral("A1型题"), QStringLiteral("A2型题"), QStringLiteral("A3型题"),
                                   QStringLiteral("A4型题"), QStringLiteral("X型题"), QStringLiteral("B1型题"),
                                   QStringLiteral("填空题"), QStringLiteral("判断题"), QStringLiteral("简答题"),
                                   QStringLiteral("论述题"), QStringLiteral("病案分析题")};
    for (int i = 0; i < types.size(); ++i) {
        if (addQuestionType(types[i], typeNames[i], typeNames[i] + QStringLiteral("说明"), 10) < 0)
            return false;
    }
    // Configuration rows are written before any content; their individual results are covered by
    // the final error check.
    addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[SYN]"), QStringLiteral("合成题库"));
    addConfig(QStringLiteral("sysTypeGoods"), QStringLiteral("C"));
    addConfig(QStringLiteral("sysKeMu"), QStringLiteral("SYN01"));
    addConfig(QStringLiteral("sysDataSynchronization"), QStringLiteral("[{\"id\":0,\"sysTime\":\"0\",\"tableName\":\"tQueLog\"}]"));
    for (const QString &n : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("7"),
                             QStringLiteral("8"), QStringLiteral("9")})
        addConfig(QStringLiteral("sysGoodsHave") + n, QStringLiteral("Y"));
    addConfig(QStringLiteral("FindTextTagList"), QStringLiteral(""));

    for (int i = 0; i < size.images; ++i) {
        // Pictures alternate in height: even indices are 180 pixels high and odd ones 60.
        const int h = (i % 2) ? 60 : 180;
        if (!addImage(QStringLiteral("syn%1.png").arg(i), 200, h, QString()))
            return false;
    }

    // Three chapter levels: roughly 1/60 of the chapters at the top, five below each, the rest leaves.
    const int level1 = qMax(1, size.chapters / 60);
    // For 600 chapters this gives 10 top chapters, 50 middle ones and 540 leaves. For 30 chapters
    // it gives 1, 5 and 24.
    const int level2 = qMax(level1, level1 * 5);
    const int level3 = qMax(1, size.chapters - level1 - level2);
    QList<int> tops, middles, leaves;
    for (int i = 0; i < level1; ++i)
        tops << addChapter(QStringLiteral("t"), 0, QStringLiteral("第%1篇 合成学科").arg(i + 1));
    for (int i = 0; i < level2; ++i)
        middles << addChapter(QStringLiteral("t"), tops[i % tops.size()], QStringLiteral("第%1章 合成章节").arg(i + 1));
    for (int i = 0; i < level3; ++i)
        leaves << addChapter(QStringLiteral("t"), middles[i % middles.size()], QStringLiteral("第%1节 合成小节").arg(i + 1));
    // Chapter inserts are not checked one by one; fail keeps the first error, and this check
    // catches it.
    if (!m_error.isEmpty())
        return false;

    // The target average number of options per question. Each choice question takes round(target *
    // made) minus the options already made, so the running total follows the target. With 100
    // questions and 450 options: question 1 gets 5, and question 2 gets 9 minus 5, which is 4.
    // Every count is then kept between 2 and 6.
    const double optionsPerChoice = size.questions > 0 ? double(size.options) / size.questions : 0.0;
    const QStringList letters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                 QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")};
    int made = 0;
    int optionsMade = 0;
    int groupNo = 0;
    while (made < size.questions) {
        // Groups go to the leaves round-robin, and each group's type is drawn at random from the
        // list.
        const int leaf = leaves[groupNo % leaves.size()];
        const int type = types[rng.bounded(types.size())];
        const QuestionTypes::Type &rules = QuestionTypes::type(type);
        const bool group = rules.group;
        // Group types get three sub-questions sharing one case stem; the last group is cut short
        // once the requested number of questions is reached.
        const int subCount = group ? 3 : 1;
        ++groupNo;
        const int gid = addGroup(QStringLiteral("t"), leaf, type,
                                 group ? QStringLiteral("病例%1：患者，男，45岁，反复胃脘胀痛3年。").arg(groupNo) : QString());
        if (gid < 0)
            return false;
        for (int s = 0; s < subCount && made < size.questions; ++s) {
            ++made;
            QList<Option> options;
            QString answer;
            const bool choice = rules.cell == QuestionTypes::Cell::Choice || rules.cell == QuestionTypes::Cell::Matching;
            const bool yesNo = rules.cell == QuestionTypes::Cell::YesNo;
            if (choice || yesNo) {
                int count = yesNo ? 2 : int(optionsPerChoice * (made) + 0.5) - optionsMade;
                count = qBound(2, count, 6);
                if (yesNo) {
                    options << Option(QStringLiteral("A"), QStringLiteral("正确"))
                            << Option(QStringLiteral("B"), QStringLiteral("错误"));
                } else {
                    for (int o = 0; o < count; ++o)
                        options << Option(letters[o], QStringLiteral("合成选项%1-%2").arg(made).arg(letters[o]));
                }
                optionsMade += options.size();
                // The answer is a random letter within the options. Types that need at least two
                // letters get "AC" when more than two options exist.
                answer = letters[rng.bounded(options.size())];
                if (rules.atLeastTwoLetters && options.size() > 2)
                    answer = letters[0] + letters[2];
            } else {
                answer = QStringLiteral("参考答案%1").arg(made);
            }
            QString text = QStringLiteral("合成题目%1：关于脾胃的生理功能，下列哪项正确？").arg(made);
            // Every 97th question refers to a picture. With 10 pictures, question 97 names
            // syn7.png.
            if (made % 97 == 0)
                text += QStringLiteral("[syn%1.png]").arg(made % qMax(1, size.images));
            const int qid = addQuestion(QStringLiteral("t"), gid, text, answer,
                                        QStringLiteral("解析%1：脾主运化，胃主受纳。").arg(made), options);
            if (qid < 0)
                return false;
            // About a third of the questions carry the user's state.
            const int r = int(rng.bounded(9));
            // r runs from 0 to 8: 0 gives status "2", and 1 or 2 give status "3". The update finds
            // the row by the id just returned.
            if (r < 3) {
                const QString status = r == 0 ? QStringLiteral("2") : QStringLiteral("3");
                const QString when = QStringLiteral("2026-%1-%2 08:%3:00:000")
                                         .arg(1 + made % 12, 2, 10, QLatin1Char('0'))
                                         .arg(1 + made % 28, 2, 10, QLatin1Char('0'))
                                         .arg(made % 60, 2, 10, QLatin1Char('0'));
                if (!exec(QStringLiteral("update tQue set userStatus=?, userAnswer=?, userTime=?, userFav=?, "
                                         "userNote=? where queId=?"),
                          {status, answer, when, (made % 5 == 0) ? QStringLiteral("1") : QStringLiteral("0"),
                           (made % 7 == 0) ? QStringLiteral("笔记%1").arg(made) : QStringLiteral(""), qid}))
                    return false;
            }
        }
    }

    // Journal rows name a random question id from 1 to size.questions, matching the question
    // counter, which starts at 1.
    for (int i = 0; i < size.journalRows; ++i) {
        const int queId = 1 + int(rng.bounded(qMax(1, size.questions)));
        const int draw = int(rng.bounded(10)); // 8 in 10 answers, a note, a favourite
        const QString when = QStringLiteral("2026-11-%1 10:%2:%3:000")
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                 .arg((i / 60) % 60, 2, 10, QLatin1Char('0'));
        bool ok;
        // Draws 0 to 4 log status "3", 5 to 7 log status "2", 8 logs a note with type '004', and 9
        // logs a favourite with type '005'.
        if (draw < 8)
            ok = exec(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userTime) "
                                     "values (?, '001', ?, ?, ?)"),
                      {queId, draw < 5 ? QStringLiteral("3") : QStringLiteral("2"), QStringLiteral("A"), when});
        else if (draw == 8)
            ok = exec(QStringLiteral("insert into tQueLog (queId, type, userNote, userTime) values (?, '004', ?, ?)"),
                      {queId, QStringLiteral("笔记"), when});
        else
            ok = exec(QStringLiteral("insert into tQueLog (queId, type, userFav, userTime) values (?, '005', '1', ?)"),
                      {queId, when});
        if (!ok)
            return false;
    }
    // Also catches a failed configuration insert whose result was not checked where it ran.
    return m_error.isEmpty();
}

// Runs create, then the description, then finish, stopping at the first failure. On failure the
// builder's destructor removes the temporary file, and the message is copied out only when an
// error pointer is given.
bool BankBuilder::buildFromDescription(const QString &descriptionPath, const QString &folder,
                                       const QString &key, QString *error)
{
    BankBuilder builder(folder, key);
    const bool ok = builder.create() && builder.addDescriptionFile(descriptionPath) && builder.finish();
    if (!ok && error)
        *error = builder.errorString();
    return ok;
}

bool BankBuilder::buildSynthetic(const SyntheticSize &size, const QString &folder, const QString &key,
                                 QString *error)
{
    // Same sequence as buildFromDescription, with generated content in place of a description
    // file.
    BankBuilder builder(folder, key);
    const bool ok = builder.create() && builder.addSynthetic(size) && builder.finish();
    if (!ok && error)
        *error = builder.errorString();
    return ok;
}
