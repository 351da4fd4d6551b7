/*
 * Runs one requested load on a worker thread and hands each result to the GUI thread through this
 * object's signals. A setter stores the mode and its inputs; start() takes a new request number
 * and launches run(), which calls the SqliteClass loaders with this object as their DataDelivery.
 * Each result goes through post(), which queues an emit closure and a drop closure under m_lock.
 * drain() runs on the GUI thread and emits an item only while its request is still current;
 * otherwise it runs the drop, which deletes the records. abandon() or a new start() moves
 * m_request on, so queued and later results are freed instead of emitted.
 */
#include "core/DataToUiThreadClass.h"

#include <QDebug>
#include <QElapsedTimer>
#include <utility>

#include "core/BackgroundFree.h"
#include "core/Kinds.h"
#include "core/QuestionTypes.h"
#include "core/SqliteClass.h"

namespace {
// Emissions handled per turn of the GUI event loop, so a long stream keeps the page responsive.
const int kEmitsPerTurn = 200;
// A turn of the GUI event loop hands over emissions for at most this long.
const qint64 kDrainNsPerTurn = 8 * 1000 * 1000;
// Search hits per signal: a few hundred rows appended in one go are a millisecond or two.
const int kHitsPerSignal = 250;
// List records queued together: one queued emission hands over up to this many records (each
// in its own signal), instead of one emission per record.
const int kRecordsPerEmission = 250;
} // namespace

DataToUiThreadClass::DataToUiThreadClass(QObject *parent)
    : QThread(parent)
{
    SqliteClass::getSqliteClass(); // registers the record types for the queued signals
    // A bare prefix means no error text yet; captureError compares lengths against this prefix.
    m_lastError = QStringLiteral("[Error:]");
}

DataToUiThreadClass::~DataToUiThreadClass()
{
    // abandon() first makes isCancelled() true, so the run stops at its next row instead of
    // reading to the end before wait() returns.
    abandon();
    QThread::wait();
    // Catches items a run enqueued after its request check but before abandon() could drop them.
    dropPending();
}

bool DataToUiThreadClass::refuseWhileRunning(const char *what) const
{
    // Keeps the inputs from changing under run(), which reads them on the worker thread without a
    // lock.
    if (!isRunning())
        return false;
    qDebug() << "DataToUiThreadClass:" << what << "refused while a query runs";
    return true;
}

// Only the fields named here change; the rest keep the values of earlier calls, e.g. m_value
// survives a setModeWithPage.
bool DataToUiThreadClass::setMode(int mode, int value)
{
    if (refuseWhileRunning("setMode"))
        return false;
    m_mode = mode;
    m_value = value;
    return true;
}

bool DataToUiThreadClass::setModeWithText(int mode, const QString &keyword)
{
    if (refuseWhileRunning("setModeWithText"))
        return false;
    m_mode = mode;
    m_keyword = keyword;
    return true;
}

bool DataToUiThreadClass::setModeWithPage(int mode, int cateId, int first, int count)
{
    if (refuseWhileRunning("setModeWithPage"))
        return false;
    m_mode = mode;
    m_pageCateId = cateId;
    m_pageFirst = first;
    m_pageCount = count;
    return true;
}

bool DataToUiThreadClass::setModeWithIdAndText(int mode, int value, const QString &recordKinds)
{
    if (refuseWhileRunning("setModeWithIdAndText"))
        return false;
    m_mode = mode;
    m_value = value;
    m_recordKinds = recordKinds;
    return true;
}

bool DataToUiThreadClass::setModeWithTypeCounts(int mode, const QList<ExamSectionData *> &sections)
{
    if (refuseWhileRunning("setModeWithTypeCounts"))
        return false;
    m_mode = mode;
    // Only the pointers are copied: runSections dereferences them on the worker thread, so the
    // sections must stay alive until the run ends.
    m_sections = sections;
    return true;
}

bool DataToUiThreadClass::setModeWithChapterLists(int mode, const QList<ChapterChoiceLevel1 *> &choices)
{
    if (refuseWhileRunning("setModeWithChapterLists"))
        return false;
    m_mode = mode;
    // Only the pointers are copied: runChapterChoice walks them on the worker thread, so they must
    // outlive the run.
    m_chapterChoices = choices;
    return true;
}

