#include "video/engine/LessonScramble.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
    void configValue_data();
    void configValue();
    void settingFollowsOverride();
};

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
    scramble(reinterpret_cast<std::uint8_t *>(data.data()), data.size(), std::uint8_t(k));
    QCOMPARE(data.toHex(), expected.toHex());
}

void TestLessonScramble::descrambleTable_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected");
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
        const QByteArray K = QByteArray::number(k, 16);
        auto row = [&](const char *name, const QByteArray &original, const QByteArray &expected) {
            QTest::newRow((K + ": " + name).constData()) << original << k << expected;
        };
        const int low = k - 1, high = k + 0x10;
        row("00 00", bytes({0x00, 0x00, 0x11}), bytes({0x00, 0x00, 0x11}));
        row("00 xx, xx below K", bytes({0x00, low, 0x11}), bytes({0x00, low, 0x11}));
        row("00 xx, xx at K", bytes({0x00, k, 0x11}), bytes({0x00, k, 0x11}));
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
    scramble(nullptr, 0, 0x80);
    descramble(nullptr, 0, 0x80);
    std::uint8_t one = 0x05;
    scramble(&one, 0, 0x80);
    QCOMPARE(int(one), 0x05);
}

void TestLessonScramble::configValue_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("expected");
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
    setConfigPathOverride(path);
    QCOMPARE(int(scrambleByteSetting()), 0x21);
    setConfigPathOverride(QString());
    // Beside the test executable there is no Config.ini with the key: the default.
    QCOMPARE(int(scrambleByteSetting()), 0x80);
}

QTEST_GUILESS_MAIN(TestLessonScramble)
#include "tst_lessonscramble.moc"
