// Data-layer benchmark. Builds the synthetic bank (50,000 questions, 200,000
// options, 600 chapters in three levels, 20,000 journal rows), then times each
// operation through SqliteClass and the same work done directly with the
// SQLCipher C API (prepared statements, the same statements, the same records
// built), and prints the ratio.
//
//   bench_data [--bank DIR] [--quick] [--cache] [--sync]
//   --bank DIR: keep / reuse the bank there (default: a temporary folder)
//   --quick: skip the measurements on the bank without indexes (they take about a minute)
//   --cache: only the page-cache comparison: search, chapter tree and journal on banks of
//            5,000 and 50,000 questions with SQLite's default cache and with the bank-sized
//            one, and the memory they take
//   --sync: only the cost of a durable commit: saving an answer through SqliteClass with
//           synchronous=FULL (the journal's removal not synced) and EXTRA (the data layer's)

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>

#include <sqlcipher/sqlite3.h>

#include "core/SyncStore.h"
#include "core/AnswerStore.h"
#include "BankBuilder.h"
#include "cells/QuestionHtml.h"
#include "core/BankReader.h"
#include "core/DataDelivery.h"
#include "core/PaperStore.h"
#include "core/PublicIniData.h"
#include "core/QuestionStore.h"
#include "core/QuestionTypes.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"
#include "core/StudyConstants.h"
#include "core/SyncTableState.h"

namespace
{

// Every report goes to stdout through this stream. report() flushes it after each row, so progress
// shows during long measurements.
QTextStream out(stdout);
// The key that each raw connection gives to sqlite3_key. It is the same default key that the data
// layer is opened with, so both sides read the same encrypted file.
const QByteArray kKey = StudyConstants::DefaultBankKey.toUtf8();

// Runs work repeats times, timing each run in nanoseconds converted to milliseconds, and returns
// the upper middle of the sorted times. Seven runs, for example, give index 3. repeats must be at
// least 1.
double medianMs(int repeats, const std::function<void()> &work)
{
    QVector<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// --- the C API side
// ---------------------------------------------------------------------------

struct Raw {
    // Null until open() succeeds, and null again after close().
    sqlite3 *db = nullptr;
    // Statements are prepared once per connection and reset for each use, as the
    // data layer keeps its hot statements; finalize() only resets a kept
    // statement.
    QHash<QByteArray, sqlite3_stmt *> kept;
    // Opens an existing file read-write without the create flag, so a missing bank fails here. It
    // sets the key and a 5 s busy timeout, so a lock held by the data layer's own connection is
    // waited out instead of failing at once. The select on sqlite_master is the first read of the
    // file, so it is where the key is put to the test. Because exec goes through prepare(), a
    // statement that cannot be prepared ends the process with code 2 instead of returning false.
    bool open(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return false;
        sqlite3_key(db, kKey.constData(), kKey.size());
        sqlite3_busy_timeout(db, 5000);
        // The same page cache as the data layer gives the bank connection.
        const int kib = SqliteClass::pageCacheKiBFor(QFileInfo(path).size(), SqliteClass::pageCacheLimitKiB());
        if (kib > 0)
            exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kib)).constData());
        // As the data layer's connection: every commit durable (see --sync).
        return exec("PRAGMA synchronous = EXTRA") && exec("select name,sql from sqlite_master where type = 'table'");
    }
    // Every kept statement is finalized before the connection closes, because sqlite3_close does
    // not close a connection that still has unfinalized statements.
    void close()
    {
        for (sqlite3_stmt *s : qAsConst(kept))
            sqlite3_finalize(s);
        kept.clear();
        sqlite3_close(db);
        db = nullptr;
    }
    // Statements are keyed by their SQL text, so each call with the same text returns the same
    // object, reset and with its bindings cleared. A caller must be done with one use before
    // preparing the same text again. Two different texts, as in rawPaper, can be in use at once.
    sqlite3_stmt *prepare(const char *sql)
    {
        const QByteArray key(sql);
        if (sqlite3_stmt *s = kept.value(key)) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            return s;
        }
        sqlite3_stmt *s = nullptr;
        // A statement that fails to prepare prints SQLite's message and the SQL, then ends the
        // whole process with exit code 2.
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            out << "prepare failed: " << sqlite3_errmsg(db) << "\n" << sql << "\n";
            out.flush();
            ::exit(2);
        }
        kept.insert(key, s);
        return s;
    }
    // This only resets, so the statement stays in kept for its next use. sqlite3_finalize itself
    // runs in close().
    static void finalize(sqlite3_stmt *s) { sqlite3_reset(s); }
    // Steps through and discards every row. It returns true only when the statement ran to
    // SQLITE_DONE, so an error part-way through returns false.
    bool exec(const char *sql)
    {
        sqlite3_stmt *s = prepare(sql);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        finalize(s);
        return rc == SQLITE_DONE;
    }
};

// A NULL column gives a null QString. The length comes from sqlite3_column_bytes, called after
// sqlite3_column_text as SQLite requires, so the text is read exactly and not up to a first zero
// byte.
inline QString text(sqlite3_stmt *s, int i)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

// The floor of QuestionStore::loadOptionsOf: a copy of its batching on purpose, so that the
// floor does the same work (the same statements, the same records) without the data layer.
void rawOptions(Raw &raw, QuestionRecords &records)
{
    // These are pointers into records' question vectors, so records must not be resized while they
    // are used.
    QVector<QuestionData *> questions;
    for (MainQuestion &r : records)
        for (QuestionData &q : r.questions)
            questions << &q;
    // Several records may hold the same queId, and each of them receives the options. ids keeps
    // the first-seen order without duplicates.
    QHash<int, QVector<QuestionData *>> byId;
    QList<int> ids;
    for (QuestionData *q : questions) {
        if (!byId.contains(q->queId))
            ids << q->queId;
        byId[q->queId] << q;
    }
    // Ids go in batches of at most 400: 1,000 ids give statements with 400, 400 and 200
    // placeholders. Each placeholder count is a different SQL text, so prepare() keeps one
    // statement per size.
    for (int start = 0; start < ids.size(); start += 400) {
        const int n = qMin(400, ids.size() - start);
        QByteArray sql = "select optId,optName,optText,queId from tQueOpt where queId in (";
        for (int i = 0; i < n; ++i)
            sql += i ? ",?" : "?";
        // Ordering by rowid within each question keeps its options in the order they were stored.
        sql += ") order by queId, rowid";
        sqlite3_stmt *s = raw.prepare(sql.constData());
        for (int i = 0; i < n; ++i)
            sqlite3_bind_int(s, i + 1, ids.at(start + i));
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int queId = sqlite3_column_int(s, 3);
            OptionData o;
            o.optId = sqlite3_column_int(s, 0);
            o.queId = queId;
            o.optName = text(s, 1);
            o.optText = text(s, 2);
            // The option is copied into every question that has this id.
            for (QuestionData *q : byId.value(queId))
                q->options << o;
        }
        Raw::finalize(s);
    }
}