bool DataToUiThreadClass::setPaperItems(const QList<int> &questionTypes)
{
    if (refuseWhileRunning("setPaperItems"))
        return false;
    // Sets no mode: it pairs with setMode, whose value runPaperTypes reads together with these
    // types.
    m_questionTypes = questionTypes;
    return true;
}

bool DataToUiThreadClass::setModeWithPaths(int mode, const QString &firstPath, const QString &secondPath)
{
    if (refuseWhileRunning("setModeWithPaths"))
        return false;
    m_mode = mode;
    m_firstPath = firstPath;
    m_secondPath = secondPath;
    return true;
}

bool DataToUiThreadClass::start(QThread::Priority priority)
{
    if (refuseWhileRunning("start"))
        return false;
    // A new request: whatever an earlier run left undelivered is dropped.
    m_runRequest = ++m_request;
    // Items of older requests would be dropped by drain() anyway; this frees them now instead of
    // one per drain turn.
    dropPending();
    {
        QMutexLocker lock(&m_lock);
        // Reset under the lock because lastErrorText() may read it from the GUI thread at the same
        // time.
        m_lastError = QStringLiteral("[Error:]");
    }
    QThread::start(priority);
    return true;
}

void DataToUiThreadClass::abandon()
{
    // The thread is not stopped here: the run sees isCancelled() at its next check, and
    // post()/drain() drop what it still produces. Harmless when nothing runs.
    ++m_request;
    dropPending();
}

QString DataToUiThreadClass::lastErrorText() const
{
    QMutexLocker lock(&m_lock);
    return m_lastError;
}

bool DataToUiThreadClass::isCancelled() const
{
    // Compares the live request with the one this run started for; any later start() or abandon()
    // makes them differ.
    return m_request.load() != m_runRequest;
}

void (*DataToUiThreadClass::beforeQueueForTests)(DataToUiThreadClass *) = nullptr;

