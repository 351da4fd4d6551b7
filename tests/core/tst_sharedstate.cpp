// The shared state of the program: the installed edition, the account and the module set.

#include <QTest>
#include <QThread>
#include <memory>

#include "core/Account.h"
#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"

// Registers Module with the meta-type system, so QFETCH can hold it as a data column.
Q_DECLARE_METATYPE(Module)

class tst_SharedState : public QObject
{
    Q_OBJECT

private slots:
    // The three objects are shared across tests, so each is cleared after every test;
    // editionFollowsItsCode relies on this, since it expects code 0 at its start.
    void cleanup()
    {
        InstalledEdition::current().clear();
        Account::current().clear();
        ModuleSet::current().clear();
    }

    void moduleKeys_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("key");
        QTest::newRow("question bank") << Module::QuestionBank << "sysGoodsHave2";
        QTest::newRow("predicted papers") << Module::PredictedPapers << "sysGoodsHave4";
        QTest::newRow("video") << Module::Video << "sysGoodsHave1";
        QTest::newRow("secret papers") << Module::SecretPapers << "sysGoodsHave7";
        QTest::newRow("test sites") << Module::TestSites << "sysGoodsHave8";
        QTest::newRow("circled papers") << Module::CircledPapers << "sysGoodsHave9";
    }
    void moduleKeys()
    {
        QFETCH(Module, module);
        QFETCH(QString, key);
        QCOMPARE(ModuleSet::storedKey(module), key);
        // Setting one module changes that one only.
        ModuleSet &set = ModuleSet::current();
        // Starting from an empty set means set(module, true) must give exactly that one module.
        set.setModules(Modules());
        set.set(module, true);
        QCOMPARE(set.modules(), Modules(module));
        QVERIFY(set.has(module));
        // With all six low bits set, clearing one module must leave the other five bits; for
        // example, a module bit of 0x4 would leave 0x3b.
        set.setModules(Modules(QFlag(0x3f)));
        set.set(module, false);
        QVERIFY(!set.has(module));
        QCOMPARE(int(set.modules()), 0x3f & ~int(module));
        set.clear();
        QCOMPARE(int(set.modules()), 0);
    }

    void editionFollowsItsCode()
    {
        InstalledEdition &edition = InstalledEdition::current();
        // A cleared edition has code 0 and the agent id 282, the same id tst_Kinds expects for the
        // maker's edition.
        QCOMPARE(edition.code(), 0);
        QCOMPARE(edition.edition(), editionFromStored(0));
        QCOMPARE(edition.agentId(), 282);
        // The agent id follows the stored code, so 1384 gives agent id 1384.
        edition.setCode(1384);
        QCOMPARE(edition.code(), 1384);
        QCOMPARE(edition.agentId(), 1384);
        edition.setEdition(Edition::Maker);
        QCOMPARE(edition.code(), toStored(Edition::Maker));
        QCOMPARE(edition.agentId(), 282);
        edition.setProxyButtonText(2, QStringLiteral("三"));
        edition.setProxyButtonText(3, QStringLiteral("none")); // out of range: ignored
        QCOMPARE(edition.proxyButtonText(2), QStringLiteral("三"));
        // Both index 3 and index -1 read back as a null text.
        QCOMPARE(edition.proxyButtonText(3), QString());
        QCOMPARE(edition.proxyButtonText(-1), QString());
        edition.setProxyType(1);
        edition.setContactText(QStringLiteral("a\nb"));
        // clear() must reset the code, the proxy type, the button texts and the contact text
        // together.
        edition.clear();
        QCOMPARE(edition.code(), 0);
        QCOMPARE(edition.proxyType(), 0);
        QCOMPARE(edition.proxyButtonText(2), QString());
        QCOMPARE(edition.contactText(), QString());
    }

    void accountAcrossThreads()
    {
        // The user data is read on a worker while the synchronisation reads the account.
        Account &account = Account::current();
        // Each mobile is "1380000" plus i % 10000 padded to four digits, so every write is 11
        // characters; for example, i = 7 gives "13800000007". A read of any other non-empty length
        // would be a torn value.
        std::unique_ptr<QThread> writer(QThread::create([&account] {
            for (int i = 0; i < 2000; ++i) {
                account.setMobile(QStringLiteral("1380000%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
                account.setIdCard(QStringLiteral("ID-%1").arg(i));
            }
        }));
        writer->start();
        int wrong = 0;
        for (int i = 0; i < 2000; ++i) {
            const QString mobile = account.mobile();
            if (!mobile.isEmpty() && mobile.size() != 11)
                ++wrong;
        }
        // The 60 s bound catches a hang.
        QVERIFY(writer->wait(60000));
        QCOMPARE(wrong, 0);
        // Once the writer has ended, its last round (i = 1999) decides both values.
        QCOMPARE(account.mobile(), QStringLiteral("13800001999"));
        QCOMPARE(account.idCard(), QStringLiteral("ID-1999"));
        account.setMachineId(QStringLiteral("M"));
        account.clear();
        QCOMPARE(account.mobile(), QString());
        QCOMPARE(account.machineId(), QString());
    }
};

QTEST_GUILESS_MAIN(tst_SharedState)
#include "tst_sharedstate.moc"