// Reads one page of a chapter, one record per question, ordered by type, group and ord. LIMIT ?,?
// takes first as the offset and count as the length, so 0 and 50 give the first 50. Options are
// then filled by one batched pass over the page.
QuestionRecords rawPage(Raw &raw, int cateId, int first, int count)
{
    sqlite3_stmt *s = raw.prepare("select tCateList.queTypeId,tCateList.publicQueText,tQue.queId, "
                                  "tQue.queText,tQue.answer,tQue.IsDel,"
                                  "tQue.userNote,tQue.userFav,tQue.prompt,tQue.userAnswer,tQue.userStatus,"
                                  "tQue.cateListId  from tCateList ,tQue "
                                  "where tCateList.cateId = ? and tCateList.cateListId ==tQue.cateListId "
                                  "and tQue.IsDel != '1' order by "
                                  "tCateList.queTypeId ,tQue.cateListId, tQue.ord LIMIT ?,?");
    sqlite3_bind_int(s, 1, cateId);
    sqlite3_bind_int(s, 2, first);
    sqlite3_bind_int(s, 3, count);
    QuestionRecords page;
    while (sqlite3_step(s) == SQLITE_ROW) {
        MainQuestion g;
        g.cateId = cateId;
        g.queTypeId = sqlite3_column_int(s, 0);
        g.publicQueText = text(s, 1);
        g.cateListId = sqlite3_column_int(s, 11);
        g.questions.resize(1);
        QuestionData &q = g.questions.first();
        q.queId = sqlite3_column_int(s, 2);
        q.queText = text(s, 3);
        q.answer = text(s, 4);
        q.isDel = sqlite3_column_int(s, 5) != 0;
        q.userNote = text(s, 6);
        q.userFav = sqlite3_column_int(s, 7) != 0;
        q.prompt = text(s, 8);
        q.userAnswer = text(s, 9);
        // The stored status number is mapped to AnswerState by answerStateFromStored.
        q.userStatus = answerStateFromStored(sqlite3_column_int(s, 10));
        page.append(std::move(g));
    }
    Raw::finalize(s);
    rawOptions(raw, page);
    return page;
}

// Four correlated subqueries on the chapter alias c, in column order: undeleted questions,
// distinct questions with status '3', distinct answered questions (status not '0'), and the latest
// answer time among the answered ones. The unary + on a.userStatus is SQLite's way of keeping that
// term from using an index.
const char *kCounts = "(select count(a.queId) from tCateList b, tQue a where "
                      "b.cateId = c.cateId and a.cateListId = b.cateListId "
                      "and a.IsDel != '1'), "
                      "(select count(distinct(a.queId)) from tCateList b, tQue "
                      "d, tQue a where b.cateId = c.cateId "
                      "and d.cateListId = b.cateListId and a.queId = d.queId "
                      "and +a.userStatus = '3' and a.IsDel != '1'), "
                      "(select count(distinct(a.queId)) from tCateList b, tQue "
                      "d, tQue a where b.cateId = c.cateId "
                      "and d.cateListId = b.cateListId and a.queId = d.queId "
                      "and a.userStatus != '0' and a.IsDel != '1'), "
                      "(select max(a.userTime) from tCateList b, tQue a where "
                      "b.cateId = c.cateId and a.cateListId = b.cateListId "
                      "and a.userStatus != '0' and a.IsDel != '1')";

// The children's counts as the data layer reads them from a bank whose queId and cateId are
// the row ids (the synthetic bank's): one pass grouped by chapter. A copy of the data layer's
// statement on purpose: the floor runs the same statement.
const char *kGroupedChildCounts =
    "select c.cateId, c.cateName, c.choose, count(a.queId), "
    "count(distinct case when +a.userStatus = '3' then a.queId end), "
    "count(distinct case when a.userStatus != '0' then a.queId end), "
    "max(case when a.userStatus != '0' then a.userTime end) "
    "from tCate c left join tCateList b on b.cateId = c.cateId "
    "left join tQue a on a.cateListId = b.cateListId and a.IsDel != '1' "
    "where c.faId = ? group by c.cateId order by c.ord, c.cateId";

// Returns one row per child of faId. The left joins keep a child that has no questions, giving it
// count 0 and a time parsed from a NULL text.
QVector<ChapterRow> rawChildrenWithCounts(Raw &raw, int faId)
{
    sqlite3_stmt *s = raw.prepare(kGroupedChildCounts);
    sqlite3_bind_int(s, 1, faId);
    QVector<ChapterRow> list;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ChapterRow r;
        r.id = sqlite3_column_int(s, 0);
        r.name = text(s, 1);
        r.choose = sqlite3_column_int(s, 2);
        r.questions = sqlite3_column_int(s, 3);
        r.right = sqlite3_column_int(s, 4);
        r.answered = sqlite3_column_int(s, 5);
        r.lastAnswer = SqlText::parseTime(text(s, 6));
        list << r;
    }
    Raw::finalize(s);
    return list;
}

// Lists the direct children of faId in ord order. The subquery counts each child's own children,
// which is what the tree uses to tell sections from levels.
QVector<ChapterRow> rawChildrenWithChoice(Raw &raw, int faId)
{
    sqlite3_stmt *s = raw.prepare("select c.cateId,c.cateName,c.choose,(select count(cateId) "
                                  "from tCate k where k.faId = "
                                  "c.cateId) from tCate c where c.faId =? ORDER BY c.ord");
    sqlite3_bind_int(s, 1, faId);
    QVector<ChapterRow> list;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ChapterRow r;
        r.id = sqlite3_column_int(s, 0);
        r.name = text(s, 1);
        r.choose = sqlite3_column_int(s, 2);
        r.children = sqlite3_column_int(s, 3);
        list << r;
    }
    Raw::finalize(s);
    return list;
}

// kCounts starts at column 3, after cateId, cateName and ord, so the counts are read from columns
// 3 to 6. An id with no row gives an empty optional.
std::optional<ChapterRow> rawStatistics(Raw &raw, int cateId)
{
    const QByteArray sql = QByteArray("select c.cateId, c.cateName, c.ord, ") + kCounts +
                           " from tCate c where c.cateId = ? order by c.ord";
    sqlite3_stmt *s = raw.prepare(sql.constData());
    sqlite3_bind_int(s, 1, cateId);
    std::optional<ChapterRow> r;
    if (sqlite3_step(s) == SQLITE_ROW) {
        ChapterRow read;
        read.id = sqlite3_column_int(s, 0);
        read.name = text(s, 1);
        read.questions = sqlite3_column_int(s, 3);
        read.right = sqlite3_column_int(s, 4);
        read.answered = sqlite3_column_int(s, 5);
        read.lastAnswer = SqlText::parseTime(text(s, 6));
        r = read;
    }
    Raw::finalize(s);
    return r;
}