void DataToUiThreadClass::post(std::function<void()> emitIt, std::function<void()> dropIt)
{
    // The run's request is snapshotted, so the check below and the queued item use the same
    // number.
    const quint64 request = m_runRequest;
    if (m_request.load() != request) {
        // The drop runs right here on the worker thread; the records never enter the queue.
        if (dropIt)
            dropIt();
        return;
    }
    if (beforeQueueForTests)
        beforeQueueForTests(this);
    bool wasEmpty;
    {
        QMutexLocker lock(&m_lock);
        // Only the post that finds the queue empty schedules a drain; while items wait, a drain is
        // already scheduled or reschedules itself.
        wasEmpty = m_pending.isEmpty();
        m_pending.enqueue({request, std::move(emitIt), std::move(dropIt)});
    }
    if (wasEmpty)
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void DataToUiThreadClass::drain()
{
    QElapsedTimer turn;
    turn.start();
    for (int handled = 0;; ++handled) {
        Pending item;
        {
            QMutexLocker lock(&m_lock);
            if (m_pending.isEmpty())
                return;
            // Example: 1000 waiting items are handed over 200 per turn, or fewer if 8 ms pass
            // first; at least one item goes out each turn.
            if (handled == kEmitsPerTurn || (handled > 0 && turn.nsecsElapsed() >= kDrainNsPerTurn)) {
                // The rest follows in the next turn of the event loop.
                QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
                return;
            }
            item = m_pending.dequeue();
        }
        // The request is checked again at emit time, so an abandon() made after queueing still
        // drops the item.
        if (item.request == m_request.load())
            item.emitIt();
        else if (item.dropIt)
            item.dropIt();
    }
}

void DataToUiThreadClass::dropPending()
{
    QQueue<Pending> dropped;
    {
        QMutexLocker lock(&m_lock);
        // The swap empties m_pending at once, so a drain already scheduled finds nothing and
        // returns.
        dropped.swap(m_pending);
    }
    if (dropped.isEmpty())
        return;
    // A search left undelivered can hold tens of thousands of records: they are freed off the
    // GUI thread. The drops only delete records and the queued emissions hold nothing else.
    BackgroundFree::run([dropped = std::move(dropped)]() mutable {
        for (Pending &item : dropped) {
            if (item.dropIt)
                item.dropIt();
        }
        dropped.clear();
    });
}

void DataToUiThreadClass::captureError(int result)
{
    // Only negative results carry an error; success leaves the text alone.
    if (result >= 0)
        return;
    const QString text = SqliteClass::getSqliteClass()->lastErrorText(); // this thread's error
    // The length of the bare prefix, 8 characters; a longer text holds an actual message.
    static const int kPrefix = QStringLiteral("[Error:]").size();
    QMutexLocker lock(&m_lock);
    // A run that went on after a failure ends with the failure's text, not an empty one.
    if (text.size() > kPrefix || m_lastError.size() <= kPrefix)
        m_lastError = text;
}

void DataToUiThreadClass::finish(void (DataToUiThreadClass::*signal)(int), int result)
{
    // List records still buffered are queued first, so they reach the page before the final
    // signal.
    flushListRecords();
    captureError(result);
    // The final signal carries only an int, so it needs no drop.
    post([this, signal, result] { emit(this->*signal)(result); });
}

// --- DataDelivery ---------------------------------------------------------------------------

void DataToUiThreadClass::deliverTalkQuestions(int queTypeId, const QList<MainQuestion *> &questions)
{
    // If the request is over, the drop deletes every record of the list.
    post([this, queTypeId, questions] { emit sendTalkQuesion(queTypeId, questions); },
         [questions] { qDeleteAll(questions); });
}

void DataToUiThreadClass::deliverQuickQuestion(MainQuestion *group)
{
    // If the request is over, the group is deleted instead.
    post([this, group] { emit sendQuickQuestion(group); }, [group] { delete group; });
}

void DataToUiThreadClass::deliverCategoryPage(const QList<MainQuestion *> &questions, int first, int count)
{
    // If the request is over, the drop deletes every record of the page.
    post([this, questions, first, count] { emit sendQuestionBycateIdBycount(questions, first, count); },
         [questions] { qDeleteAll(questions); });
}

void DataToUiThreadClass::deliverListQuestion(ListKind kind, int index, MainQuestion *question)
{
    // Tens of thousands of records come in a tight loop: they are queued a few hundred at a
    // time (each still its own signal), which keeps the queue's cost per record small.
    m_listChunk.append({kind, index, question});
    // Example: with 250 per emission, 10,100 records make 40 full chunks here; the last 100 go out
    // from flushListRecords() in finish() or at the end of run().
    if (m_listChunk.size() >= kRecordsPerEmission)
        flushListRecords();
}

void DataToUiThreadClass::flushListRecords()
{
    if (m_listChunk.isEmpty())
        return;
    // exchange leaves m_listChunk empty for the next records.
    const QVector<ListRecord> chunk = std::exchange(m_listChunk, {});
    const quint64 request = m_runRequest;
    post(
        [this, chunk, request] {
            for (int i = 0; i < chunk.size(); ++i) {
                // Checked before each record because a receiver of an earlier record in this chunk
                // may have ended the request.
                if (m_request.load() != request) {
                    // Abandoned by a receiver of this chunk: the rest reaches nobody.
                    for (int j = i; j < chunk.size(); ++j)
                        delete chunk.at(j).question;
                    return;
                }
                const ListRecord &item = chunk.at(i);
                // Each kind keeps its own signal, so the page's list connections see one record
                // per signal as with unbuffered delivery.
                switch (item.kind) {
                case ListKind::Wrong:
                    emit sendErrorQuestion(item.index, item.question);
                    break;
                case ListKind::Done:
                    emit sendNewKnowQuestion(item.index, item.question);
                    break;
                case ListKind::Favourite:
                    emit sendCollectoQuestion(item.index, item.question);
                    break;
                case ListKind::Noted:
                    emit sendNoteQuestion(item.index, item.question);
                    break;
                }
            }
        },
        [chunk] {
            // The whole chunk is deleted when the request ended before the chunk was emitted.
            for (const ListRecord &item : chunk)
                delete item.question;
        });
}

void DataToUiThreadClass::deliverClearProgress(int total, int index)
{
    // Progress carries no records, so there is nothing to drop.
    post([this, total, index] { emit sendClearQuestions(total, index); });
}

void DataToUiThreadClass::deliverCopyTable(int total, int index, const QString &text)
{
    post([this, total, index, text] { emit sendCopyTable(total, index, text); });
}

// --- the modes --------------------------------------------------------------------------------

void DataToUiThreadClass::run()
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    using Self = DataToUiThreadClass;
    switch (m_mode) {
    case WorkerMode::WrongList:
        // The cast picks the int overload, which shares its name with the per-record signal.
        finish(static_cast<void (Self::*)(int)>(&Self::sendErrorQuestion), db->loadWrongQuestions(this));
        break;
    case WorkerMode::FavouriteList:
        // sendMarkQuestion has a single overload, so no cast is needed.
        finish(&Self::sendMarkQuestion, db->loadFavouriteQuestions(this));
        break;
    case WorkerMode::NotedList:
        finish(static_cast<void (Self::*)(int)>(&Self::sendNoteQuestion), db->loadNotedQuestions(this));
        break;
    case WorkerMode::Search: {
        // Hits go out batch by batch as they are read, so the first ones show while the
        // rest of the bank is still searched; a signal carries a few hundred of them, so one
        // turn of the GUI event loop stays short. The page makes a row's preview and marking
        // when the row is first shown.
        const int result = db->searchQuestionsInBatches(m_keyword, this, [this](QList<SqliteData *> &hits) {
            QVector<FoundQuestion> chunk;
            auto flush = [this, &chunk] {
                if (chunk.isEmpty())
                    return;
                post([this, chunk] { emit sendFoundQuestions(chunk); },
                     [chunk] {
                         for (const FoundQuestion &hit : chunk)
                             delete hit.record;
                     });
                chunk.clear();
            };
            for (int i = 0; i < hits.size(); ++i) {
                // Checked per hit, so an abandon() during a large batch stops handing out hits.
                if (isCancelled()) {
                    // Nothing more of the request is delivered: the rest is freed here.
                    qDeleteAll(hits.mid(i));
                    for (const FoundQuestion &hit : qAsConst(chunk))
                        delete hit.record;
                    chunk.clear();
                    break;
                }
                chunk.append({hits.at(i)});
                if (chunk.size() == kHitsPerSignal)
                    flush();
            }
            flush();
            // The batch is emptied because its records now belong to the queued posts or were
            // freed above.
            hits.clear();
        });
        // Follows all batches, so sendFindQuestions comes after the last sendFoundQuestions.
        finish(&Self::sendFindQuestions, result);
        break;
    }
    case WorkerMode::TalkExam:
    case WorkerMode::VideoTalkExam:
    case WorkerMode::SimulatedExam:
        runSections(m_mode);
        break;
    case WorkerMode::DoneList:
        finish(static_cast<void (Self::*)(int)>(&Self::sendNewKnowQuestion), db->loadDoneQuestions(this));
        break;
    case WorkerMode::QuickGroups:
        finish(&Self::sendSqliteClass, db->loadQuickQuestions(m_value, this));
        break;
    case WorkerMode::ChapterPage: {
        const int result = db->loadCategoryPage(m_pageCateId, m_pageFirst, m_pageCount, this);
        // A successful page has no final signal; the page arrives through deliverCategoryPage.
        if (result < 0)
            finish(&Self::sendSqliteClass, result); // the page stops waiting
        break;
    }
    case WorkerMode::ContinueLearning:
        runContinueLearning();
        break;
    case WorkerMode::ChapterTree:
        runChapterTree();
        break;
    case WorkerMode::PaperQuestions:
    case WorkerMode::SecretPaperQuestions:
    case WorkerMode::TagQuestions:
        runPaperTypes(m_mode);
        break;
    case WorkerMode::ChapterChoice:
        runChapterChoice();
        break;
    case WorkerMode::ClearRecords:
        finish(&Self::sendSqliteClass, db->clearCategoryRecords(m_recordKinds, m_value, this));
        break;
    case WorkerMode::MergeBanks:
        finish(&Self::sendSqliteClass, db->mergeDatabases(m_firstPath, m_secondPath, this));
        break;
    case WorkerMode::ChapterSections: {
        QList<SqliteData *> sections;
        const int result = db->getChildCategoriesWithCounts(sections, m_value);
        // The sections are posted even on failure, carrying -1 and whatever was read before it.
        captureError(result);
        post([this, result, sections] { emit sendChapterSections(result, sections); },
             [sections] { qDeleteAll(sections); });
        break;
    }
    default:
        break;
    }
    flushListRecords(); // nothing is left behind by a mode without a final signal
}

