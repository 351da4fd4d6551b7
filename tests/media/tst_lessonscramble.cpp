/*
 * Checks the lesson scrambling of a payload's first bytes with a constant K. scramble raises byte
 * 0 alone when either of the first two bytes is zero, otherwise both; a processed byte gains K
 * only when it is below K. descramble undoes this, and readings lists every start a stored payload
 * may have come from, the first of them being descramble's result. isAmbiguous tells when that
 * first reading can be wrong. readScrambleByte and scrambleByteSetting take K from a [Video]
 * ScrambleByte key, falling back to 0x80.
 */
#include "video/playback/LessonScramble.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace LessonScramble;

class TestLessonScramble : public QObject
{
    Q_OBJECT
private slots:
    void scrambleTable_data();
    void scrambleTable();
    void descrambleTable_data();
    void descrambleTable();
    void roundTripTable_data();
    void roundTripTable();
    void roundTripBelowConstant();
    void emptyPayloadIsLeftAlone();
    void readingsTable_data();
    void readingsTable();
    void everyOriginalIsAmongTheReadings();
    void ambiguityTable_data();
    void ambiguityTable();
    void configValue_data();
    void configValue();
    void settingFollowsOverride();
};

// Each int is cut to a char, so values like 0x92 or 0xff go in as the raw byte.
static QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

void TestLessonScramble::scrambleTable_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("k");
    QTest::addColumn<QByteArray>("expected");
    // K is added modulo 256, and only to processed bytes below K. With K 0x80, 12 34 becomes 92
    // b4; with K 0xf0, 10 + f0 wraps to 00. A zero in either of the first two bytes limits the
    // change to byte 0, and nothing from the third byte on ever changes.
    QTest::newRow("first byte zero: byte 0 alone becomes K") << bytes({0x00, 0x05, 0x07}) << 0x80 << bytes({0x80, 0x05, 0x07});
    QTest::newRow("second byte zero: byte 0 alone") << bytes({0x12, 0x00, 0x07}) << 0x80 << bytes({0x92, 0x00, 0x07});
    QTest::newRow("single byte") << bytes({0x12}) << 0x80 << bytes({0x92});
    QTest::newRow("two bytes below K") << bytes({0x12, 0x34, 0x56}) << 0x80 << bytes({0x92, 0xb4, 0x56});
    QTest::newRow("bytes at or above K unchanged") << bytes({0x80, 0xff, 0x01}) << 0x80 << bytes({0x80, 0xff, 0x01});
    QTest::newRow("third byte never touched") << bytes({0x01, 0x02, 0x03, 0x04}) << 0x80 << bytes({0x81, 0x82, 0x03, 0x04});
    QTest::newRow("other constant, modulo 256") << bytes({0x10, 0x20}) << 0xf0 << bytes({0x00, 0x10});
    QTest::newRow("constant zero changes nothing") << bytes({0x10, 0x20}) << 0x00 << bytes({0x10, 0x20});
    QTest::newRow("length counted only inside the payload") << bytes({0x01, 0x02}) << 0x80 << bytes({0x81, 0x82});
}

void TestLessonScramble::scrambleTable()
{
    QFETCH(QByteArray, input);
    QFETCH(int, k);
    QFETCH(QByteArray, expected);
    QByteArray data = input;
    // Works in place on the given length. Comparing as hex makes a failure print readable bytes.
    scramble(reinterpret_cast<std::uint8_t *>(data.data()), data.size(), std::uint8_t(k));
    QCOMPARE(data.toHex(), expected.toHex());
}