// The keyword becomes a LIKE pattern through containsPattern, and ESCAPE '\' makes the pattern's
// backslash escapes count. The type name is looked up in the preloaded map and stays empty for an
// unknown id.
QVector<SearchHit> rawSearch(Raw &raw, const QString &keyword, const QMap<int, QString> &typeNames)
{
    sqlite3_stmt *s = raw.prepare("select a.cateName, c.queText, d.queTypeId,a.cateId, "
                                  "b.publicQueText,c.queId,c.prompt from tCate a, tCateList b, "
                                  "tQue c,tQueType d where a.cateId = b.cateId and b.cateListId = "
                                  "c.cateListId and b.queTypeId = d.queTypeId and  "
                                  "c.IsDel != '1' and c.queText LIKE ? ESCAPE '\\' order by c.queId");
    const QByteArray pattern = SqlText::containsPattern(keyword).toUtf8();
    sqlite3_bind_text(s, 1, pattern.constData(), pattern.size(), SQLITE_TRANSIENT);
    QVector<SearchHit> hits;
    while (sqlite3_step(s) == SQLITE_ROW) {
        SearchHit h;
        h.chapterName = text(s, 0);
        h.questionText = text(s, 1);
        h.typeId = sqlite3_column_int(s, 2);
        h.typeName = typeNames.value(h.typeId);
        h.chapterId = sqlite3_column_int(s, 3);
        h.stem = text(s, 4);
        h.questionId = sqlite3_column_int(s, 5);
        h.prompt = text(s, 6);
        hits.append(std::move(h));
    }
    Raw::finalize(s);
    return hits;
}

// type is a question type id. count is how many groups are drawn for a group type, and how many
// questions for any other type.
struct Section {
    int type;
    int count;
};

// Builds the floor of a random paper section by section. For a group type it draws count random
// groups, then each group's questions in ord order. For any other type it draws count random
// questions across groups. The results are appended in section order.
QuestionRecords rawPaper(Raw &raw, const QList<Section> &sections)
{
    QuestionRecords all;
    for (const Section &sec : sections) {
        if (QuestionTypes::isGroup(sec.type)) {
            sqlite3_stmt *g = raw.prepare("select a.cateId,b.queTypeId,b.publicQueText,b.cateListId from tCate "
                                          "a,tCateList b  "
                                          "where  a.cateId = b.cateId and b.queTypeId =? order by random()  "
                                          "limit 0, ?");
            sqlite3_bind_int(g, 1, sec.type);
            sqlite3_bind_int(g, 2, sec.count);
            sqlite3_stmt *q = raw.prepare("select "
                                          "queId,queText,answer,IsDel,userNote,"
                                          "userStatus,userAnswer,userTime,userFav,"
                                          "prompt from tQue where cateListId = ? and "
                                          "IsDel != '1' order by ord");
            while (sqlite3_step(g) == SQLITE_ROW) {
                QuestionRecords group;
                // q is reset and rebound for each drawn group while g keeps stepping. The two have
                // different SQL texts, so prepare() keeps them apart.
                sqlite3_reset(q);
                sqlite3_bind_int(q, 1, sqlite3_column_int(g, 3));
                while (sqlite3_step(q) == SQLITE_ROW) {
                    MainQuestion r;
                    r.cateId = sqlite3_column_int(g, 0);
                    r.cateListId = sqlite3_column_int(g, 3);
                    r.queTypeId = sec.type;
                    r.publicQueText = text(g, 2);
                    r.questions.resize(1);
                    QuestionData &d = r.questions.first();
                    d.queId = sqlite3_column_int(q, 0);
                    d.cateListId = r.cateListId;
                    d.queText = text(q, 1);
                    d.answer = text(q, 2);
                    d.isDel = sqlite3_column_int(q, 3) != 0;
                    d.userNote = text(q, 4);
                    // The answer is set empty here instead of being read from the selected column.
                    d.userAnswer = QStringLiteral("");
                    d.userTime = SqlText::parseTime(text(q, 7));
                    d.userFav = sqlite3_column_int(q, 8) != 0;
                    d.prompt = text(q, 9);
                    group.append(std::move(r));
                }
                // Options are read per group, so a section of n groups runs n batched option
                // reads.
                rawOptions(raw, group);
                for (MainQuestion &r : group)
                    all.append(std::move(r));
            }
            // Both statements are reset only after every group is read, because g is still being
            // stepped inside the loop.
            Raw::finalize(q);
            Raw::finalize(g);
        } else {
            sqlite3_stmt *s = raw.prepare("select tQue.queId,tQue.queText,tQue.answer,tQue.prompt "
                                          "from tQue,tCateList where  "
                                          "tQue.cateListId = tCateList.cateListId and "
                                          "tCateList.queTypeId=? and tQue.IsDel "
                                          "!= '1'  order by random(),tQue.cateListId limit 0,?");
            sqlite3_bind_int(s, 1, sec.type);
            sqlite3_bind_int(s, 2, sec.count);
            QuestionRecords singles;
            while (sqlite3_step(s) == SQLITE_ROW) {
                MainQuestion r;
                r.queTypeId = sec.type;
                r.questions.resize(1);
                QuestionData &d = r.questions.first();
                d.queId = sqlite3_column_int(s, 0);
                d.queText = text(s, 1);
                d.answer = text(s, 2);
                d.prompt = text(s, 3);
                singles.append(std::move(r));
            }
            Raw::finalize(s);
            rawOptions(raw, singles);
            for (MainQuestion &r : singles)
                all.append(std::move(r));
        }
    }
    return all;
}