void DataToUiThreadClass::runSections(int mode)
{
    // A bank paper draws every section and reports -1 when any failed; the video module's
    // paper and the simulated exam stop at the first failure.
    SqliteClass *db = SqliteClass::getSqliteClass();
    int result = 0;
    // Example: two sections where the first fails: TalkExam still draws the second and ends with
    // -1; the other two modes break after the first.
    for (const ExamSectionData *section : qAsConst(m_sections)) {
        if (isCancelled())
            return;
        if (!section)
            continue;
        int r;
        if (mode == WorkerMode::TalkExam || mode == WorkerMode::VideoTalkExam) {
            // Only TalkExam reads the main tables; VideoTalkExam reads the video tables.
            const auto tables = mode == WorkerMode::TalkExam ? SqliteClass::QuestionTables::Main
                                                             : SqliteClass::QuestionTables::Video;
            // Group types draw whole groups; other types draw single questions.
            r = QuestionTypes::isGroup(section->queTypeId)
                    ? db->selectRandomGroups(tables, section->count, section->queTypeId, this)
                    : db->selectRandomQuestions(tables, section->count, section->queTypeId, this);
        } else
            r = db->selectRandomChosen(section->count, section->queTypeId, this);
        if (r < 0) {
            captureError(r);
            result = -1;
            if (mode != WorkerMode::TalkExam)
                break;
        }
    }
    finish(&DataToUiThreadClass::sendTalkError, result);
}