void TestLessonScramble::descrambleTable_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected");
    // With the default constant these rows take 0x80 off. A stored K in byte 0 marks a zero byte
    // the writer processed alone, so byte 1 stays even when high (80 85 → 00 85). A zero byte 1
    // also means byte 0 alone; otherwise each byte at or above K is lowered.
    QTest::newRow("first byte zero: nothing changes") << bytes({0x00, 0x90, 0x07}) << bytes({0x00, 0x90, 0x07});
    QTest::newRow("two high bytes, third zero: both lowered") << bytes({0x90, 0xa0, 0x00}) << bytes({0x10, 0x20, 0x00});
    QTest::newRow("high first byte, second zero: first alone") << bytes({0x90, 0x00, 0x90}) << bytes({0x10, 0x00, 0x90});
    QTest::newRow("low bytes stay") << bytes({0x10, 0x20}) << bytes({0x10, 0x20});
    QTest::newRow("stored K from a zero byte, next byte low") << bytes({0x80, 0x01, 0x02}) << bytes({0x00, 0x01, 0x02});
    // The writer processed the zero byte alone: byte 1 is the original and stays.
    QTest::newRow("stored K from a zero byte, next byte high") << bytes({0x80, 0x85, 0x02}) << bytes({0x00, 0x85, 0x02});
    QTest::newRow("stored K from a zero byte, next byte zero") << bytes({0x80, 0x00, 0x02}) << bytes({0x00, 0x00, 0x02});
    QTest::newRow("stored K alone") << bytes({0x80}) << bytes({0x00});
}

void TestLessonScramble::descrambleTable()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);
    QByteArray data = stored;
    descramble(reinterpret_cast<std::uint8_t *>(data.data()), data.size(), DefaultByte);
    QCOMPARE(data.toHex(), expected.toHex());
}

void TestLessonScramble::roundTripTable_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("k");
    // What the reader hands the decoder: the original wherever the format can carry it.
    QTest::addColumn<QByteArray>("expected");
    for (int k : {0x80, 0x40}) {
        // K in hex prefixes each row name, so rows for the two constants stay distinct.
        const QByteArray K = QByteArray::number(k, 16);
        auto row = [&](const char *name, const QByteArray &original, const QByteArray &expected) {
            QTest::newRow((K + ": " + name).constData()) << original << k << expected;
        };
        // low is just under K and high just over it, so each row tests both sides of the boundary.
        const int low = k - 1, high = k + 0x10;
        row("00 00", bytes({0x00, 0x00, 0x11}), bytes({0x00, 0x00, 0x11}));
        row("00 xx, xx below K", bytes({0x00, low, 0x11}), bytes({0x00, low, 0x11}));
        row("00 xx, xx at K", bytes({0x00, k, 0x11}), bytes({0x00, k, 0x11}));
        // A zero byte 0 makes the writer touch byte 0 alone, so a high byte 1 survives.
        row("00 xx, xx above K (AAC's global gain)", bytes({0x00, high, 0x11}), bytes({0x00, high, 0x11}));
        row("00 ff", bytes({0x00, 0xff}), bytes({0x00, 0xff}));
        row("xx 00", bytes({0x05, 0x00, 0x90}), bytes({0x05, 0x00, 0x90}));
        row("xx yy below K", bytes({0x05, low, 0x90}), bytes({0x05, low, 0x90}));
        row("01 00", bytes({0x01, 0x00}), bytes({0x01, 0x00}));
        row("one byte, zero", bytes({0x00}), bytes({0x00}));
        row("one byte below K", bytes({low}), bytes({low}));
        row("empty", QByteArray(), QByteArray());
        // Bytes the format cannot carry: at or above K where the writer processed them.
        row("lost: xx yy, yy above K", bytes({0x05, high, 0x90}), bytes({0x05, high - k, 0x90}));
        row("lost: xx 00, xx above K", bytes({high, 0x00}), bytes({high - k, 0x00}));
        row("lost: one byte above K", bytes({high}), bytes({high - k}));
    }
}

void TestLessonScramble::roundTripTable()
{
    QFETCH(QByteArray, original);
    QFETCH(int, k);
    QFETCH(QByteArray, expected);
    QByteArray data = original;
    auto *p = reinterpret_cast<std::uint8_t *>(data.data());
    scramble(p, data.size(), std::uint8_t(k));
    descramble(p, data.size(), std::uint8_t(k));
    QCOMPARE(data.toHex(), expected.toHex());
}