// Every chapter's counts as ChapterStore::allChapterCounts reads them: the same statements a
// slice at a time in table order, assembled by the same tally.
QHash<int, ChapterRow> rawAllChapterCounts(Raw &raw)
{
    // The number of rows each run of a slice statement returns.
    const int kSlice = 4096;
    ChapterCountTally tally;
    const auto sliced = [&](const char *sql, const std::function<void(sqlite3_stmt *)> &take) {
        // Keyset paging on rowid. The first slice starts below every rowid, and each next slice
        // resumes after the last rowid seen. A slice shorter than 4,096 ends the loop: 50,000 rows
        // give 12 full slices (49,152 rows) and then one of 848. A count that is an exact multiple
        // needs one more, empty, slice.
        for (qint64 after = std::numeric_limits<qint64>::min();;) {
            sqlite3_stmt *s = raw.prepare(sql);
            sqlite3_bind_int64(s, 1, after);
            sqlite3_bind_int(s, 2, kSlice);
            int rows = 0;
            while (sqlite3_step(s) == SQLITE_ROW) {
                after = sqlite3_column_int64(s, 0);
                take(s);
                ++rows;
            }
            Raw::finalize(s);
            if (rows < kSlice)
                return;
        }
    };
    sliced("select rowid, cateListId, cateId from tCateList where rowid > ? order by rowid limit ?",
           [&](sqlite3_stmt *s) { tally.addGroup(SqlText::columnValue(s, 1), sqlite3_column_int(s, 2)); });
    // The last column packs three tests: 1 for not deleted, 2 for status '3', 4 for answered
    // (status not '0'). coalesce turns a NULL comparison into 0. An undeleted question answered
    // with status '3' gives 1 + 2 + 4 = 7.
    sliced("select rowid, queId, cateListId, coalesce(IsDel != '1', 0) + 2 * coalesce(userStatus = '3', 0) "
           "+ 4 * coalesce(userStatus != '0', 0), userTime from tQue where rowid > ? order by rowid limit ?",
           [&](sqlite3_stmt *s) {
               const int flags = sqlite3_column_int(s, 3);
               // A time is passed only for an undeleted, answered question, matching the
               // max(userTime) condition in kCounts.
               const bool timed = (flags & 1) && (flags & 4);
               tally.addQuestion(SqlText::columnValue(s, 1), SqlText::columnValue(s, 2), flags & 1, flags & 2, flags & 4,
                                 timed ? SqlText::columnValue(s, 4) : QVariant());
           });
    return tally.result();
}

// The simulated-exam tree as the bank reader reads it: the levels, every section's counts from
// the one pass.
int rawTree(Raw &raw)
{
    // Counts the records read over three levels. The one-pass counts are computed at most once,
    // and only when some second-level chapter exists. Every third-level section then takes its
    // figures from that hash, and an id that is missing from it gets a default row.
    int records = 0;
    const QVector<ChapterRow> top = rawChildrenWithChoice(raw, 0);
    records += top.size();
    std::optional<QHash<int, ChapterRow>> counts;
    for (const ChapterRow &t : top) {
        const QVector<ChapterRow> children = rawChildrenWithChoice(raw, t.id);
        records += children.size();
        for (const ChapterRow &c : children) {
            if (!counts)
                counts = rawAllChapterCounts(raw);
            QVector<ChapterRow> sections = rawChildrenWithChoice(raw, c.id);
            for (ChapterRow &section : sections) {
                const ChapterRow counted = counts->value(section.id);
                section.questions = counted.questions;
                section.right = counted.right;
                section.answered = counted.answered;
                section.lastAnswer = counted.lastAnswer;
                section.children = 0;
            }
            records += sections.size();
        }
    }
    return records;
}

// Writes answers for queIds firstQueId to firstQueId + n - 1. Each answer is one transaction
// holding a journal insert and a question update. Literals are bound SQLITE_STATIC because they
// live for the whole program. The local byte arrays are bound SQLITE_TRANSIENT because they are
// gone after each iteration.
void rawSaveAnswers(Raw &raw, int n, int firstQueId)
{
    sqlite3_stmt *ins = raw.prepare("insert into tQueLog (queId, type, userStatus, userAnswer, "
                                    "userTime)  values(?, ?, ?, ?, ?)");
    sqlite3_stmt *upd = raw.prepare("update tQue set userStatus = ? ,userAnswer "
                                    "= ? ,userTime = ? where queId=?");
    for (int i = 0; i < n; ++i) {
        const int queId = firstQueId + i;
        const QByteArray answer = SqlText::storedAnswer(QStringLiteral("AB")).toUtf8();
        const QByteArray now = SqlText::nowText().toUtf8();
        raw.exec("BEGIN");
        sqlite3_reset(ins);
        sqlite3_bind_int(ins, 1, queId);
        sqlite3_bind_text(ins, 2, "001", 3, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, "2", 1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, answer.constData(), answer.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, now.constData(), now.size(), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(upd);
        sqlite3_bind_text(upd, 1, "2", 1, SQLITE_STATIC);
        sqlite3_bind_text(upd, 2, answer.constData(), answer.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(upd, 3, now.constData(), now.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(upd, 4, queId);
        sqlite3_step(upd);
        raw.exec("COMMIT");
    }
    Raw::finalize(ins);
    Raw::finalize(upd);
}

// Reads the journal rows whose lsh is above serial, joined to their question's note and favourite
// flag. A serial of 0 reads them all.
QVector<SyncRow> rawJournal(Raw &raw, int serial)
{
    sqlite3_stmt *s = raw.prepare("select "
                                  "a.lsh,a.queId,a.type,a.userStatus,a."
                                  "userAnswer,a.userTime,b.userNote,b.userFav  "
                                  "from tQueLog a INNER JOIN tQue b  where lsh>? "
                                  "and a.queId=b.queId order by a.lsh");
    sqlite3_bind_int(s, 1, serial);
    QVector<SyncRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        SyncRow r;
        r.lsh = text(s, 0);
        r.queId = text(s, 1);
        r.type = text(s, 2);
        r.userStatus = text(s, 3);
        r.userAnswer = text(s, 4);
        r.time = SqlText::parseTime(reinterpret_cast<const char *>(sqlite3_column_text(s, 5)), sqlite3_column_bytes(s, 5),
                                    true);
        r.userNote = text(s, 6);
        r.userFav = text(s, 7);
        rows.append(std::move(r));
    }
    Raw::finalize(s);
    return rows;
}

// The floor of the HTML conversion: plain replaces and one header read per
// picture.
QString plainHtml(QString t, const QString &dir)
{
    // The escaped pair is replaced before the lone escape. In the other order, "\r\n" would leave
    // a stray "\r" in front of the newline.
    t.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\\n"), QLatin1String("\n"));
    // Angle brackets become their fullwidth forms before any tag is added, so question text cannot
    // turn into markup.
    t.replace(QLatin1Char('<'), QChar(0xFF1C));
    t.replace(QLatin1Char('>'), QChar(0xFF1E));
    // Only the first [name] in the text becomes a picture. Text without a closing bracket after it
    // is left as it is.
    const int open = t.indexOf(QLatin1Char('['));
    const int close = open >= 0 ? t.indexOf(QLatin1Char(']'), open) : -1;
    if (close > open && open >= 0) {
        const QString name = t.mid(open + 1, close - open - 1);
        const QString path = dir + QStringLiteral("/images/") + name;
        // QImageReader::size reads only the file's header. A missing or unreadable file gives
        // height -1, which takes the plain img branch. Pictures taller than 100 px get the extra
        // line breaks in front.
        const int h = QImageReader(path).size().height();
        t.replace(open, close - open + 1,
                  (h > 100 ? QStringLiteral("<br><br/><img src=\"") : QStringLiteral("<img src=\"")) + path +
                      QStringLiteral("\" />"));
        // Newlines are removed only when a picture was placed.
        t.remove(QLatin1Char('\n'));
    }
    return t;
}

// One reported comparison. gui marks operations that run on the GUI thread, and only those count
// toward the slowest GUI-thread figure at the end.
struct Row {
    QString name;
    double ours;
    double floor;
    bool gui;
};
// The wall-time medians. g_cpuRows holds the CPU-time medians. main reads both at the end for the
// largest ratios.
QList<Row> g_rows;
QList<Row> g_cpuRows;

// Declared ahead because reportAlternated, defined first, calls it.
void report(const QString &name, double ours, double floor, bool gui);

// CPU time of all the process's threads in milliseconds, so work done on the bank reader's thread
// is counted too.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the data layer and its floor in turn, run by run, so that a change of
// the machine's load or of what the caches hold falls on both alike; reports
// the two medians of the wall time and, on a second line, of the process's CPU
// time (all threads), which a busy machine does not stretch.
void reportAlternated(const QString &name, int repeats, const std::function<void()> &ours,
                      const std::function<void()> &floor, bool gui)
{
    // a and b hold the wall times of ours and of the floor; ca and cb hold their CPU times.
    QVector<double> a, b, ca, cb;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        // Each side's CPU clock is read just before its wall timer starts, so the two measurements
        // cover the same stretch.
        double c = processCpuMs();
        t.start();
        ours();
        a << t.nsecsElapsed() / 1e6;
        ca << processCpuMs() - c;
        c = processCpuMs();
        t.restart();
        floor();
        b << t.nsecsElapsed() / 1e6;
        cb << processCpuMs() - c;
    }
    for (QVector<double> *v : {&a, &b, &ca, &cb})
        std::sort(v->begin(), v->end());
    // Medians are the upper middle of the sorted runs: 31 runs give index 15.
    report(name, a.at(a.size() / 2), b.at(b.size() / 2), gui);
    const double oursCpu = ca.at(ca.size() / 2), floorCpu = cb.at(cb.size() / 2);
    g_cpuRows << Row{name, oursCpu, floorCpu, gui};
    out << QStringLiteral("%1  CPU  %2 ms  floor %3 ms  ratio %4\n")
               .arg(QString(), -44)
               .arg(oursCpu, 9, 'f', 2)
               .arg(floorCpu, 9, 'f', 2)
               .arg(floorCpu > 0 ? oursCpu / floorCpu : 0.0, 5, 'f', 2);
}

// Records the row for the final summary and prints it with a ratio of ours to the floor. The ratio
// is 0 when the floor took no time.
void report(const QString &name, double ours, double floor, bool gui)
{
    g_rows << Row{name, ours, floor, gui};
    out << QStringLiteral("%1  ours %2 ms  floor %3 ms  ratio %4%5\n")
               .arg(name, -44)
               .arg(ours, 9, 'f', 2)
               .arg(floor, 9, 'f', 2)
               .arg(floor > 0 ? ours / floor : 0.0, 5, 'f', 2)
               .arg(gui ? QStringLiteral("  [GUI thread]") : QString());
    out.flush();
}

} // namespace