void DataToUiThreadClass::runPaperTypes(int mode)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    // Each type overwrites result, and the loop stops at the first negative; an empty type list
    // ends with 0.
    int result = 0;
    for (int type : qAsConst(m_questionTypes)) {
        if (isCancelled())
            return;
        if (mode == WorkerMode::PaperQuestions)
            result = db->selectPaperQuestions(SqliteClass::QuestionTables::Predicted, m_value, type, this);
        else if (mode == WorkerMode::SecretPaperQuestions)
            result = db->selectPaperQuestions(SqliteClass::QuestionTables::Secret, m_value, type, this);
        else
            result = db->selectTagQuestions(m_value, type, this);
        if (result < 0)
            break;
    }
    finish(&DataToUiThreadClass::sendTalkError, result);
}

void DataToUiThreadClass::runContinueLearning()
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    QList<SqliteData *> chapters;
    const int result = db->getRecentCategories(chapters);
    // A failure or an empty list ends at once; an empty list ends with result 0.
    if (result < 0 || chapters.isEmpty()) {
        qDeleteAll(chapters);
        finish(&DataToUiThreadClass::sendSqliteClass, result);
        return;
    }
    for (int i = 0; i < chapters.size(); ++i) {
        SqliteData *chapter = chapters.at(i);
        SqliteData *statistics = nullptr;
        QString parentName;
        QString questionText;
        // Cancellation counts as a failure, but then no final signal is sent.
        bool ok = !isCancelled();
        if (ok)
            ok = db->getCategoryStatistics(statistics, chapter->text[0].toInt()) >= 0;
        if (ok && statistics) {
            // Statistics fields 2 to 4 fill chapter fields 5 to 7.
            chapter->text[5] = statistics->text[2];
            chapter->text[6] = statistics->text[3];
            chapter->text[7] = statistics->text[4];
            chapter->time = statistics->time;
        }
        // Freed whether or not it was used; it stays null when nothing was read.
        delete statistics;
        ok = ok && db->getCategoryName(parentName, chapter->text[3].toInt()) >= 0;
        ok = ok && db->getQuestionText(questionText, chapter->text[2].toInt()) >= 0;
        if (!ok) {
            // Chapters before i are already posted and belong to their queued items; only those
            // from i onward are freed here.
            qDeleteAll(chapters.mid(i));
            if (!isCancelled())
                finish(&DataToUiThreadClass::sendSqliteClass, -1);
            return;
        }
        // Each chapter is handed over with its position in the list.
        post([this, i, chapter, parentName, questionText] {
            emit sendtQueLogAnswerHistory(i, chapter, parentName, questionText);
        },
             [chapter] { delete chapter; });
    }
    finish(&DataToUiThreadClass::sendSqliteClass, 0);
}

