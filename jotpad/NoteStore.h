#pragma once
// Jotpad's note store: NoteBook.db, one table (ConfigTable), every value bound.
//
//   NoteStore::instance().storeNote(note, this, [this](const NoteResult<StoredNote> &stored) {
//       if (stored)
//           showOrder(stored->key, stored->order);
//   });
//
// Who may call: the GUI thread makes the store (instance()) and asks for writes and for reads
// delivered later; the synchronous reads may also be called from any other thread but the
// store's own (the month builder counts its days that way).
// Where the work runs: on the store's one thread, which alone holds the connection, one
// operation after the other in the order asked, whoever asked. A read asked after a write sees
// it.
// Where a result arrives: done(result) runs on the GUI thread, and only while receiver stands;
// a receiver that has gone gets nothing, but its write is made all the same, whole, in its turn
// (a write is never dropped). Whoever asked, every failure of an operation the GUI thread asked
// for is also announced by failed() on the GUI thread (the main window tells the user), and
// every write that succeeded by succeeded().
// The synchronous reads wait for the operations asked before them and return their result.
// On the GUI thread they serve only the note book's list of a day, which the user waits for
// (measured in bench/jotpad: well under a millisecond, plus a write still running before it);
// the note book's search is delivered later (a search over every note reads them all).
// Exit: finish() waits until every operation asked so far has been made. Jotpad calls it when
// its window has gone (jotpad/main.cpp); the store (a child of the application) finishes once
// more when it goes, then closes the connection on its thread and ends it.
// Failures: a result carries a NoteError whose kind is decided by the database's result code
// (jotpad/NoteResult.h); before an open has succeeded every operation fails as NotOpen.
//
// A note's key is the day ("yyyyMMdd") and a number of nine or more digits that the store gives
// (newNoteKey): above the number of every key stored so far and of every key it gave, so two
// notes never share a key, however close together they are made, also when a note is made
// before the open has answered (its number then waits for the open's in its turn). Notes
// stored before keep their keys (the day and the time of day at which they were first opened).

#include "jotpad/NoteRecord.h"
#include "jotpad/NoteResult.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class WakeQueue;

namespace jotpad {

// What storing a note did: its key, and the order number (V5) the note has in the store.
struct StoredNote
{
    QString key;
    QString order;
};

// A stored note's order number (V5), written after the note list was reordered.
struct NoteOrder
{
    QString key;
    QString order;
};

// The notes of every day a search asks for: with a text, those whose V3 holds it (taken
// literally), newest first; without, in stored order. Index 0 leaves its column free.
struct NoteFilter
{
    QString search;
    int category = 0;   // V4
    int level = 0;      // V6
    int completion = 0; // V7
};

// What the store was asked to do, as its failures are told.
enum class NoteOperation { Open, Read, Store, Delete, Order };

class NoteStore : public QObject
{
    Q_OBJECT
public:
    // A handler takes the result over (a list of notes is moved to it, never copied).
    template <class T>
    using Done = std::function<void(NoteResult<T>)>;

    // The program's store, made on first use on the GUI thread as a child of the application.
    static NoteStore &instance();
    // Finishes every operation asked, then closes the connection and ends the store's thread.
    ~NoteStore() override;

    // --- opening ---------------------------------------------------------------------------------
    // Opens the file at path (a missing file is made), creates ConfigTable or adds the columns of
    // the current layout to a file of the earlier one. A file that opens but cannot be read or
    // set up is closed again, so that nothing is ever written into a damaged file.
    void open(const QString &path, QObject *receiver = nullptr, Done<void> done = {});

    // --- writes (in their turn on the store's thread) --------------------------------------------
    // Updates the note's row (V1, V3, V4, V6, V7) when its key is stored, else inserts it with the
    // next order number.
    void storeNote(const NoteRecord &note, QObject *receiver = nullptr, Done<StoredNote> done = {});
    // Removes the note with the key (a key that is not stored: done all the same).
    void deleteNote(const QString &key, QObject *receiver = nullptr, Done<void> done = {});
    // Writes the order numbers in one transaction: all of them or none.
    void setNoteOrders(const QVector<NoteOrder> &orders, QObject *receiver = nullptr, Done<void> done = {});

    // --- reads delivered later -------------------------------------------------------------------
    // The number of notes (V2 "006") whose key starts with day ("yyyyMMdd").
    void countNotes(const QString &day, QObject *receiver, Done<int> done);
    // The notes the filter finds (as findNotes below); the note book's search, which the GUI
    // thread does not wait for: a search over every note reads them all.
    void findNotes(const NoteFilter &filter, QObject *receiver, Done<QVector<NoteRecord>> done);

    // --- synchronous reads -----------------------------------------------------------------------
    NoteResult<int> countNotes(const QString &day);
    // The counts of the days, in their order (one operation for a month of cells).
    NoteResult<QVector<int>> countDays(const QStringList &days);
    // The notes of the day whose V2 is kind, by order number.
    NoteResult<QVector<NoteRecord>> dayNotes(const QString &day, const QString &kind = QStringLiteral("006"));
    NoteResult<QVector<NoteRecord>> findNotes(const NoteFilter &filter);

    // A key for a new note of the day, unique in the store (see above). GUI thread.
    QString newNoteKey(const QDate &day);

    // Waits until every operation asked so far (and any asked meanwhile) has been made; their
    // deliveries stay queued for the event loop. False when one still runs after msecs.
    bool finish(int msecs = -1);
    // Operations asked whose work has not ended.
    int pending() const;

    // GUI thread: the path of the last open asked (empty before).
    QString path() const { return m_path; }
    // GUI thread: why the last open failed; none when it opened or has not ended yet.
    std::optional<NoteError> openFailure() const { return m_openFailure; }

    // For tests: connect options added to the store's own at the next open (read-only, say);
    // the first value of a statement run on the store's connection, in its turn.
    static void setExtraConnectOptionsForTesting(const QString &options);
    NoteResult<QVariant> valueForTesting(const QString &sql);
    // Runs on the store's thread before each operation.
    static std::atomic<void (*)(NoteOperation)> beforeWorkForTests;

signals:
    // An operation the GUI thread asked for failed (key: the note's, where it has one).
    void failed(jotpad::NoteOperation operation, const jotpad::NoteError &error, const QString &key);
    // A write (store, delete, order) or an open succeeded.
    void succeeded(jotpad::NoteOperation operation);

private:
    explicit NoteStore(QObject *parent);
    class Worker;

    // Runs work(connection) in its turn and hands its result to done on the GUI thread.
    template <class T, class Work>
    void ask(NoteOperation operation, const QString &key, Work work, QObject *receiver, Done<T> done);
    // Runs work(connection) in its turn and waits for its result.
    template <class T, class Work>
    NoteResult<T> call(Work work);
    // On the GUI thread, after an operation ended.
    void announce(NoteOperation operation, const QString &key, const std::optional<NoteError> &failure);
    void keyNumbersRead(qint64 largest);

    // The results on their way to the GUI thread, in the order the operations ended (a child:
    // what still waits when the store goes is freed with it, on the GUI thread, untold).
    WakeQueue *m_deliveries;
    std::unique_ptr<Worker> m_worker;
    QString m_path;
    std::optional<NoteError> m_openFailure;
    // GUI thread: the largest number given or stored since the last open, and whether that
    // open's numbers are in it.
    qint64 m_lastKeyNumber = 0;
    bool m_keyNumberKnown = false;
    int m_openGeneration = 0;
};

} // namespace jotpad

Q_DECLARE_METATYPE(jotpad::NoteOperation)