// The chapter tree through the bank reader, from the call to its end received on the GUI thread.
void runChapterTree()
{
    // Parts of the tree are received and dropped; only the end matters, and it sets done. receiver
    // lives on this stack frame for as long as the loop waits. waitForIdle then lets the reader
    // finish any remaining work, so the next run starts from an idle reader.
    bool done = false;
    QObject receiver;
    BankRequest<int, ChapterTreeLevel> tree = BankReader::instance().chapterTree();
    tree.onPart(&receiver, [](ChapterTreeLevel) {}).then(&receiver, [&](int) { done = true; });
    // WaitForMoreEvents blocks until something is posted, instead of spinning and adding CPU time
    // to the measurement.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    BankReader::instance().waitForIdle();
}

// Saving answers with synchronous=FULL and with EXTRA on the same connection, in alternating
// rounds so both see the same disk and load. Each answer is one transaction (journal row and
// question update), as the practice pages save it.
int syncComparison(const QString &folder)
{
    // Uses a smaller bank in folder/sync, built on the first run and reused afterwards.
    const QString bank = folder + QStringLiteral("/sync");
    if (!QFile::exists(bank + QStringLiteral("/DarezedAD.db"))) {
        BankBuilder::SyntheticSize size;
        size.questions = 5000;
        size.options = 20000;
        size.chapters = 60;
        size.journalRows = 2000;
        QString error;
        if (!BankBuilder::buildSynthetic(size, bank, StudyConstants::DefaultBankKey, &error)) {
            out << "build failed: " << error << "\n";
            return 1;
        }
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(bank, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder);
    // This check compares the open state with Opened, where the other places use the result's
    // boolean test.
    if (opened.state != SqliteClass::OpenState::Opened) {
        out << "open failed: " << opened.error << "\n";
        return 1;
    }
    const int perRound = 100;
    const int rounds = 10;
    QVector<double> full, extra;
    int queId = 1;
    // There are 20 rounds: odd rounds run with EXTRA and even rounds with FULL, so both settings
    // alternate through the run.
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool isExtra = round % 2 == 1;
        {
            // The query is scoped so that it is gone before the timed saves begin.
            QSqlQuery q(db->database());
            q.exec(isExtra ? QStringLiteral("PRAGMA synchronous = EXTRA") : QStringLiteral("PRAGMA synchronous = FULL"));
        }
        QElapsedTimer t;
        t.start();
        // queId counts up from 1 across all 2,000 saves, and 1 + queId % 5000 keeps every target
        // inside the 5,000-question bank. The first save goes to question 2.
        for (int i = 0; i < perRound; ++i, ++queId)
            if (!db->answers().saveAnswer(1 + queId % 5000, QStringLiteral("AB"), AnswerState::Wrong, journalCode(JournalKind::Answer)))
                qWarning("answer not saved");
        (isExtra ? extra : full) << t.nsecsElapsed() / 1e6 / perRound;
    }
    db->closeDatabase();
    std::sort(full.begin(), full.end());
    std::sort(extra.begin(), extra.end());
    // With 10 values per setting, the median is the value at index 5 of each sorted list.
    const double f = full.at(full.size() / 2), e = extra.at(extra.size() / 2);
    out << QStringLiteral("-- one answer saved (median of %1 rounds of %2, alternated) --\n").arg(rounds).arg(perRound);
    out << QStringLiteral("synchronous=FULL  %1 ms\nsynchronous=EXTRA %2 ms (+%3 ms, x%4)\n")
               .arg(f, 0, 'f', 2)
               .arg(e, 0, 'f', 2)
               .arg(e - f, 0, 'f', 2)
               .arg(e / f, 0, 'f', 2);
    return 0;
}

