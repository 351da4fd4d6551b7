// The shared state and the settings: helpers, style sheets, Config.ini access and the holder.

#include <QFile>
#include <QSaveFile>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTreeView>
#include <QTreeWidget>

#include <mutex>

#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/TextEncoding.h"
#include "platform/DurableIni.h"
#include "dataservices/WebRequest.h"
#include "widgets/DialogStyles.h"
#include "widgets/ElidedText.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "widgets/Theme.h"

using ShellFixtures::ProgramFolder;

class tst_PublicData : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once before the first test; init runs before every test function, so each
    // test starts from the PublicData state that resetPublicData leaves instead of whatever an
    // earlier test set on the singleton.
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init() { ShellFixtures::resetPublicData(); }

    // The encoder appends to the buffer it is given and does not replace it, which the prefix
    // column checks. ASCII, including space, &, =, % and ?, passes through unescaped, so a caller
    // that builds a query must escape those itself. If any character has no GB2312 form, as in the
    // emoji row, the whole text adds nothing, not even the characters before it.
    void urlEncodeGb2312_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one character") << QStringLiteral("中") << QByteArray() << QByteArray("%D6%D0");
        QTest::newRow("ascii unchanged") << QStringLiteral("a b&c=d%e/f?") << QByteArray() << QByteArray("a b&c=d%e/f?");
        QTest::newRow("mixed") << QStringLiteral("科目A1") << QByteArray() << QByteArray("%BF%C6%C4%BFA1");
        QTest::newRow("appends to what is there") << QStringLiteral("中") << QByteArray("x=") << QByteArray("x=%D6%D0");
        QTest::newRow("emoji: nothing at all") << QStringLiteral("中\U0001F600") << QByteArray("x=") << QByteArray("x=");
        QTest::newRow("empty") << QString() << QByteArray("x") << QByteArray("x");
    }
    void urlEncodeGb2312()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, expected);
        // The buffer starts as the prefix so that each row checks appending, not just encoding.
        QByteArray out = prefix;
        TextEncoding::urlEncodeGb2312(text, out);
        QCOMPARE(out, expected);
    }

    // Only the first two components are raised by 20 and capped at 255; the third and fourth are
    // copied unchanged. For example, 250 and 245 become 255 and 255, and "0, 159, 168,255" becomes
    // "20,179,168,255". Fewer than four parts give "0,0,0,255", a fifth part is dropped, and a
    // part that is not a number counts as 0 before the step, so "a,b,c,d" gives "20,20,0,0".
    void lightenColor_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("capped at 255") << "250,245,100,128" << "255,255,100,128";
        QTest::newRow("blanks ignored") << "0, 159, 168,255" << "20,179,168,255";
        QTest::newRow("empty") << "" << "0,0,0,255";
        QTest::newRow("three parts") << "10,20,30" << "0,0,0,255";
        QTest::newRow("fifth part dropped") << "1,2,3,4,5" << "21,22,3,4";
        QTest::newRow("not numbers") << "a,b,c,d" << "20,20,0,0";
    }
    void lightenColor()
    {
        QFETCH(QString, color);
        QFETCH(QString, expected);
        QCOMPARE(PublicData::lightenColor(color), expected);
    }

    // The result is the first date minus the second in days, so swapping the pair flips the sign,
    // and a span across a leap day counts it. Each input must split on '-' into three parts that
    // form a real date; anything else gives 0, which a caller cannot tell apart from the same day.
    void daysBetween_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("days");
        QTest::newRow("later first") << "2024-05-10" << "2024-05-01" << 9;
        QTest::newRow("swapped") << "2024-05-01" << "2024-05-10" << -9;
        QTest::newRow("same day") << "2024-05-10" << "2024-05-10" << 0;
        QTest::newRow("over a year end") << "2025-01-02" << "2024-12-30" << 3;
        QTest::newRow("leap day") << "2024-03-01" << "2024-02-28" << 2;
        QTest::newRow("first without -") << "20240510" << "2024-05-01" << 0;
        QTest::newRow("second without -") << "2024-05-10" << "" << 0;
        QTest::newRow("not a date") << "2024-02-30" << "2024-02-01" << 0;
        QTest::newRow("too few parts") << "2024-05" << "2024-05-01" << 0;
    }
    void daysBetween()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, days);
        QCOMPARE(PublicData::daysBetween(first, second), days);
    }

    // Stored edition 0 maps to agent 282; every other value in the table maps to itself.
    void agentId_data()
    {
        QTest::addColumn<int>("logoType");
        QTest::addColumn<int>("agentId");
        QTest::newRow("edition 0") << 0 << 282;
        QTest::newRow("edition 1384") << 1384 << 1384;
        QTest::newRow("edition 99999") << 99999 << 99999;
    }
    void agentId()
    {
        QFETCH(int, logoType);
        QFETCH(int, agentId);
        // The stored integer goes through editionFromStored before agentIdFor, so this checks the
        // pair together.
        QCOMPARE(InstalledEdition::agentIdFor(editionFromStored(logoType)), agentId);
    }

    // Text that already fits the width comes back unchanged. Forty copies of one wide character at
    // width 100 must come back shorter, end in the ellipsis character U+2026, and measure no wider
    // than the limit with the same font.
    void elideText()
    {
        const QFont font(QStringLiteral("微软雅黑"), 12);
        QCOMPARE(ElidedText::elide(font, QStringLiteral("短"), 400), QStringLiteral("短"));
        const QString longText(40, QChar(0x9898));
        const QString elided = ElidedText::elide(font, longText, 100);
        QVERIFY(elided.length() < longText.length());
        QVERIFY(elided.endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(font).horizontalAdvance(elided) <= 100);
    }

    // The table holds 8 skins. skinNamed returns a null pointer for a name that is not in it, and
    // knownSkin falls back to the blue entry for an empty or unknown name, so only knownSkin is
    // safe to dereference without a check. The logo paths are relative and have no program folder
    // in front.
    void skinTableAndFallback()
    {
        QCOMPARE(Theme::skins().size(), 8);
        QCOMPARE(Theme::skinNamed("blue")->color, QStringLiteral("95,182,2,255"));
        QCOMPARE(Theme::skinNamed("back")->light, QStringLiteral("244,244,244,255"));
        QVERIFY(!Theme::skinNamed("purple"));
        QCOMPARE(Theme::knownSkin("pink").name, QStringLiteral("pink"));
        QCOMPARE(Theme::knownSkin("pink").color, QStringLiteral("255,127,167,255"));
        QCOMPARE(Theme::knownSkin("").name, QStringLiteral("blue"));
        QCOMPARE(Theme::knownSkin("purple").name, QStringLiteral("blue"));
        QCOMPARE(InstalledEdition::logoPath(), QStringLiteral("Logo/logo.png"));
        QCOMPARE(InstalledEdition::bigLogoPath(), QStringLiteral("Logo/biglogo.png"));
        QCOMPARE(InstalledEdition::proxyButtonPath(), QStringLiteral("Logo/ProxyButton"));
    }

    void styleSheets()
    {
        // The list styles read the light colour from the current theme, so it is set here while
        // the theme's name and colour are kept.
        Theme::current().use({Theme::current().name(), Theme::current().color(), QStringLiteral("239,245,233,255")});
        // The list styles ignore the colour passed; only the light colour changes them.
        QCOMPARE(DialogStyles::tableWidgetStyle("1,2,3,4"), DialogStyles::tableWidgetStyle("200,100,50,255"));
        QVERIFY(DialogStyles::tableWidgetStyle(QString()).contains("rgba(239,245,233,255)"));
        QVERIFY(DialogStyles::tableWidgetStyle(QString()).contains("color: rgba(91,91,91,255)"));
        QCOMPARE(DialogStyles::tableViewStyle("1,2,3,4"), DialogStyles::tableViewStyle(QString()));
        // A Tree value outside the named kinds gives an empty sheet rather than a default one.
        QCOMPARE(DialogStyles::treeStyle("1,1,1,1", DialogStyles::Tree(2)), QString()); // no such tree
        QVERIFY(DialogStyles::treeStyle(QString(), DialogStyles::Tree::View).contains("TreeItemIconOpen.png"));
        QVERIFY(DialogStyles::treeStyle(QString(), DialogStyles::Tree::Widget).startsWith("QTreeWidget{"));
        // With no colour passed, the tab bar draws its borders in a fixed grey. A colour that is
        // passed appears in the bottom border.
        QVERIFY(DialogStyles::tabBarStyle(QString()).contains("border-left:1px solid rgba(91,91,91,255)"));
        QVERIFY(DialogStyles::tabBarStyle("1,2,3,255").contains("border-bottom: 1px solid rgba(1,2,3,255)"));
        // The progress bar chunk uses lightenColor of the current theme colour, so 0 and 123
        // become 20 and 143, and the blanks in the stored value are gone from the output. The bar
        // background is a fixed grey.
        Theme::current().useColor(QStringLiteral("0, 123, 168,255"));
        QCOMPARE(DialogStyles::progressBarStyle(),
                 QStringLiteral("QProgressBar{border:0px;background-color: rgba(220, 220, 220,255);}"
                                "QProgressBar::chunk {background-color: rgba(20,143,168,255);}"));
    }

    // Every builder's sheet is one Qt accepts.
    void styleSheetsParse()
    {
        // Both the colour and the light colour are set so every builder has real values to put
        // into its sheet.
        Theme::current().use({Theme::current().name(), QStringLiteral("95,182,2,255"), QStringLiteral("239,245,233,255")});
        // The trap gathers any Qt warning that contains the parse-failure text while it is alive;
        // an empty list at the end means every sheet was accepted.
        TestSupport::WarningTrap trap({QStringLiteral("Could not parse")});
        QTreeView view;
        view.setStyleSheet(DialogStyles::treeStyle(QString(), DialogStyles::Tree::View));
        QTreeWidget tree;
        tree.setStyleSheet(DialogStyles::treeStyle(QString(), DialogStyles::Tree::Widget));
        QTableWidget table;
        table.setStyleSheet(DialogStyles::tableWidgetStyle(QString()));
        QTabWidget tabs;
        tabs.setStyleSheet(DialogStyles::tabBarStyle("95,182,2,255"));
        QProgressBar bar;
        bar.setStyleSheet(DialogStyles::progressBarStyle());
        // Qt parses a style sheet only when the widget is polished, so without this call no parse
        // warning would reach the trap before the check.
        for (QWidget *w : std::initializer_list<QWidget *>{&view, &tree, &table, &tabs, &bar})
            w->ensurePolished();
        QCOMPARE(trap.caught(), QStringList());
    }

    void requestHeaders()
    {
        // The version header is taken from the singleton's version field at the moment the request
        // is built, so it must be set first.
        PublicData *d = PublicData::getPublicData();
        d->version = QStringLiteral("14.044");
        const QNetworkRequest request = WebRequest::request(QUrl("https://api.example.com/"), WebRequest::Headers::Product);
        QCOMPARE(request.rawHeader("kestract"), QByteArray("client"));
        QCOMPARE(request.rawHeader("kestraver"), QByteArray("14.044"));
    }

    void configValues()
    {
        // An unknown key reads as an empty string, and the first write creates Config.ini in the
        // program folder.
        ProgramFolder program;
        QVERIFY(program.isValid());
        PublicData *d = PublicData::getPublicData();
        QCOMPARE(d->getConfigValue("Data/DBPath"), QString());
        d->setConfigValue("Data/DBPath", "./data/ZYYS");
        QCOMPARE(d->getConfigValue("Data/DBPath"), QStringLiteral("./data/ZYYS"));
        QVERIFY(QFile::exists(program.path("Config.ini")));
    }

    void setDataSynchronization()
    {
        ProgramFolder program;
        PublicData *d = PublicData::getPublicData();
        // The call updates both the in-memory flag and the stored key, which holds "0" or "1".
        d->setDataSynchronization(false);
        QVERIFY(!d->isDataSynchronization);
        QCOMPARE(program.config("AppModel/IsDataSycnchronization"), QStringLiteral("0"));
        d->setDataSynchronization(true);
        QVERIFY(d->isDataSynchronization);
        QCOMPARE(program.config("AppModel/IsDataSycnchronization"), QStringLiteral("1"));
    }

    // Writing a key keeps the shipped GB2312 texts as they are in the file.
    void gb2312TextsSurviveWrites()
    {
        // The contact text mixes Chinese, ASCII and a tab. Writing two unrelated keys must leave
        // it the same when read back both through the fixture and through getConfigValue.
        ProgramFolder program;
        const QString contact = QStringLiteral("客服热线：400-000-0000\t周一至周五");
        QVERIFY(program.writeConfig({{"ContactUs/Contact1", contact}, {"ProxyUI/ProxyButtonText1", QStringLiteral("手机版")}}));
        PublicData::getPublicData()->setConfigValue("Version/PROGRAM", "14.044");
        PublicData::getPublicData()->setDataSynchronization(true);
        QCOMPARE(program.config("ContactUs/Contact1"), contact);
        QCOMPARE(PublicData::getPublicData()->getConfigValue("ProxyUI/ProxyButtonText1"), QStringLiteral("手机版"));
        QFile file(program.path("Config.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The raw file must hold the GB2312 bytes of the text, so a write that re-saved the file
        // in another encoding would fail here even if reading back still worked.
        QVERIFY(bytes.contains(QTextCodec::codecForName("GB2312")->fromUnicode(QStringLiteral("客服热线"))));
    }

    void holderKeysAndValues()
    {
        ProgramFolder program;
        PublicIniData *ini = PublicIniData::getPublicIniData();
        // The holder is a singleton: a second call returns the same pointer.
        QCOMPARE(PublicIniData::getPublicIniData(), ini);
        QCOMPARE(ini->contact1Key, QStringLiteral("ContactUs/Contact1"));
        QCOMPARE(ini->isCheckedKey, QStringLiteral("QuestionCell/IsChecked"));
        QCOMPARE(ini->proxyTypeKey, QStringLiteral("Logo/ProxyType"));
        QCOMPARE(ini->videoVolumeKey, QStringLiteral("Video/VideoVolumn"));
        QVERIFY(!ini->shortLinkUrl.isEmpty());
        QVERIFY(!ini->partnerCourseUrl.isEmpty());

        QVERIFY(program.writeConfig({{"ContactUs/Contact1", QStringLiteral("联系我们")},
                                     {"QuestionCell/IsChecked", "2"},
                                     {"Logo/ProxyType", "1"},
                                     {"Logo/Type", "1384"},
                                     {"Video/VideoVolumn", "80"},
                                     {"ProxyUI/ProxyKestraUrl", "https://example.org/x"}}));
        // readIni fills only the fields that have a value member. isChecked and proxyType have key
        // paths but stay empty even though the file holds values for them.
        ini->readIni("Config.ini");
        QCOMPARE(ini->contact1, QStringLiteral("联系我们"));
        QCOMPARE(ini->logoType, QStringLiteral("1384"));
        QCOMPARE(ini->videoVolume, QStringLiteral("80"));
        QCOMPARE(ini->proxyKestraUrl, QStringLiteral("https://example.org/x"));
        // Keys held by path only are not read.
        QCOMPARE(ini->isChecked, QString());
        QCOMPARE(ini->proxyType, QString());

        // A missing file empties every value.
        QFile::remove(program.path("Config.ini"));
        // Reading a missing file clears the values from the previous read rather than keeping
        // them.
        ini->readIni("Config.ini");
        QCOMPARE(ini->contact1, QString());
        QCOMPARE(ini->logoType, QString());
    }

    // orDefault replaces only an empty stored value with that key's default. A stored value that
    // is not empty wins, and a key with no default gives back the empty string.
    void defaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        QTest::newRow("database folder") << ConfigKeys::DBPath << "" << "./data";
        QTest::newRow("volume") << ConfigKeys::VideoVolume << "" << "50";
        QTest::newRow("font size") << ConfigKeys::QuestionFont << "" << "12";
        QTest::newRow("practice background") << ConfigKeys::QuestionColor << "" << "255,255,255,255";
        QTest::newRow("background picture") << ConfigKeys::QuestionButton << "" << "bg2.png";
        QTest::newRow("stored value wins") << ConfigKeys::VideoVolume << "90" << "90";
        QTest::newRow("no default") << ConfigKeys::DownLoadUrl << "" << "";
    }
    void defaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QCOMPARE(ConfigDefaults::orDefault(key, stored), used);
    }

    // The web service hosts: scheme and host (and port) from Config.ini, else the defaults.
    void webServiceHosts_data()
    {
        // The sentinel "<absent>" means no key is written, so the absent row and the empty-value
        // row are separate cases.
        QTest::addColumn<QString>("stored"); // "<absent>": no key
        QTest::addColumn<QString>("used");
        const QString fallback = QStringLiteral("https://api.example.com");
        QTest::newRow("absent") << "<absent>" << fallback;
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("https host") << "https://api.kestra.test" << "https://api.kestra.test";
        QTest::newRow("http with port") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
        QTest::newRow("trailing slash") << "https://api.kestra.test/" << "https://api.kestra.test";
        QTest::newRow("upper case") << "HTTPS://API.Kestra.TEST" << "https://api.kestra.test";
        // Only http or https with a host and an optional port are taken; a trailing slash is
        // dropped and the result is lower-cased. Another scheme, no scheme, a path, a query, user
        // info or an invalid host each fall back to the default instead of being partly used.
        QTest::newRow("other scheme") << "ftp://api.kestra.test" << fallback;
        QTest::newRow("no scheme") << "api.kestra.test" << fallback;
        QTest::newRow("with a path") << "https://api.kestra.test/v1" << fallback;
        QTest::newRow("with a query") << "https://api.kestra.test?x=1" << fallback;
        QTest::newRow("with user data") << "https://user:pw@api.kestra.test" << fallback;
        QTest::newRow("not a URL") << "https://exa mple.com" << fallback;
    }
    void webServiceHosts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        ShellFixtures::ProgramFolder program;
        QMap<QString, QString> values;
        if (stored != "<absent>")
            values.insert(ConfigKeys::ApiHost, stored);
        // The values are written to Other.ini and then renamed, so Config.ini is replaced as a
        // whole before the host is looked up.
        QVERIFY(program.writeConfig(values, QStringLiteral("Other.ini")));
        QFile::rename(program.path("Other.ini"), program.path("Config.ini"));
        QCOMPARE(WebServices::host(WebServices::Host::Api), used);
        // address joins the chosen host and the path with no separator added, so the path must
        // bring its own leading slash.
        QCOMPARE(WebServices::address(WebServices::Host::Api, "/client/indexUrl.php?"), used + "/client/indexUrl.php?");
    }

    void webServiceDefaults()
    {
        ShellFixtures::ProgramFolder program;
        using WebServices::Host;
        // Seven hosts, each with a default; SkillPractice shares WebSite's default.
        const QList<QPair<Host, QString>> defaults = {
            {Host::Api, "https://api.example.com"}, {Host::Download, "https://download.example.com"},
            {Host::Sync, "https://sync.example.com"}, {Host::WebSite, "https://www.example.com"},
            {Host::SkillPractice, "https://www.example.com"}, {Host::PartnerSite, "https://edu.example.com"},
            {Host::PartnerMember, "https://member.edu.example.com"}};
        QSet<QString> keys;
        for (const auto &entry : defaults) {
            QCOMPARE(WebServices::host(entry.first), entry.second);
            QCOMPARE(WebServices::defaultValue(entry.first), entry.second);
            QVERIFY(WebServices::settingKey(entry.first).startsWith("WebServices/"));
            keys.insert(WebServices::settingKey(entry.first));
        }
        // Every host has its own setting key under WebServices/, even where two defaults are the
        // same, so each can be set on its own.
        QCOMPARE(keys.size(), defaults.size());
        // The signing constant: 16 characters by default, the stored value when there is one.
        QCOMPARE(WebServices::signKey().size(), 16);
        PublicData::getPublicData()->setConfigValue(ConfigKeys::SignKey, "0123456789abcdef");
        QCOMPARE(WebServices::signKey(), QStringLiteral("0123456789abcdef"));
        PublicData::getPublicData()->setConfigValue(ConfigKeys::SyncHost, "http://sync.kestra.test:81");
        // A stored host with an explicit port replaces the default for that host only.
        QCOMPARE(WebServices::host(Host::Sync), QStringLiteral("http://sync.kestra.test:81"));
    }

    // The shipped Config.ini names every host with its default.
    void shippedConfigNamesTheHosts()
    {
        // The demo Config.ini in the source tree must name each host with exactly the code's
        // default, so changing a default means changing that file too.
        ConfigIni shipped(TestSupport::sourceDir() + "/tools/demo/Config.ini");
        using WebServices::Host;
        for (Host host : {Host::Api, Host::Download, Host::Sync, Host::WebSite, Host::SkillPractice, Host::PartnerSite,
                          Host::PartnerMember})
            QCOMPARE(shipped.value(WebServices::settingKey(host)).toString(), WebServices::defaultValue(host));
        QCOMPARE(shipped.value(ConfigKeys::SignKey).toString(), ConfigDefaults::SignKey);
    }

    // Its hosts are placeholders: the demo starts without synchronisation, so its first screen
    // is no failure to reach them.
    void shippedConfigSynchronisesNothing()
    {
        ConfigIni shipped(TestSupport::sourceDir() + "/tools/demo/Config.ini");
        // The demo file keeps synchronisation off.
        QCOMPARE(shipped.value(ConfigKeys::IsDataSynchronization).toString(), QStringLiteral("0"));
    }

    // folderSyncs is the number of times the observer must see the folder synced: once for a write
    // or a removal when the object goes, and none for a plain read.
    void settingsWriteSyncsFolder_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("folderSyncs");
        QTest::newRow("written, object goes") << "object" << 1;
        QTest::newRow("written and synced, object goes") << "setConfigValue" << 1;
        QTest::newRow("removed, object goes") << "remove" << 1;
        QTest::newRow("only read") << "read" << 0;
    }

    // The new Config.ini is renamed over the old one; only a sync of its folder makes that
    // rename survive a power cut. A read writes nothing and syncs nothing.
    void settingsWriteSyncsFolder()
    {
        QFETCH(QString, how);
        QFETCH(int, folderSyncs);
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            // The seed runs in its own scope, so its write and sync finish before the observer is
            // installed and are not counted.
            ConfigIni seed;
            seed.setValue(QStringLiteral("Skin/SkinName"), QStringLiteral("蓝色"));
        }
        const QString folder = QFileInfo(QStringLiteral("Config.ini")).absolutePath();
        QStringList synced;
        // The observer appends under a mutex so a call from another thread cannot corrupt the
        // list.
        std::mutex lock;
        DurableIni::setFolderSyncObserverForTesting([&](const QString &path) {
            std::lock_guard<std::mutex> locker(lock);
            synced << path;
        });
        if (how == QLatin1String("object")) {
            ConfigIni ini;
            ini.setValue(QStringLiteral("Skin/SkinName"), QStringLiteral("绿色"));
        } else if (how == QLatin1String("setConfigValue")) {
            PublicData::getPublicData()->setConfigValue(QStringLiteral("Skin/SkinName"), QStringLiteral("绿色"));
        } else if (how == QLatin1String("remove")) {
            ConfigIni ini;
            ini.remove(QStringLiteral("Skin/SkinName"));
        } else {
            QCOMPARE(ConfigIni().value(QStringLiteral("Skin/SkinName")).toString(), QStringLiteral("蓝色"));
        }
        // The observer is cleared before the checks so later settings objects do not add to the
        // list.
        DurableIni::setFolderSyncObserverForTesting({});
        // The expected list is folderSyncs copies of the absolute folder path, so the folder must
        // be synced exactly that many times.
        QCOMPARE(synced, QStringList(QVector<QString>(folderSyncs, folder).toList()));
        if (how == QLatin1String("remove"))
            QVERIFY(!ConfigIni().contains(QStringLiteral("Skin/SkinName")));
        else if (folderSyncs)
            QCOMPARE(ConfigIni().value(QStringLiteral("Skin/SkinName")).toString(), QStringLiteral("绿色"));
        QVERIFY(QDir::setCurrent(old));
    }

    // Config.ini changed by another writer (Jotpad, an editor, a test) while a settings object of
    // this program that only read it goes, on whatever thread: what the other writer wrote stays
    // (nothing of the object's is put in its place) and no failure is told.
    void otherWriterKeptWhileOnlyReading_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("a new file renamed over it") << "rename";
        QTest::newRow("the file written in place, still empty") << "in place";
    }
    // The synced observer fires when this settings object syncs a file, and the hook plays another
    // writer at that moment. Either QSaveFile replaces the file whole, or the file is truncated in
    // place and left empty while the object goes. In both cases the file must end up holding
    // exactly the other writer's bytes, with no failure reported.
    void otherWriterKeptWhileOnlyReading()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Config.ini"));
        {
            ConfigIni seed(path);
            seed.setValue(QStringLiteral("Skin/SkinName"), QStringLiteral("蓝色"));
        }
        const QByteArray theirs = "[Note]\nTitle=x\n\n[Skin]\nSkinName=green\n";
        QStringList failed;
        ConfigIni::setWriteFailureHandler([&](const QString &file) { failed << file; });
        QFile inPlace(path);
        DurableIni::setSyncedObserverForTesting([&](const QString &file) {
            // Syncs of other files are ignored so that only Config.ini triggers the other writer.
            if (file != path)
                return;
            if (writer == QLatin1String("rename")) {
                QSaveFile replacement(path);
                QVERIFY(replacement.open(QIODevice::WriteOnly));
                replacement.write(theirs);
                QVERIFY(replacement.commit());
            } else {
                QVERIFY(inPlace.open(QIODevice::WriteOnly)); // emptied; its bytes come later
            }
        });
        {
            ConfigIni ini(path);
            // The object only reads the seeded value and changes nothing before it goes.
            QCOMPARE(ini.value(QStringLiteral("Skin/SkinName")).toString(), QStringLiteral("蓝色"));
        }
        DurableIni::setSyncedObserverForTesting({});
        ConfigIni::setWriteFailureHandler({});
        // Only the in-place case opened the file. Its bytes are written after the object is gone,
        // as a slower writer would.
        if (inPlace.isOpen()) {
            QCOMPARE(inPlace.write(theirs), qint64(theirs.size()));
            inPlace.close();
        }
        QCOMPARE(ShellFixtures::fileBytes(path), theirs);
        QVERIFY(failed.isEmpty());
    }

    // written decides whether the object has a change to save. A failure is reported only when
    // there is a change and the path cannot be written. An object on an unwritable path that
    // changed nothing reports nothing.
    void failedSettingsWriteIsReported_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("reports");
        QTest::newRow("writable file") << true << true << 0;
        QTest::newRow("folder is a file") << false << true << 1;
        QTest::newRow("nothing changed") << false << false << 0;
    }

    void failedSettingsWriteIsReported()
    {
        QFETCH(bool, writable);
        QFETCH(bool, written);
        QFETCH(int, reports);
        QTemporaryDir dir;
        // A path below a plain file can be written by no one (not even root).
        QFile blocker(dir.filePath(QStringLiteral("notAFolder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A path under a plain file cannot be created, so the write must fail whoever runs the
        // test.
        const QString path = writable ? dir.filePath(QStringLiteral("Config.ini"))
                                      : dir.filePath(QStringLiteral("notAFolder/Config.ini"));
        QStringList failed;
        ConfigIni::setWriteFailureHandler([&](const QString &file) { failed << file; });
        {
            ConfigIni ini(path);
            if (written)
                ini.setValue(QStringLiteral("Skin/SkinName"), QStringLiteral("绿色"));
        }
        ConfigIni::setWriteFailureHandler({});
        QCOMPARE(failed.size(), reports);
        if (reports)
            QCOMPARE(failed.first(), path);
        if (writable)
            QCOMPARE(ConfigIni(path).value(QStringLiteral("Skin/SkinName")).toString(), QStringLiteral("绿色"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order. The moc include
// is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_PublicData)
#include "tst_publicdata.moc"