void TestLessonScramble::roundTripBelowConstant()
{
    // Every two-byte start made of bytes below K comes back unchanged.
    for (int a = 0; a < 0x80; ++a) {
        for (int b = 0; b < 0x80; b += 7) {
            QByteArray data = bytes({a, b, 0x33});
            const QByteArray original = data;
            auto *p = reinterpret_cast<std::uint8_t *>(data.data());
            scramble(p, data.size(), 0x80);
            descramble(p, data.size(), 0x80);
            QCOMPARE(data.toHex(), original.toHex());
        }
    }
    // A byte at or above K in the first two bytes does not survive.
    QByteArray lossy = bytes({0x12, 0x90});
    auto *p = reinterpret_cast<std::uint8_t *>(lossy.data());
    scramble(p, lossy.size(), 0x80);
    descramble(p, lossy.size(), 0x80);
    QCOMPARE(lossy.toHex(), bytes({0x12, 0x10}).toHex());
}

void TestLessonScramble::emptyPayloadIsLeftAlone()
{
    // A zero length must touch nothing, whether the pointer is null or valid.
    scramble(nullptr, 0, 0x80);
    descramble(nullptr, 0, 0x80);
    std::uint8_t one = 0x05;
    scramble(&one, 0, 0x80);
    QCOMPARE(int(one), 0x05);
}

void TestLessonScramble::readingsTable_data()
{
    QTest::addColumn<QByteArray>("stored");
    // The readings' first two bytes in the order they are tried, as hex, separated by spaces.
    QTest::addColumn<QString>("expected");
    // Byte 0's choice varies first, lowered before kept, then byte 1's: c2 95 gives 42 15, c2 15,
    // 42 95, c2 95. A one-byte payload reads with 00 as its second byte. A zero first byte or low
    // bytes give one reading, and an empty payload gives none.
    QTest::newRow("both lowered: four readings")
        << bytes({0xc2, 0x95, 0x11}) << "4215 c215 4295 c295";
    QTest::newRow("AAC fill element start") << bytes({0xd0, 0x8a, 0x07}) << "500a d00a 508a d08a";
    QTest::newRow("byte 0 alone lowered (byte 1 zero)") << bytes({0x90, 0x00, 0x90}) << "1000 9000";
    QTest::newRow("stored K from a zero byte") << bytes({0x80, 0x85, 0x02}) << "0085 8085";
    QTest::newRow("byte 1 alone lowered") << bytes({0x10, 0x95}) << "1015 1095";
    QTest::newRow("first byte zero: one reading") << bytes({0x00, 0x90, 0x07}) << "0090";
    QTest::newRow("low bytes: one reading") << bytes({0x10, 0x20}) << "1020";
    QTest::newRow("one byte, lowered") << bytes({0x92}) << "1200 9200";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestLessonScramble::readingsTable()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    // readings fills up to MaxReadings two-byte starts and returns how many it wrote.
    std::uint8_t starts[MaxReadings][2];
    const int n = readings(reinterpret_cast<const std::uint8_t *>(stored.constData()), stored.size(),
                           DefaultByte, starts);
    QStringList got;
    for (int i = 0; i < n; ++i)
        got << QString::asprintf("%02x%02x", starts[i][0], starts[i][1]);
    QCOMPARE(got.join(' '), expected);
    // The first reading is what descramble() gives.
    if (n > 0) {
        QByteArray restored = stored;
        descramble(reinterpret_cast<std::uint8_t *>(restored.data()), restored.size(), DefaultByte);
        QCOMPARE(int(starts[0][0]), int(std::uint8_t(restored.at(0))));
        if (restored.size() > 1)
            QCOMPARE(int(starts[0][1]), int(std::uint8_t(restored.at(1))));
    }
}