// Resident memory of the process in KiB.
long residentKiB()
{
    // Reads the VmRSS line, whose value the kernel gives in kB. "VmRSS:   12345 kB" becomes "12345
    // kB" after mid(6) and trimmed(), and its first word is 12345. It returns -1 when the file
    // cannot be read or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The scans of the data layer with SQLite's default page cache and with the
// bank-sized one.
int cacheComparison(const QString &folder)
{
    out << "-- page cache: SQLite's default (2,000 KiB) / sized to the bank "
           "(limit "
        << SqliteClass::pageCacheLimitKiB() / 1024 << " MiB); medians of 7 --\n";
    SqliteClass *db = SqliteClass::getSqliteClass();
    // Each bank size is built once into its own folder, cache-5000 or cache-50000, and reused on
    // later runs.
    for (const int questions : {5000, 50000}) {
        const QString bank = folder + QStringLiteral("/cache-%1").arg(questions);
        if (!QFile::exists(bank + QStringLiteral("/DarezedAD.db"))) {
            BankBuilder::SyntheticSize size;
            size.questions = questions;
            size.options = questions * 4;
            // Chapters scale at 600 per 50,000 questions with a floor of 60, so 5,000 questions
            // get 60 and 50,000 get 600. Journal rows are two fifths of the questions: 2,000 and
            // 20,000.
            size.chapters = qMax(60, questions * 600 / 50000);
            size.journalRows = questions * 2 / 5;
            QString error;
            if (!BankBuilder::buildSynthetic(size, bank, StudyConstants::DefaultBankKey, &error)) {
                out << "build failed: " << error << "\n";
                return 1;
            }
            // The first open and the indexes built after it; not part of the comparison.
            const SqliteClass::OpenResult opened = db->openDatabase(bank, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder);
            // When the open failed, success stands in for the index step, so the open's own error
            // is the one reported below. The connection is closed before either result is checked.
            const BankResult<> indexed = opened ? db->buildMissingIndexes() : BankResult<>::success();
            db->closeDatabase();
            if (!indexed) {
                out << "indexes not built: " << indexed.error() << "\n";
                return 1;
            }
            if (!opened) {
                out << "open failed: " << opened.error << "\n";
                return 1;
            }
        }
        const qint64 bytes = QFileInfo(bank + QStringLiteral("/DarezedAD.db")).size();
        out << QStringLiteral("%1 questions, bank %2 MiB\n").arg(questions).arg(bytes / 1048576.0, 0, 'f', 1);
        // Each bank is measured first with the cache limit set to 0, the run labelled default, and
        // then with the key removed, the run labelled bank-sized.
        for (const bool sized : {false, true}) {
            {
                // Config.ini in the current folder is written and synced in its own scope before
                // the open, which is when the setting is read.
                ConfigIni ini;
                if (sized)
                    ini.remove(QStringLiteral("Data/PageCacheLimitMB"));
                else
                    ini.setValue(QStringLiteral("Data/PageCacheLimitMB"), 0);
                ini.sync();
            }
            const SqliteClass::OpenResult opened = db->openDatabase(bank, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder);
            if (!opened) {
                out << "open failed: " << opened.error << "\n";
                return 1;
            }
            const BankResult<> types = db->loadQuestionTypes();
            if (!types) {
                out << "question types not read: " << types.error() << "\n";
                return 1;
            }
            // The data layer's cache size as it stands after this open, printed as the measured
            // configuration.
            const int cacheKiB = db->pageCacheKiB();
            auto search = [&] {
                const BankResult<QVector<SearchHit>> hits = db->questions().searchQuestions(QStringLiteral("脾"));
                if (!hits)
                    qWarning() << hits.error();
            };
            // A word no question holds: the scan alone, without records to build.
            auto rareSearch = [&] {
                const BankResult<QVector<SearchHit>> hits = db->questions().searchQuestions(QStringLiteral("鸢尾"));
                if (!hits)
                    qWarning() << hits.error();
            };
            auto tree = [&] { runChapterTree(); };
            auto journal = [&] {
                QVector<SyncTableState> list(1);
                list[0].tableName = QStringLiteral("tQueLog");
                if (!db->sync().getJournalSince(list))
                    qWarning("journal not read");
            };
            // Every figure is the median of 7 runs, as the heading says.
            const double searchMs = medianMs(7, search);
            const double rareMs = medianMs(7, rareSearch);
            const double treeMs = medianMs(7, tree);
            const double journalMs = medianMs(7, journal);
            // QString::arg fills the lowest-numbered marker first. So the calls below fill %1 to
            // %8 in order, and the last one, rareMs, lands in %8 earlier in the text.
            out << QStringLiteral("  %1 cache %2 KiB: search (\"脾\", every "
                                  "question) %3 ms, search without hits %8 ms, "
                                  "chapter tree (bank reader) %4 ms, journal %5 ms; "
                                  "SQLite memory %6 MiB, process %7 MiB\n")
                       .arg(sized ? "bank-sized" : "default   ")
                       .arg(cacheKiB)
                       .arg(searchMs, 0, 'f', 1)
                       .arg(treeMs, 0, 'f', 1)
                       .arg(journalMs, 0, 'f', 1)
                       .arg(sqlite3_memory_used() / 1048576.0, 0, 'f', 1)
                       .arg(residentKiB() / 1024.0, 0, 'f', 1)
                       .arg(rareMs, 0, 'f', 1);
            out.flush();
            db->closeDatabase();
        }
    }
    // Leaves Config.ini without the limit key, so later runs in this folder take the behaviour
    // that applies when the key is absent.
    ConfigIni().remove(QStringLiteral("Data/PageCacheLimitMB"));
    return 0;
}

int main(int argc, char **argv)
{
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Only debug messages are dropped; warnings and above reach stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    QString folder;
    // The temporary folder lives until main returns and is removed then. A folder given with
    // --bank is kept for later runs.
    QTemporaryDir temp;
    const QStringList args = app.arguments();
    const int bankArg = args.indexOf(QStringLiteral("--bank"));
    folder = bankArg > 0 && bankArg + 1 < args.size() ? args.at(bankArg + 1) : temp.path();
    // Made absolute because the current directory changes just below, and relative paths would
    // then resolve elsewhere.
    folder = QDir(folder).absolutePath();
    const QString dbPath = folder + QStringLiteral("/DarezedAD.db");
    const QString pristine = folder + QStringLiteral("/pristine.db");
    // Config.ini (the page-cache limit) is read from the bank folder.
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    // --cache and --sync return before the main bank is built or replaced.
    if (args.contains(QStringLiteral("--cache")))
        return cacheComparison(folder);
    if (args.contains(QStringLiteral("--sync")))
        return syncComparison(folder);

    // The bank as built, plus the 40-child chapter, is kept as pristine.db. DarezedAD.db is
    // replaced from it on every run, so each run starts without indexes.
    if (!QFile::exists(pristine)) {
        out << "building the synthetic bank in " << folder << " ...\n";
        out.flush();
        QElapsedTimer t;
        t.start();
        QString error;
        if (!BankBuilder::buildSynthetic(BankBuilder::SyntheticSize(), folder, StudyConstants::DefaultBankKey,
                                         &error)) {
            out << "build failed: " << error << "\n";
            return 1;
        }
        // A chapter with 40 sub-chapters for the chapter-list measurement.
        Raw raw;
        raw.open(dbPath);
        raw.exec("insert into tCate (cateId, cateName, faId, ord, choose) values "
                 "(90000, '四十节', 1, 99, '0')");
        // "cateId in (select faId from tCate) = 0" keeps chapters that are nobody's parent, and
        // "faId != 0" drops top-level ones. The first 40 such leaves by cateId are moved under the
        // new chapter 90000.
        raw.exec("update tCate set faId = 90000 where cateId in (select cateId from "
                 "tCate where cateId in "
                 "(select faId from tCate) = 0 and faId != 0 order by cateId limit 40)");
        raw.close();
        // The copy is taken after that change, so every later run starts with the 40-child chapter
        // already in place.
        QFile::copy(dbPath, pristine);
        out << "built in " << t.elapsed() / 1000.0 << " s\n";
    }
    QFile::remove(dbPath);
    QFile::copy(pristine,
                dbPath); // every run starts from the bank as delivered (no indexes)

    Raw raw;
    if (!raw.open(dbPath)) {
        out << "cannot open the bank\n";
        return 1;
    }
    // Chapters used below: the leaf with the most questions, the 40-child
    // chapter.
    int leaf = 0;
    {
        // Finds the chapter with the most questions. leaf stays 0 if the bank has no questions.
        sqlite3_stmt *s = raw.prepare("select b.cateId, count(*) n from tCateList b, tQue a "
                                      "where a.cateListId = "
                                      "b.cateListId group by b.cateId order by n desc limit 1");
        if (sqlite3_step(s) == SQLITE_ROW)
            leaf = sqlite3_column_int(s, 0);
        Raw::finalize(s);
    }
    // The chapter id inserted when the bank was built.
    const int forty = 90000;
    QMap<int, QString> typeNames;
    {
        sqlite3_stmt *s = raw.prepare("select queTypeId, queTypeName from tQueType");
        while (sqlite3_step(s) == SQLITE_ROW)
            typeNames.insert(sqlite3_column_int(s, 0), text(s, 1));
        Raw::finalize(s);
    }
    // Pairs of type id and count. The count is read as a number of questions for single types and
    // as a number of groups for group types, both in rawPaper and in the data-layer calls.
    const QList<Section> paper{{1, 50}, {2, 25}, {6, 24}, {3, 7}};

    // 1. The floor on the bank as delivered, before any index exists (skipped
    // with --quick).
    if (!args.contains(QStringLiteral("--quick"))) {
        out << "\n-- floor on the bank as delivered (no indexes) --\n";
        // Three runs each on the unindexed bank; the tree runs once, because it is the slowest
        // without indexes.
        const double pageNoIndex = medianMs(3, [&] { rawPage(raw, leaf, 0, 50); });
        const double listNoIndex = medianMs(3, [&] { rawChildrenWithCounts(raw, forty); });
        const double statsNoIndex = medianMs(3, [&] { rawStatistics(raw, leaf); });
        const double paperNoIndex = medianMs(3, [&] { rawPaper(raw, paper); });
        const double treeNoIndex = medianMs(1, [&] { rawTree(raw); });
        out << QStringLiteral("50-question page %1 ms, 40-child chapter list %2 "
                              "ms, statistics %3 ms, 120-question paper %4 ms, "
                              "chapter tree %5 ms\n")
                   .arg(pageNoIndex, 0, 'f', 1)
                   .arg(listNoIndex, 0, 'f', 1)
                   .arg(statsNoIndex, 0, 'f', 1)
                   .arg(paperNoIndex, 0, 'f', 1)
                   .arg(treeNoIndex, 0, 'f', 1);
    }
    // The raw connection is closed while SqliteClass opens the file and builds indexes, and
    // reopened afterwards at 1302.
    raw.close();

    // 2. The first open through SqliteClass, then the indexes built (once per bank; the
    // program builds them on the bank writer after its window is up).
    SqliteClass *db = SqliteClass::getSqliteClass();
    QElapsedTimer t;
    t.start();
    const SqliteClass::OpenResult opened = db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder);
    if (!opened) {
        out << "open failed: " << opened.error << "\n";
        return 1;
    }
    if (const BankResult<> indexed = db->buildMissingIndexes(); !indexed) {
        out << "indexes not built: " << indexed.error() << "\n";
        return 1;
    }
    // The figure covers both the open and the index build.
    const double firstOpen = t.nsecsElapsed() / 1e6;
    const BankResult<> types = db->loadQuestionTypes();
    if (!types) {
        out << "question types not read: " << types.error() << "\n";
        return 1;
    }
    out << QStringLiteral("first open with index creation: %1 ms (once per bank)\n\n").arg(firstOpen, 0, 'f', 1);
    // Reopened after the indexes exist, so from here on the floor reads through the same indexes
    // as the data layer.
    raw.open(dbPath);

    // Pages and papers are freed as they come.
    DroppingDelivery sink;

    out << "-- each operation: through SqliteClass / directly over the C API "
           "(median) --\n";
    // Open with key proof.
    reportAlternated(
        QStringLiteral("open with key proof"), 9,
        [&] {
            // Each run closes and reopens the singleton. The floor opens a fresh raw connection,
            // whose sqlite_master read proves the key, and closes it again.
            db->closeDatabase();
            const SqliteClass::OpenResult reopened = db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder);
            if (!reopened)
                qWarning() << "open failed:" << reopened.error;
        },
        [&] {
            Raw r;
            r.open(dbPath);
            r.close();
        },
        true);

    // Warm both caches once.
    rawPage(raw, leaf, 0, 50);
    auto page = [&] {
        const BankResult<int> read = db->questions().loadCategoryPage(leaf, 0, 50, sink);
        if (!read)
            qWarning() << read.error();
    };
    // One call warms the data layer's side, as rawPage above warms the floor's.
    page();

    reportAlternated(
        QStringLiteral("50-question chapter page with options"), 31, page,
        [&] { rawPage(raw, leaf, 0, 50); }, false);
    reportAlternated(
        QStringLiteral("chapter list with counts (40 children)"), 31,
        [&] {
            if (const BankResult<QVector<ChapterRow>> l = db->chapters().childrenWithCounts(forty); !l)
                out << l.error() << "\n";
        },
        [&] { rawChildrenWithCounts(raw, forty); }, true);
    reportAlternated(
        QStringLiteral("chapter statistics"), 31,
        [&] {
            if (const BankResult<std::optional<ChapterRow>> r = db->chapters().statistics(leaf); !r)
                out << r.error() << "\n";
        },
        [&] { rawStatistics(raw, leaf); }, true);
    // Set by the last run of the search and printed once under its row.
    int hitCount = 0;
    reportAlternated(
        QStringLiteral("one-character search (\"脾\")"), 5,
        [&] {
            const BankResult<QVector<SearchHit>> hits = db->questions().searchQuestions(QStringLiteral("脾"));
            if (!hits)
                qWarning() << hits.error();
            hitCount = hits ? hits->size() : 0;
        },
        [&] { rawSearch(raw, QStringLiteral("脾"), typeNames); }, false);
    out << "   (" << hitCount << " hits)\n";
    reportAlternated(
        QStringLiteral("120-question random paper"), 15,
        [&] {
            // Each section goes to the store call that matches its kind, chosen with the same
            // isGroup test that rawPaper uses.
            for (const Section &s : paper) {
                const BankResult<int> drawn =
                    QuestionTypes::isGroup(s.type)
                        ? db->papers().selectRandomGroups(QuestionTables::Main, s.count, s.type, sink)
                        : db->papers().selectRandomQuestions(QuestionTables::Main, s.count, s.type, sink);
                if (!drawn)
                    qWarning() << drawn.error();
            }
        },
        [&] { rawPaper(raw, paper); }, false);

    // The chapter tree through the bank reader, from the call to its end.
    reportAlternated(
        QStringLiteral("simulated-exam chapter tree (bank reader)"), 9, [&] { runChapterTree(); }, [&] { rawTree(raw); },
        false);

    {
        // Ten blocks of 100 answers each, the two sides in turn.
        double ours = 0, floor = 0;
        // Blocks alternate by hand instead of through reportAlternated, so the two sides write
        // different questions. The data layer saves ids 1 to 1,000 and the floor 2,001 to 3,000;
        // block 3, for example, writes 301 to 400 and 2,301 to 2,400.
        for (int block = 0; block < 10; ++block) {
            QElapsedTimer a;
            a.start();
            for (int i = 0; i < 100; ++i)
                if (!db->answers().saveAnswer(1 + block * 100 + i, QStringLiteral("AB"), AnswerState::Wrong, journalCode(JournalKind::Answer)))
                    qWarning("answer not saved");
            ours += a.nsecsElapsed() / 1e6;
            a.restart();
            rawSaveAnswers(raw, 100, 2001 + block * 100);
            floor += a.nsecsElapsed() / 1e6;
        }
        // Totals over the 1,000 answers. The per-answer row divides them by 1,000 and is the only
        // one marked as GUI-thread work.
        report(QStringLiteral("saving 1,000 answers"), ours, floor, false);
        report(QStringLiteral("  one answer"), ours / 1000, floor / 1000, true);
    }

    // The 20,000 journal rows built with the bank, plus the 1,000 answers saved by each side
    // above, make the 22,000 in the label.
    reportAlternated(
        QStringLiteral("getJournalSince (all 22,000 rows)"), 5,
        [&] {
            QVector<SyncTableState> list(1);
            list[0].tableName = QStringLiteral("tQueLog");
            if (!db->sync().getJournalSince(list))
                qWarning("journal not read");
        },
        [&] { rawJournal(raw, 0); }, false);

    // Question text to HTML for a page of 50 questions with pictures (stem and
    // four options each).
    {
        QStringList stems, options;
        for (int i = 0; i < 50; ++i) {
            // Each stem carries an escaped newline, a picture name from syn0.png to syn19.png, and
            // fullwidth brackets. Every stem gets four options.
            stems << QStringLiteral("第%1题：患者舌象如下图\\n[syn%2.png]请判断＜证型＞。").arg(i).arg(i % 20);
            for (int o = 0; o < 4; ++o)
                options << QStringLiteral("选项%1，脾胃虚弱").arg(o);
        }
        // The data directory; plainHtml reads pictures from its images folder.
        const QString dir = db->getDataDir();
        reportAlternated(
            QStringLiteral("question text to HTML, 50-question page"), 31,
            [&] {
                for (const QString &s : stems)
                    QuestionHtml::questionHtml(s);
                for (const QString &o : options)
                    QuestionHtml::convert(o, QuestionHtml::TextUse::OptionRow);
            },
            [&] {
                for (const QString &s : stems)
                    plainHtml(s, dir);
                for (const QString &o : options)
                    plainHtml(o, dir);
            },
            true);
    }

    // Both connections are closed before the summary, which needs only the recorded rows.
    raw.close();
    db->closeDatabase();
    double worstRatio = 0;
    double worstGui = 0;
    // The largest ratio uses only wall-time rows whose floor is above 0. The slowest GUI figure is
    // the largest ours time among GUI rows, including the per-answer row.
    for (const Row &r : g_rows) {
        if (r.floor > 0)
            worstRatio = qMax(worstRatio, r.ours / r.floor);
        if (r.gui)
            worstGui = qMax(worstGui, r.ours);
    }
    double worstCpu = 0;
    for (const Row &r : g_cpuRows)
        if (r.floor > 0)
            worstCpu = qMax(worstCpu, r.ours / r.floor);
    // The targets are only printed; main returns 0 whether or not they are met.
    out << QStringLiteral("\nlargest ratio of CPU time %1 (target 1.2)").arg(worstCpu, 0, 'f', 2);
    out << QStringLiteral("\nlargest ratio %1 (target 1.5); slowest GUI-thread "
                          "operation %2 ms (target 50)\n")
               .arg(worstRatio, 0, 'f', 2)
               .arg(worstGui, 0, 'f', 1);
    return 0;
}
