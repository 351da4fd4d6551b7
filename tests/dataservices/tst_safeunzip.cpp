// The one unpacking helper: entry names are checked before anything is written, links,
// damaged archives and zip bombs are refused, files land below the target only, and the
// helper can be stopped.

#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <atomic>
#include <mutex>
#include <random>

#include "FullDisk.h"
#include "ZipFixtures.h"
#include "platform/DurableFile.h"
#include "dataservices/SafeUnzip.h"

using namespace ZipFixtures;
using SafeUnzip::Failure;

Q_DECLARE_METATYPE(SafeUnzip::Failure)
Q_DECLARE_METATYPE(SafeUnzip::Sync)
Q_DECLARE_METATYPE(ZipFixtures::Names)

class tst_SafeUnzip : public QObject
{
    Q_OBJECT

    // A folder of this run outside every extraction's target: where an absolute entry name
    // points.
    QTemporaryDir m_outside;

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
        QTest::newRow("absolute") << "/etc/evil" << "";
        QTest::newRow("backslash absolute") << "\\tmp\\evil" << "";
        QTest::newRow("drive") << "C:/evil" << "";
        QTest::newRow("drive backslash") << "c:\\evil" << "";
        QTest::newRow("dots in a name") << "a..b/c...png" << "a..b/c...png";
        QTest::newRow("Chinese") << "图片/题目.png" << "图片/题目.png";
    }
    // The path the check lists for an archive of that one entry; a refused name refuses the
    // archive.
    void entryNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, relative);
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        QVERIFY(writeZip(zip, {{name, "1"}}, Names::Utf8Flagged));
        const auto r = SafeUnzip::check(zip);
        QCOMPARE(r.ok(), !relative.isEmpty());
        QCOMPARE(r.written, relative.isEmpty() ? QStringList() : QStringList{relative});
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

    // Names as zip tools store them: with the UTF-8 flag, UTF-8 without it (tools on Linux and
    // macOS), GBK without it (Chinese Windows tools). Each file holds its own name, so a file
    // that overwrote another shows. Entries that land on one path refuse the archive before
    // anything is written.
    void entryNameEncodings_data()
    {
        QTest::addColumn<Names>("names");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QStringList>("landed");
        const QStringList chinese{"图一.png", "images/舌象.png", "images/脉象.png"};
        const QStringList chineseTree{"images", "images/舌象.png", "images/脉象.png", "图一.png"};
        QTest::newRow("UTF-8, flagged") << Names::Utf8Flagged << chinese << Failure::None << chineseTree;
        QTest::newRow("UTF-8, not flagged") << Names::Utf8Unflagged << chinese << Failure::None << chineseTree;
        QTest::newRow("GBK, not flagged") << Names::Gbk << chinese << Failure::None << chineseTree;
        QTest::newRow("GBK names alike when read as UTF-8")
            << Names::Gbk << QStringList{"舌象.png", "脉象.png"} << Failure::None << QStringList{"舌象.png", "脉象.png"};
        QTest::newRow("GBK with Latin letters") << Names::Gbk << QStringList{"images/A型舌苔.jpg", "readme.txt"}
                                                << Failure::None
                                                << QStringList{"images", "images/A型舌苔.jpg", "readme.txt"};
        // f2a8b2bf and f1afb2a1 are also four-byte UTF-8 (U+A8CBF, U+6FCA1).
        QTest::newRow("GBK names that are valid UTF-8 beyond the BMP")
            << Names::Gbk << QStringList{"颞部.png", "癔病.png", "images/颞部.png"} << Failure::None
            << QStringList{"images", "images/颞部.png", "癔病.png", "颞部.png"};
        QTest::newRow("two entries on one path") << Names::Utf8Flagged << QStringList{"images/舌象.png", "images\\舌象.png"}
                                                 << Failure::NameClash << QStringList();
        QTest::newRow("a file where a folder must be") << Names::Gbk << QStringList{"图一", "图一/舌象.png"}
                                                       << Failure::NameClash << QStringList();
    }
    void entryNameEncodings()
    {
        QFETCH(Names, names);
        QFETCH(QStringList, stored);
        QFETCH(Failure, failure);
        QFETCH(QStringList, landed);
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        QList<Entry> entries;
        for (const QString &name : stored)
            entries << Entry{name, name.toUtf8()};
        QVERIFY(writeZip(zip, entries, names));
        if (names == Names::Gbk) // the fixture really stores GBK bytes
            QVERIFY(readFile(zip).contains(QTextCodec::codecForName("GBK")->fromUnicode(stored.last())));
        const auto r = SafeUnzip::extract(zip, dir.filePath("out"));
        QCOMPARE(r.failure, failure);
        std::sort(landed.begin(), landed.end());
        if (failure != Failure::None) {
            QVERIFY(!QFileInfo::exists(dir.filePath("out")));
            QCOMPARE(SafeUnzip::describe(r), QStringLiteral("数据包中有重名的文件"));
            return;
        }
        QCOMPARE(tree(dir.filePath("out")), landed);
        for (const QString &name : stored)
            QCOMPARE(readFile(dir.filePath("out/" + name)), name.toUtf8());
    }

    // The reading of one stored name: the flag decides; without it, bytes that are plausible
    // UTF-8 are UTF-8 and everything else that is clean GBK is GBK. No name holds U+FFFD: bytes
    // that no reading takes whole keep the characters they have and show the others as "%XX".
    // encoding "hex": the name is the stored bytes in hex.
    void entryNameReading_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("read");
        const QString extB = QString::fromUcs4(U"\U00020000.png"); // a CJK character beyond the BMP
        const QString emoji = QString::fromUcs4(U"\U0001F600.png");
        QTest::newRow("UTF-8, flagged") << "图片/题目.png" << QByteArray("UTF-8") << true << "图片/题目.png";
        QTest::newRow("UTF-8 beyond the BMP, flagged") << extB << QByteArray("UTF-8") << true << extB;
        QTest::newRow("UTF-8 CJK, not flagged") << "图片/题目.png" << QByteArray("UTF-8") << false << "图片/题目.png";
        QTest::newRow("UTF-8 with Greek and CJK, not flagged") << "舌象αβ.png" << QByteArray("UTF-8") << false
                                                               << "舌象αβ.png";
        // f0a08080: as GB18030 a character and two bytes that start none (U+FFFD, not counted).
        QTest::newRow("UTF-8 Extension B, not flagged") << extB << QByteArray("UTF-8") << false << extB;
        // f09f9880: as GBK two characters of its extension, a clean but wrong reading.
        QTest::newRow("UTF-8 emoji, not flagged") << emoji << QByteArray("UTF-8") << false << emoji;
        const QString mixed = QString::fromUcs4(U"舌象\U0001F4DD\U0002A6A5图.png");
        QTest::newRow("UTF-8 CJK, emoji and Extension B, not flagged") << mixed << QByteArray("UTF-8") << false << mixed;
        const QString greekEmoji = QString::fromUcs4(U"αβ\U0001F600.png");
        QTest::newRow("UTF-8 Greek and emoji, not flagged") << greekEmoji << QByteArray("UTF-8") << false << greekEmoji;
        QTest::newRow("ASCII") << "images/q1.png" << QByteArray("GBK") << false << "images/q1.png";
        QTest::newRow("GBK, not valid UTF-8") << "舌象.png" << QByteArray("GBK") << false << "舌象.png";
        QTest::newRow("GBK that reads as Greek and Cyrillic") << "图一" << QByteArray("GBK") << false << "图一";
        QTest::newRow("GBK that reads as U+A8CBF") << "颞部.png" << QByteArray("GBK") << false << "颞部.png";
        QTest::newRow("GBK that reads as U+6FCA1") << "癔病.png" << QByteArray("GBK") << false << "癔病.png";
        // f3b0b0a1: U+F0C21, private use.
        QTest::newRow("GBK that reads as private use beyond the BMP") << "蟀啊.png" << QByteArray("GBK") << false
                                                                       << "蟀啊.png";
        // f0a1b0a1 is both GBK "稹啊" and UTF-8 U+21C21, an assigned Extension B character: such
        // bytes are taken as UTF-8, as the emoji and Extension B names of those zip tools are.
        QTest::newRow("GBK that is also UTF-8 of Extension B") << "稹啊" << QByteArray("GBK") << false
                                                               << QString::fromUcs4(U"\U00021C21");
        QTest::newRow("neither reading clean, not flagged") << "802e706e67" << QByteArray("hex") << false
                                                            << "%80.png";
        QTest::newRow("GBK with a broken byte, not flagged") << "c9e080cdbc2e706e67" << QByteArray("hex") << false
                                                             << "舌%80图.png";
        QTest::newRow("invalid UTF-8, flagged") << "e59bbeff2e706e67" << QByteArray("hex") << true << "图%FF.png";
    }
    void entryNameReading()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, encoding);
        QFETCH(bool, flagged);
        QFETCH(QString, read);
        const QByteArray bytes = encoding == "hex" ? QByteArray::fromHex(name.toLatin1())
                                                   : QTextCodec::codecForName(encoding)->fromUnicode(name);
        const QString decoded = SafeUnzip::decodeEntryName(bytes, flagged);
        QCOMPARE(decoded, read);
        QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
    }

    // Two-character GBK names of the common (GB2312) characters read back as written. Every
    // level-1 character (rows 16-55, 3,755 characters) is paired, before and after it, with a
    // fixed set of partners that covers each kind of lead and trail byte as UTF-8 sees it
    // (a continuation byte, a two-, three- or four-byte lead, a byte UTF-8 never has) and the
    // two names known to have been misread; then 20,000 pairs of any two GB2312 characters
    // (levels 1 and 2, 6,763 characters) drawn with a fixed seed. Each name ends in ".png".
    void gb2312NamesRoundTrip_data()
    {
        QTest::addColumn<QString>("partner"); // empty: the random pairs
        const QStringList partners{
            "啊", "搬",             // b0a1, b0e1: a UTF-8 continuation byte leads
            "中", "图", "亍",       // d6d0, cdbc, d8a1: a two-byte UTF-8 lead
            "唷", "枥", "锟",       // e0a1, e8c0, efbf: a three-byte lead
            "稹", "蟀", "簟",       // f0a1, f3b0, f4a1: a four-byte lead
            "醢", "鳌", "齄",       // f5b0, f7a1, f7fe: a byte UTF-8 never has
            "颞", "部", "癔", "病", // f2a8, b2bf, f1af, b2a1: misread before, with each other
        };
        for (const QString &partner : partners)
            QTest::newRow(qPrintable(QStringLiteral("level 1 with %1 (%2)")
                                         .arg(partner, QString::fromLatin1(QTextCodec::codecForName("GBK")
                                                                               ->fromUnicode(partner)
                                                                               .toHex()))))
                << partner;
        QTest::newRow("random pairs") << QString();
    }
    void gb2312NamesRoundTrip()
    {
        QFETCH(QString, partner);
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        const auto character = [](int lead, int trail) {
            const char bytes[] = {char(lead), char(trail)};
            return QTextCodec::codecForName("GBK")->toUnicode(bytes, 2);
        };
        QStringList names;
        if (!partner.isEmpty()) {
            QCOMPARE(gbk->fromUnicode(partner).size(), 2);
            for (int lead = 0xB0; lead <= 0xD7; ++lead) {
                for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                    if (lead == 0xD7 && trail >= 0xFA) // the end of row 55 is empty
                        continue;
                    const QString c = character(lead, trail);
                    names << c + partner + ".png" << partner + c + ".png";
                }
            }
            QCOMPARE(names.size(), 2 * 3755);
        } else {
            QStringList all;
            for (int lead = 0xB0; lead <= 0xF7; ++lead) {
                for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                    if (!(lead == 0xD7 && trail >= 0xFA))
                        all << character(lead, trail);
                }
            }
            QCOMPARE(all.size(), 6763);
            std::mt19937 random(20240607);
            for (int i = 0; i < 20000; ++i)
                names << all.at(int(random() % 6763)) + all.at(int(random() % 6763)) + ".png";
        }
        // A name whose bytes are also one assigned character beyond the BMP in UTF-8 (f0a1b0a1,
        // "稹啊", is U+21C21 of Extension B) reads as that character, as a name of the zip tools
        // that write UTF-8 without the flag does; every other name reads as written.
        const auto expected = [](const QString &name, const QByteArray &bytes) {
            QTextCodec::ConverterState state;
            const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), 4, &state);
            if (state.invalidChars != 0 || state.remainingChars != 0 || utf8.size() != 2 || !utf8.at(0).isHighSurrogate())
                return name;
            const QChar::Category category = QChar::category(utf8.toUcs4().first());
            if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse)
                return name;
            return utf8 + QString::fromLatin1(bytes.mid(4));
        };
        QStringList misread;
        int beyondBmp = 0;
        for (const QString &name : qAsConst(names)) {
            const QByteArray bytes = gbk->fromUnicode(name);
            const QString read = SafeUnzip::decodeEntryName(bytes, false);
            const QString wanted = expected(name, bytes);
            beyondBmp += wanted != name;
            if (read != wanted)
                misread << QStringLiteral("%1 (%2) as %3").arg(name, QString::fromLatin1(bytes.toHex()), read);
        }
        QVERIFY2(misread.isEmpty(), qPrintable(QStringLiteral("%1 of %2 misread, first: %3")
                                                   .arg(misread.size())
                                                   .arg(names.size())
                                                   .arg(misread.mid(0, 5).join(QStringLiteral(", ")))));
        if (partner == QStringLiteral("稹"))
            QVERIFY(beyondBmp > 0); // the case is met
    }

    // Everything written is made durable before extract() returns: one sync of the target's
    // file system once the last file is written whole, not a sync per file. With
    // Sync::ByCaller nothing is synced (the installer syncs once for both of its archives).
    void syncsWhatItWrites_data()
    {
        QTest::addColumn<SafeUnzip::Sync>("sync");
        QTest::addColumn<bool>("synced");
        QTest::newRow("tree") << SafeUnzip::Sync::Tree << true;
        QTest::newRow("by the caller") << SafeUnzip::Sync::ByCaller << false;
    }
    void syncsWhatItWrites()
    {
        QFETCH(SafeUnzip::Sync, sync);
        QFETCH(bool, synced);
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        QVERIFY(writeZip(zip, {{"DarezedAD.db", noise(5000)}, {"images/sub/q.png", "png"}, {"empty/", {}}}));
        QStringList events;
        std::mutex lock;
        const QString outPath = dir.filePath("new/out");
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            // What lies there at the sync: everything, whole.
            const bool whole = tree(outPath) == QStringList{"DarezedAD.db", "empty", "images", "images/sub", "images/sub/q.png"}
                && readFile(outPath + "/DarezedAD.db") == noise(5000) && readFile(outPath + "/images/sub/q.png") == "png";
            std::lock_guard<std::mutex> locker(lock);
            events << QStringLiteral("%1 %2%3").arg(QChar::fromLatin1(kind), QFileInfo(path).absoluteFilePath(),
                                                    whole ? QString() : QStringLiteral(" (before the last write)"));
        });
        const auto r = SafeUnzip::extract(zip, outPath, nullptr, {}, {}, sync);
        DurableFile::setSyncObserverForTesting({});
        QVERIFY2(r.ok(), qPrintable(r.detail));
        const QString out = QFileInfo(outPath).canonicalFilePath();
        QCOMPARE(events, synced ? QStringList{"s " + out} : QStringList());
        // The caller's one sync.
        if (!synced) {
            DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
                std::lock_guard<std::mutex> locker(lock);
                events << QStringLiteral("%1 %2").arg(QChar::fromLatin1(kind), path);
            });
            QString why;
            const bool ok = SafeUnzip::syncTree(out, &why);
            DurableFile::setSyncObserverForTesting({});
            QVERIFY2(ok, qPrintable(why));
            QCOMPARE(events, QStringList{"s " + out});
            QVERIFY(!SafeUnzip::syncTree(dir.filePath("missing"), &why));
            QVERIFY(!why.isEmpty());
        }
    }

    // A full disk is told as such, with the folder the files were going to.
    void diskFullIsTold()
    {
        SafeUnzip::Result r;
        r.failure = Failure::DiskFull;
        r.folder = "/data/科目";
        QCOMPARE(SafeUnzip::describe(r), QStringLiteral("磁盘空间不足，无法写入“/data/科目”，请先腾出磁盘空间"));
        QCOMPARE(DurableFile::diskFullMessage("/data/科目"), QStringLiteral("磁盘空间不足，无法写入“/data/科目”，请先腾出磁盘空间"));
        QVERIFY(DurableFile::isDiskFull(ENOSPC));
        QVERIFY(DurableFile::isDiskFull(EDQUOT));
        QVERIFY(!DurableFile::isDiskFull(EACCES));
        QVERIFY(!SafeUnzip::describe(Failure::DiskFull).isEmpty());
        // A real ENOSPC: every write to /dev/full fails with it.
        QFile full("/dev/full");
        if (!full.open(QIODevice::WriteOnly))
            QSKIP("no /dev/full");
        QCOMPARE(full.write("lesson"), qint64(6)); // buffered: the flush finds the disk full
        QString why;
        QVERIFY(!DurableFile::syncFile(full, &why));
        QVERIFY(DurableFile::isDiskFull(full));
        QVERIFY(DurableFile::isDiskFull(DurableFile::lastErrorNumber()));
        QVERIFY(!why.isEmpty());
    }

    // A disk that fills up during the unpacking (a write cut short after some bytes, or none
    // fitting) is told as full, with the folder the files were going to.
    void diskFillingUpIsTold_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("cut after 3000 bytes") << qint64(3000);
        QTest::newRow("cut after 300000 bytes") << qint64(300000);
        QTest::newRow("nothing fits") << qint64(0);
    }
    void diskFillingUpIsTold()
    {
        QFETCH(qint64, room);
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        QVERIFY(writeZip(zip, {{"DarezedAD.db", noise(200000, 1)}, {"images/q.png", noise(200000, 2)}}));
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        SafeUnzip::Result r;
        {
            FullDisk::Limit full(out, room);
            r = SafeUnzip::extract(zip, out);
        }
        QCOMPARE(r.failure, Failure::DiskFull);
        QCOMPARE(SafeUnzip::describe(r), QStringLiteral("磁盘空间不足，无法写入“%1”，请先腾出磁盘空间").arg(QFileInfo(out).absoluteFilePath()));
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
        QTest::newRow("absolute") << with({m_outside.filePath("evil.txt"), "x"}) << Failure::UnsafeName;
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
        QVERIFY(m_outside.isValid());
        QVERIFY(!QFile::exists(m_outside.filePath("evil.txt")));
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
