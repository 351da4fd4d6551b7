// The one unpacking helper: entry names are checked before anything is written, links,
// damaged archives and zip bombs are refused, files land below the target only, and the
// helper can be stopped.

#include <QtTest>
#include <QTemporaryDir>

#include <atomic>

#include "ZipFixtures.h"
#include "dataservices/SafeUnzip.h"

using namespace ZipFixtures;
using SafeUnzip::Failure;

Q_DECLARE_METATYPE(SafeUnzip::Failure)

class tst_SafeUnzip : public QObject
{
    Q_OBJECT

private slots:
    void entryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relative"); // empty: refused
        QTest::newRow("plain") << "DarezedAD.db" << "DarezedAD.db";
        QTest::newRow("nested") << "images/a/b.png" << "images/a/b.png";
        QTest::newRow("dot segments") << "./images/./b.png" << "images/b.png";
        QTest::newRow("backslashes") << "images\\b.png" << "images/b.png";
        QTest::newRow("doubled slash") << "images//b.png" << "images/b.png";
        QTest::newRow("parent") << "../evil" << "";
        QTest::newRow("parent inside") << "images/../../evil" << "";
        QTest::newRow("backslash parent") << "..\\..\\evil" << "";
        QTest::newRow("absolute") << "/tmp/evil" << "";
        QTest::newRow("backslash absolute") << "\\tmp\\evil" << "";
        QTest::newRow("drive") << "C:/evil" << "";
        QTest::newRow("drive backslash") << "c:\\evil" << "";
        QTest::newRow("dots in a name") << "a..b/c...png" << "a..b/c...png";
        QTest::newRow("Chinese") << "图片/题目.png" << "图片/题目.png";
    }
    void entryNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, relative);
        QCOMPARE(SafeUnzip::safeRelativePath(name), relative);
    }

    // Every file as packed, folders created, progress up to the declared total.
    void extractsEverything()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        const QByteArray bank = noise(70000, 3);
        QVERIFY(writeZip(zip, {{"DarezedAD.db", bank},
                               {"images/", {}},
                               {"images\\q1.png", "png-1"},
                               {"images/sub/q2.png", noise(300000, 4), false, true},
                               {"empty.txt", {}}}));
        QList<QPair<qint64, qint64>> progress;
        const auto r = SafeUnzip::extract(zip, dir.filePath("out"), nullptr,
                                          [&](qint64 done, qint64 total) { progress << qMakePair(done, total); });
        QVERIFY2(r.ok(), qPrintable(r.detail));
        QCOMPARE(tree(dir.filePath("out")),
                 (QStringList{"DarezedAD.db", "empty.txt", "images", "images/q1.png", "images/sub", "images/sub/q2.png"}));
        QCOMPARE(readFile(dir.filePath("out/DarezedAD.db")), bank);
        QCOMPARE(readFile(dir.filePath("out/images/q1.png")), QByteArray("png-1"));
        QCOMPARE(readFile(dir.filePath("out/images/sub/q2.png")), noise(300000, 4));
        QCOMPARE(r.written, (QStringList{"DarezedAD.db", "images/q1.png", "images/sub/q2.png", "empty.txt"}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), qMakePair(qint64(370005), qint64(370005)));
    }

    // A file already there is replaced; a link there is replaced, never written through.
    void replacesFilesAndLinks()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(writeFile(out + "/a.txt", "old"));
        QVERIFY(writeFile(dir.filePath("outside.txt"), "keep"));
        QVERIFY(QFile::link(dir.filePath("outside.txt"), out + "/b.txt"));
        const QString zip = dir.filePath("p.zip");
        QVERIFY(writeZip(zip, {{"a.txt", "new a"}, {"b.txt", "new b"}}));
        const auto r = SafeUnzip::extract(zip, out);
        QVERIFY2(r.ok(), qPrintable(r.detail));
        QCOMPARE(readFile(out + "/a.txt"), QByteArray("new a"));
        QVERIFY(!QFileInfo(out + "/b.txt").isSymLink());
        QCOMPARE(readFile(out + "/b.txt"), QByteArray("new b"));
        QCOMPARE(readFile(dir.filePath("outside.txt")), QByteArray("keep"));
    }

    // Hostile archives: refused before anything is written, nothing appears anywhere.
    void hostileArchives_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<Failure>("failure");
        const QList<Entry> good{{"DarezedAD.db", noise(5000)}, {"images/q.png", "png"}};
        auto with = [&](const Entry &bad) {
            QList<Entry> entries = good;
            entries.insert(1, bad); // after a harmless entry: nothing may be written before the check
            return zipBytes(entries);
        };
        QTest::newRow("parent") << with({"../evil.txt", "x"}) << Failure::UnsafeName;
        QTest::newRow("deep parent") << with({"images/../../../evil.txt", "x"}) << Failure::UnsafeName;
        QTest::newRow("absolute") << with({QDir::tempPath() + "/sd-unzip-evil.txt", "x"}) << Failure::UnsafeName;
        QTest::newRow("backslash parent") << with({"..\\..\\evil.txt", "x"}) << Failure::UnsafeName;
        QTest::newRow("drive") << with({"C:\\evil.txt", "x"}) << Failure::UnsafeName;
        QTest::newRow("link") << with({"images/up", "/etc", true}) << Failure::Link;
        const QByteArray whole = zipBytes(good);
        QTest::newRow("truncated") << whole.left(whole.size() - 30) << Failure::Damaged;
        QTest::newRow("cut in half") << whole.left(whole.size() / 2) << Failure::Damaged;
        QTest::newRow("html page") << QByteArray("<html><body>404 Not Found</body></html>") << Failure::Open;
        QTest::newRow("empty file") << QByteArray() << Failure::Open;
        // 200 MB of zeros pack into a few hundred KB: far more than the archive can plausibly hold.
        QTest::newRow("zip bomb") << zipBytes({{"DarezedAD.db", QByteArray(200 << 20, '\0')}}) << Failure::TooLarge;
        QByteArray flipped = whole;
        flipped[200] = char(flipped[200] ^ 0x55); // inside the first entry's data
        QTest::newRow("corrupt data") << flipped << Failure::Damaged;
    }
    void hostileArchives()
    {
        QFETCH(QByteArray, archive);
        QFETCH(Failure, failure);
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        QVERIFY(writeFile(zip, archive));
        const QStringList before = tree(dir.path());
        const auto r = SafeUnzip::extract(zip, dir.filePath("a/b/out"));
        QCOMPARE(r.failure, failure);
        QVERIFY(!SafeUnzip::describe(r.failure).isEmpty());
        if (failure != Failure::Damaged || QTest::currentDataTag() != QLatin1String("corrupt data")) {
            // Refused while listing: not even the target folder was made.
            QCOMPARE(tree(dir.path()), before);
        } else {
            // Found while reading: nothing outside the target.
            for (const QString &p : tree(dir.path()))
                QVERIFY2(before.contains(p) || p == "a" || p.startsWith("a/b"), qPrintable(p));
        }
        QVERIFY(!QFile::exists(QDir::tempPath() + "/sd-unzip-evil.txt"));
        QVERIFY(!QFile::exists(dir.filePath("evil.txt")));
        QVERIFY(!QFile::exists(dir.filePath("a/evil.txt")));
    }

    // The check alone lists without writing.
    void checkWritesNothing()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        QVERIFY(writeZip(zip, {{"x/y.txt", "1"}, {"z.txt", "22"}}));
        const auto r = SafeUnzip::check(zip);
        QVERIFY(r.ok());
        QCOMPARE(r.written, (QStringList{"x/y.txt", "z.txt"}));
        QCOMPARE(r.bytes, qint64(3));
        QCOMPARE(tree(dir.path()), QStringList{"p.zip"});
    }

    // A raised stop flag ends the unpacking between chunks.
    void stops()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        QVERIFY(writeZip(zip, {{"a.bin", noise(3 << 20, 7), false, true}, {"b.bin", noise(1000, 8)}}));
        std::atomic<bool> stop{false};
        const auto r = SafeUnzip::extract(zip, dir.filePath("out"), &stop, [&](qint64 done, qint64) {
            if (done > (1 << 20))
                stop = true;
        });
        QCOMPARE(r.failure, Failure::Stopped);
        QVERIFY(!QFile::exists(dir.filePath("out/b.bin")));
    }
};

QTEST_GUILESS_MAIN(tst_SafeUnzip)
#include "tst_safeunzip.moc"
