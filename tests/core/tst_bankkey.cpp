// The bank key derived by the data layer: PBKDF2-HMAC-SHA1 as the cipher computes it, and the raw
// key text for a bank file.

#include <QTemporaryDir>
#include <QTest>

#include "core/BankKey.h"

class tst_BankKey : public QObject
{
    Q_OBJECT

private slots:
    void derive_data()
    {
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("expected"); // hex

        // The published PBKDF2-HMAC-SHA1 test vectors: one round, several, a key longer than
        // one digest, zero bytes in passphrase and salt.
        QTest::newRow("1 round") << QByteArray("password") << QByteArray("salt") << 1 << 20
                                 << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
        QTest::newRow("2 rounds") << QByteArray("password") << QByteArray("salt") << 2 << 20
                                  << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
        QTest::newRow("4096 rounds") << QByteArray("password") << QByteArray("salt") << 4096 << 20
                                     << QByteArray("4b007901b765489abead49d926f721d065a429c1");
        QTest::newRow("two blocks") << QByteArray("passwordPASSWORDpassword")
                                    << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096 << 25
                                    << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
        QTest::newRow("zero bytes") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096 << 16
                                    << QByteArray("56fa6aa75548099dcc37d7f03425e0c3");
        // A passphrase longer than SHA-1's block is hashed first.
        QTest::newRow("long passphrase") << QByteArray(100, 'k') << QByteArray("0123456789abcdef") << 3 << 32
                                         << QByteArray("7020c7989e4f243a93d6eb47609d46f319c89404b32bec69fd1e6c2e60a2b970");
        // A bank's key: the cipher's rounds and length.
        QByteArray block(64, '\0');
        for (int i = 0; i < 64; ++i)
            block[i] = char(i);
        QTest::newRow("bank key") << block << QByteArray("0123456789abcdef") << BankKey::kRounds << BankKey::kKeyBytes
                                  << QByteArray("d66e6f40ee18e7fee5a5ea809ad77c8e04f9a956669216794fa8c8003d827807");
    }

    void derive()
    {
        QFETCH(QByteArray, passphrase);
        QFETCH(QByteArray, salt);
        QFETCH(int, rounds);
        QFETCH(int, length);
        QFETCH(QByteArray, expected);
        QCOMPARE(BankKey::derive(passphrase, salt, rounds, length).toHex(), expected);
    }

    void rawKeyFor_data()
    {
        QTest::addColumn<QByteArray>("content"); // of the file; "-" for no file
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("given");

        const QByteArray page = QByteArray("0123456789abcdef") + QByteArray(1008, 'x');
        QTest::newRow("bank file") << page << QStringLiteral("secret") << true;
        QTest::newRow("just a salt") << page.left(16) << QStringLiteral("secret") << true;
        QTest::newRow("shorter than a salt") << page.left(15) << QStringLiteral("secret") << false;
        QTest::newRow("no file") << QByteArray("-") << QStringLiteral("secret") << false;
        QTest::newRow("no passphrase") << page << QString() << false;
        QTest::newRow("raw key already") << page << QStringLiteral("x'00112233'") << false;
    }

    void rawKeyFor()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, passphrase);
        QFETCH(bool, given);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DarezedAD.db"));
        if (content != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString raw = BankKey::rawKeyFor(path, passphrase);
        if (!given) {
            QVERIFY(raw.isEmpty());
            return;
        }
        // The cipher's form of raw key data: x'…' with the key's 64 hex digits, salted with the
        // file's first 16 bytes.
        const QByteArray key = BankKey::derive(passphrase.toUtf8(), content.left(16), BankKey::kRounds, BankKey::kKeyBytes);
        QCOMPARE(raw, QStringLiteral("x'%1'").arg(QString::fromLatin1(key.toHex())));
        QCOMPARE(raw.size(), 3 + 2 * BankKey::kKeyBytes);
    }
};

QTEST_MAIN(tst_BankKey)
#include "tst_bankkey.moc"
