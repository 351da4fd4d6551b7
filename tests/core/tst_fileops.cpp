// Copying and removing folders (FileOps): what is copied, replaced or kept, that a removal takes
// nested, hidden and read-only entries with it, that links are never followed, and that a
// missing source or a blocked target is a failure with its reason.

#include <QTemporaryDir>
#include <QTest>

#include "core/FileOps.h"

namespace {
// Gives "<missing>" for a file that cannot be opened, so an absent file never compares equal to an
// expected content, not even to an empty one.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes any missing parent folders first. A failed QVERIFY here returns from this helper only: the
// test is marked failed, but the caller goes on.
void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

const QFile::Permissions kReadOnlyFile = QFile::ReadOwner | QFile::ReadUser;
// Keeps the execute bits so the folder can still be entered and listed. Without the write bits,
// the entries inside it cannot be removed.
const QFile::Permissions kReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser;
} // namespace

class tst_FileOps : public QObject
{
    Q_OBJECT

private slots:
    // In both rows the target already holds a.png. Only the replacing copy may overwrite it; the
    // keeping copy must fail and leave "old" in place.
    void copyFolder_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("sameName");
        QTest::newRow("replace") << true << true << QByteArray("new");
        QTest::newRow("keep: an existing file fails") << false << false << QByteArray("old");
    }
    void copyFolder()
    {
        QFETCH(bool, replace);
        QFETCH(bool, ok);
        QFETCH(QByteArray, sameName);
        QTemporaryDir dir;
        const QString from = dir.filePath("from");
        const QString to = dir.filePath("to");
        write(from + "/a.png", "new");
        write(from + "/images/b.png", "b");
        write(from + "/images/deeper/c.png", "c");
        write(from + "/images/.hidden", "h");
        write(to + "/a.png", "old");
        write(to + "/only-in-target.txt", "mine");
        // A link in the source is left out: what it points to is not copied.
        write(dir.filePath("elsewhere/secret.txt"), "secret");
        // One link to a file and one to a folder, both pointing outside the source. Neither may be
        // followed or recreated in the target.
        QVERIFY(QFile::link(dir.filePath("elsewhere/secret.txt"), from + "/images/link.txt"));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), from + "/folderlink"));
        QString error;
        QCOMPARE(FileOps::copyFolder(from, to, replace, &error), ok);
        QCOMPARE(read(to + "/a.png"), sameName);
        // A file found only in the target survives either way: the copy merges into the target and
        // does not clear it.
        QCOMPARE(read(to + "/only-in-target.txt"), QByteArray("mine"));
        if (ok) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(read(to + "/images/deeper/c.png"), QByteArray("c"));
            QCOMPARE(read(to + "/images/.hidden"), QByteArray("h"));
            // exists() follows a link and isSymLink() does not. Checking both rules out a copied
            // file and a dangling link left at that name.
            QVERIFY(!QFileInfo(to + "/images/link.txt").exists() && !QFileInfo(to + "/images/link.txt").isSymLink());
            QVERIFY(!QFileInfo(to + "/folderlink").exists());
        } else {
            // The keeping copy fails on the existing file with a message that names what it could
            // not copy.
            QVERIFY2(error.startsWith("[error]:拷贝【"), qPrintable(error));
        }
    }

    // Failures: nothing to copy from, or a target that cannot be made.
    void copyFolderFails_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("missing source") << "nothing" << "to" << "[error]:没有找到";
        // A source that is a file gets the same "not found" error as a source that is absent.
        QTest::newRow("source is a file") << "file.txt" << "to" << "[error]:没有找到";
        // Only the last level of the target is made, never its missing parents, so this target
        // cannot be created.
        QTest::newRow("target's parent missing") << "from" << "missing/parent/to" << "[error]:创建";
    }
    void copyFolderFails()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, errorStart);
        QTemporaryDir dir;
        write(dir.filePath("from/a.txt"), "a");
        write(dir.filePath("file.txt"), "f");
        QString error;
        QVERIFY(!FileOps::copyFolder(dir.filePath(from), dir.filePath(to), true, &error));
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        // A failed copy leaves nothing behind at the target path.
        QVERIFY(!QFileInfo::exists(dir.filePath(to)));
    }

    void removeAll_data()
    {
        QTest::addColumn<QString>("layout");
        // A path that does not exist counts as removed: removeAll still has to succeed.
        QTest::newRow("missing") << "none";
        QTest::newRow("one file") << "file";
        QTest::newRow("nested with hidden") << "nested";
        QTest::newRow("read-only file and folder") << "readonly";
        QTest::newRow("links not followed") << "links";
    }
    void removeAll()
    {
        QFETCH(QString, layout);
        QTemporaryDir dir;
        const QString target = dir.filePath("tree");
        // Lives outside the tree, so it must survive every layout. Losing it would mean a link was
        // followed or the removal reached too far.
        write(dir.filePath("keep/precious.db"), "records");
        if (layout == "file") {
            write(target, "x");
        } else if (layout == "nested") {
            write(target + "/a.txt", "a");
            write(target + "/one/two/b.txt", "b");
            write(target + "/one/.hidden", "h");
        } else if (layout == "readonly") {
            write(target + "/ro.txt", "r");
            write(target + "/locked/inner.txt", "i");
            write(target + "/locked/deeper/more.txt", "m");
            // Read-only entries must still be removed.
            QVERIFY(QFile::setPermissions(target + "/ro.txt", kReadOnlyFile));
            QVERIFY(QFile::setPermissions(target + "/locked/inner.txt", kReadOnlyFile));
            QVERIFY(QFile::setPermissions(target + "/locked/deeper", kReadOnlyFolder));
            QVERIFY(QFile::setPermissions(target + "/locked", kReadOnlyFolder));
        } else if (layout == "links") {
            QDir().mkpath(target);
            // Links to a folder and to a file outside the tree. Only the links themselves may go,
            // never what they point to.
            QVERIFY(QFile::link(dir.filePath("keep"), target + "/folderlink"));
            QVERIFY(QFile::link(dir.filePath("keep/precious.db"), target + "/filelink"));
        }
        QString error;
        QVERIFY2(FileOps::removeAll(target, &error), qPrintable(error));
        // The isSymLink() check catches a link that is left over but points nowhere, which
        // exists() alone would miss.
        QVERIFY(!QFileInfo::exists(target) && !QFileInfo(target).isSymLink());
        QCOMPARE(read(dir.filePath("keep/precious.db")), QByteArray("records"));

        // A link given as the path is removed as itself.
        QVERIFY(QFile::link(dir.filePath("keep"), dir.filePath("link")));
        // A path that is itself a link to a folder: only the link is removed, and the folder's
        // file keeps its content.
        QVERIFY(FileOps::removeAll(dir.filePath("link")));
        QVERIFY(!QFileInfo(dir.filePath("link")).isSymLink());
        QCOMPARE(read(dir.filePath("keep/precious.db")), QByteArray("records"));
    }
};

QTEST_MAIN(tst_FileOps)
#include "tst_fileops.moc"