void DataToUiThreadClass::runChapterTree()
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    auto handOver = [this](int level, int i, int j, const QList<SqliteData *> &list) {
        // The drop deletes the list if the request ended before it was emitted.
        post([this, level, i, j, list] { emit sendAlltCate(level, i, j, list); }, [list] { qDeleteAll(list); });
    };
    auto idsOf = [](const QList<SqliteData *> &list) {
        QList<int> ids;
        for (const SqliteData *record : list)
            ids << record->text[0].toInt();
        return ids;
    };
    // Frees the records not handed over; a cancelled walk ends silently, a failed one with -1.
    auto fail = [this](const QList<SqliteData *> &unsent) {
        qDeleteAll(unsent);
        qDebug() << SqliteClass::getSqliteClass()->lastErrorText();
        if (!isCancelled())
            finish(&DataToUiThreadClass::sendSqliteClass, -1);
    };

    QList<SqliteData *> top;
    // Parent 0 reads the top level.
    if (db->getChildCategoriesWithChoice(top, 0) < 0)
        return fail(top);
    const QList<int> topIds = idsOf(top); // read before the records are handed over
    handOver(1, 0, 0, top);
    for (int i = 0; i < topIds.size(); ++i) {
        QList<SqliteData *> children;
        // Example: two top chapters with three children each emit level 1 (0,0), then level 2
        // (0,0), level 3 (0,0) (0,1) (0,2), then level 2 (1,0) and level 3 (1,0) to (1,2).
        if (isCancelled() || db->getChildCategoriesWithChoice(children, topIds.at(i)) < 0)
            return fail(children);
        const QList<int> childIds = idsOf(children);
        handOver(2, i, 0, children);
        for (int j = 0; j < childIds.size(); ++j) {
            QList<SqliteData *> grandchildren;
            // The third level is read with counts instead of choice.
            if (isCancelled() || db->getChildCategoriesWithCounts(grandchildren, childIds.at(j)) < 0)
                return fail(grandchildren);
            handOver(3, i, j, grandchildren);
        }
    }
    // An empty level-4 signal tells the page the tree is complete.
    handOver(4, 0, 0, {});
}

void DataToUiThreadClass::runChapterChoice()
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    int result = 0;
    // A failed write is logged and recorded, but the remaining writes still run.
    auto write = [&](int id, int choose) {
        if (db->setCategoryChosen(id, choose) < 0) {
            qDebug() << db->lastErrorText();
            captureError(-1);
            result = -1;
        }
    };
    for (const ChapterChoiceLevel1 *top : qAsConst(m_chapterChoices)) {
        // A cancelled run ends without a final signal.
        if (isCancelled())
            return;
        if (!top)
            continue;
        // Each level's own flag is written before its children; null entries are skipped at every
        // level.
        write(top->chapterId, top->choose);
        for (const ChapterChoiceLevel2 *middle : top->children) {
            if (!middle)
                continue;
            write(middle->chapterId, middle->choose);
            for (const ChapterChoiceLevel3 *leaf : middle->children) {
                if (leaf)
                    write(leaf->chapterId, leaf->choose);
            }
        }
    }
    // Is -1 if any write failed, even when later writes succeeded.
    finish(&DataToUiThreadClass::sendSqliteClass, result);
}