void TestLessonScramble::everyOriginalIsAmongTheReadings()
{
    // Whatever the first two bytes were, one reading of the stored start gives them back, and
    // the first reading does exactly when the start is not ambiguous.
    for (int k : {0x80, 0x40}) {
        for (int a = 0; a < 256; ++a) {
            // b steps by 3, 86 values per a, to sample byte 1 across the whole range for both
            // constants.
            for (int b = 0; b < 256; b += 3) {
                const std::uint8_t original[3] = {std::uint8_t(a), std::uint8_t(b), 0x33};
                std::uint8_t stored[3] = {original[0], original[1], original[2]};
                scramble(stored, 3, std::uint8_t(k));
                std::uint8_t starts[MaxReadings][2];
                const int n = readings(stored, 3, std::uint8_t(k), starts);
                // found is the index of the reading that matches the original, or -1 when none
                // does.
                int found = -1;
                for (int i = 0; i < n && found < 0; ++i)
                    if (starts[i][0] == a && starts[i][1] == b)
                        found = i;
                // A stored K is read as a zero byte: an original byte 0 equal to K is lost.
                if (a == k)
                    continue;
                // The message names the constant and the start that failed.
                QVERIFY2(found >= 0, qPrintable(QString::asprintf("k %02x start %02x %02x", k, a, b)));
                // The original is not the first reading exactly when isAmbiguous calls it
                // ambiguous.
                QCOMPARE(found > 0, isAmbiguous(original, 3, std::uint8_t(k)));
            }
        }
    }
}

void TestLessonScramble::ambiguityTable_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<bool>("ambiguous");
    // An original is ambiguous when a byte the writer processes is already at or above K, since
    // the reader will lower it. 00 95 is not ambiguous because a zero byte 0 leaves byte 1
    // unprocessed. The third byte is never processed, and an empty payload is not ambiguous.
    QTest::newRow("bytes below K") << bytes({0x12, 0x34, 0x56}) << false;
    QTest::newRow("zero then high (AAC's global gain)") << bytes({0x00, 0x95, 0x56}) << false;
    QTest::newRow("high byte 0") << bytes({0xd0, 0x0a, 0x56}) << true;
    QTest::newRow("high byte 1") << bytes({0x12, 0x95}) << true;
    QTest::newRow("high byte then zero") << bytes({0x92, 0x00}) << true;
    QTest::newRow("third byte high: never processed") << bytes({0x12, 0x34, 0xff}) << false;
    QTest::newRow("one high byte") << bytes({0xff}) << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestLessonScramble::ambiguityTable()
{
    QFETCH(QByteArray, original);
    QFETCH(bool, ambiguous);
    // Uses the same default constant as the descramble and readings tables.
    QCOMPARE(isAmbiguous(reinterpret_cast<const std::uint8_t *>(original.constData()), original.size(), DefaultByte),
             ambiguous);
}

void TestLessonScramble::configValue_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("expected");
    // Hex with 0x, decimal and 0 are all accepted. 256, text, a negative number, a missing key or
    // a missing file all give the default 0x80.
    QTest::newRow("no file") << QByteArray() << 0x80;
    QTest::newRow("no key") << QByteArray("[Video]\nVideoVolumn=50\n") << 0x80;
    QTest::newRow("hex") << QByteArray("[Video]\nScrambleByte=0x40\n") << 0x40;
    QTest::newRow("decimal") << QByteArray("[Video]\nScrambleByte=200\n") << 200;
    QTest::newRow("zero") << QByteArray("[Video]\nScrambleByte=0\n") << 0;
    QTest::newRow("too large") << QByteArray("[Video]\nScrambleByte=256\n") << 0x80;
    QTest::newRow("not a number") << QByteArray("[Video]\nScrambleByte=abc\n") << 0x80;
    QTest::newRow("negative") << QByteArray("[Video]\nScrambleByte=-1\n") << 0x80;
}

void TestLessonScramble::configValue()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    // A null QByteArray means no file is written at all, which an empty one would not do, since it
    // would still create an empty file.
    if (!ini.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    QCOMPARE(int(readScrambleByte(path)), expected);
}

void TestLessonScramble::settingFollowsOverride()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Video]\nScrambleByte=0x21\n");
    f.close();
    // While set, the override makes scrambleByteSetting read this file. An empty QString clears it
    // again.
    setConfigPathOverride(path);
    QCOMPARE(int(scrambleByteSetting()), 0x21);
    setConfigPathOverride(QString());
    // Beside the test executable there is no Config.ini with the key: the default.
    QCOMPARE(int(scrambleByteSetting()), 0x80);
}

QTEST_GUILESS_MAIN(TestLessonScramble)
#include "tst_lessonscramble.moc"
