/*
 * Writes template banks once per test program, copies them into temporary folders and opens each
 * copy through the shared SqliteClass instance. It also pauses the bank writer and reader threads
 * on demand. templateFolder keeps each builder's result, failures included, in function-static
 * storage, so a builder that fails is not run again. TemplateBank wraps this: openCopy closes the
 * previous copy, deletes its folder and opens a new numbered one, and close lets pending writes
 * finish before closing the database. WriterGate and ReaderHold install wait functions into static
 * hooks and release them through condition variables; settleWrites turns the event loop until no
 * write is pending.
 */
#include "BankFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <condition_variable>
#include <map>
#include <mutex>

#include "BankBuilder.h"
#include "TestSupport.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/SqliteClass.h"

namespace BankFixture {

bool buildDemo(const QString &folder, QString *error)
{
    QString failure;
    const QString description = TestSupport::sourceDir() + QStringLiteral("/tools/demo/zyys.bank");
    // Falls back to a fixed reason when the builder fails without giving one.
    if (BankBuilder::buildFromDescription(description, folder, SqliteClass::bankKey(), &failure))
        return true;
    if (error)
        *error = failure.isEmpty() ? QStringLiteral("demo bank not written") : failure;
    return false;
}

// Folders are named from the map's size: the first builder asked for gets template1, the second
// template2.
QString templateFolder(Builder builder, QString *error)
{
    // One folder per builder for the whole program; removed when the program ends.
    struct Template {
        QString folder;
        QString failure;
    };
    // A function static, destroyed at program exit, which removes every template.
    static QTemporaryDir root;
    static std::map<Builder, Template> templates;
    auto found = templates.find(builder);
    if (found == templates.end()) {
        Template made;
        const QString folder = root.filePath(QStringLiteral("template%1").arg(templates.size() + 1));
        if (!root.isValid()) {
            made.failure = QStringLiteral("no temporary folder: %1").arg(root.errorString());
        } else if (builder(folder, &made.failure)) {
            made.folder = folder;
            // On success any text the builder left in the failure is dropped, so a later caller
            // sees no error.
            made.failure.clear();
        } else if (made.failure.isEmpty()) {
            made.failure = QStringLiteral("template bank not written");
        }
        // A failure is stored too, so later calls return the same reason and an empty folder.
        found = templates.emplace(builder, made).first;
    }
    if (error)
        *error = found->second.failure;
    return found->second.folder;
}

bool copyTemplate(Builder builder, const QString &folder, QString *error)
{
    const QString from = templateFolder(builder, error);
    if (from.isEmpty())
        return false;
    // The target is emptied first so that files of an earlier bank do not mix with the copy.
    QDir(folder).removeRecursively();
    if (TestSupport::copyTree(from, folder))
        return true;
    if (error)
        *error = QStringLiteral("could not copy the bank %1 to %2").arg(from, folder);
    return false;
}

bool openCopy(const QString &templateFolder, const QString &folder, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    SqliteClass *db = SqliteClass::getSqliteClass();
    // The shared database is closed first, so the copy replaces no files it still holds open.
    db->closeDatabase();
    QDir(folder).removeRecursively();
    if (templateFolder.isEmpty() || !TestSupport::copyTree(templateFolder, folder))
        return fail(QStringLiteral("could not copy the bank %1 to %2").arg(templateFolder, folder));
    const SqliteClass::OpenResult opened = db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    if (!opened)
        return fail(QStringLiteral("bank %1 not opened (%2): %3").arg(folder).arg(int(opened.state)).arg(opened.error));
    // The data layer's indexes, as the program builds them after its first start.
    const BankResult<> indexed = db->buildMissingIndexes();
    if (!indexed) {
        const QString reason = QStringLiteral("indexes of %1 not built: %2").arg(folder, indexed.error());
        // A failed step closes the database here, because TemplateBank marks the copy as not open
        // and its close() would skip it.
        db->closeDatabase();
        return fail(reason);
    }
    const BankResult<> types = db->loadQuestionTypes();
    if (!types) {
        const QString reason = QStringLiteral("question types of %1 not read: %2").arg(folder, types.error());
        db->closeDatabase();
        return fail(reason);
    }
    return true;
}

TemplateBank::TemplateBank(Builder builder)
    : m_builder(builder)
{
}

TemplateBank::~TemplateBank()
{
    close();
}

bool TemplateBank::build()
{
    // Cached per object; templateFolder also caches across objects that use the same builder.
    if (!m_template.isEmpty())
        return true;
    m_error.clear();
    m_template = BankFixture::templateFolder(m_builder, &m_error);
    return !m_template.isEmpty();
}

bool TemplateBank::openCopy(const QString &folder)
{
    if (!build())
        return false;
    close();
    QString target = folder;
    if (target.isEmpty()) {
        if (!m_dir)
            m_dir.reset(new QTemporaryDir);
        if (!m_dir->isValid()) {
            m_error = QStringLiteral("no temporary folder: %1").arg(m_dir->errorString());
            return false;
        }
        // Only the copy open is kept, so a long test leaves one bank behind, not one per test.
        if (m_copies > 0)
            QDir(m_dir->filePath(QStringLiteral("bank%1").arg(m_copies))).removeRecursively();
        target = m_dir->filePath(QStringLiteral("bank%1").arg(++m_copies));
    }
    m_folder = target;
    m_error.clear();
    m_open = BankFixture::openCopy(m_template, target, &m_error);
    return m_open;
}

void TemplateBank::close()
{
    // Calling close again, as the destructor does after cleanup, does nothing.
    if (!m_open)
        return;
    m_open = false;
    // As the program does before it closes the bank: no write of the test lands in the next copy.
    if (QCoreApplication::instance())
        BankWriter::instance().finish();
    SqliteClass::getSqliteClass()->closeDatabase();
}

namespace {
std::mutex g_gateLock;
std::condition_variable g_gateChanged;
// Open by default, so the writer passes unless a WriterGate stands.
bool g_gateOpen = true;

// Ignores the call's name: while the gate is shut, every write waits.
void waitAtGate(const char *)
{
    std::unique_lock<std::mutex> lock(g_gateLock);
    g_gateChanged.wait(lock, [] { return g_gateOpen; });
}
} // namespace

WriterGate::WriterGate()
{
    {
        std::lock_guard<std::mutex> lock(g_gateLock);
        // Shut before the hook is installed, so the first write after construction already waits.
        g_gateOpen = false;
    }
    BankWriter::beforeWorkForTests = &waitAtGate;
}

WriterGate::~WriterGate()
{
    open();
}

void WriterGate::open()
{
    {
        std::lock_guard<std::mutex> lock(g_gateLock);
        g_gateOpen = true;
    }
    g_gateChanged.notify_all();
    // Writers already waiting are woken by the flag; once the hook is cleared, later writes skip
    // it.
    BankWriter::beforeWorkForTests = nullptr;
}

namespace {
std::mutex g_holdLock;
std::condition_variable g_holdChanged;
const char *g_heldCall = nullptr; // while a hold stands and is not open

void waitWhileHeld(const char *call)
{
    std::unique_lock<std::mutex> lock(g_holdLock);
    // Passes when no hold stands or the name differs. qstrcmp compares the text, so the reader's
    // pointer need not be the one given.
    g_holdChanged.wait(lock, [call] { return !g_heldCall || qstrcmp(call, g_heldCall) != 0; });
}
} // namespace

ReaderHold::ReaderHold(const char *call, bool holding)
{
    {
        std::lock_guard<std::mutex> lock(g_holdLock);
        // With holding false the hook is installed, but no call matches a null name.
        g_heldCall = holding ? call : nullptr;
    }
    BankReader::beforeWorkForTests = &waitWhileHeld;
}

ReaderHold::~ReaderHold()
{
    open();
    // open() keeps the hook but holds nothing; only the destructor removes it.
    BankReader::beforeWorkForTests = nullptr;
}

void ReaderHold::open()
{
    {
        std::lock_guard<std::mutex> lock(g_holdLock);
        g_heldCall = nullptr;
    }
    g_holdChanged.notify_all();
}

// The deadline covers every round. The results that processEvents delivers may ask for more
// writes, so the loop checks again until a round ends with none pending.
bool settleWrites(int msecs)
{
    BankWriter &writer = BankWriter::instance();
    QDeadlineTimer deadline(msecs);
    for (;;) {
        if (writer.pendingWrites() > 0) {
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (writer.pendingWrites() == 0 || deadline.hasExpired())
                    loop.quit();
            });
            // Wakes the loop every millisecond to check the count and the deadline, since finished
            // writes need not send this thread an event.
            poll.start(1);
            loop.exec();
            if (writer.pendingWrites() > 0)
                return false;
        }
        // The results are queued for the event loop: handed over here. Their handlers may ask
        // for more writes.
        QCoreApplication::processEvents();
        if (writer.pendingWrites() == 0)
            return true;
    }
}

} // namespace BankFixture
