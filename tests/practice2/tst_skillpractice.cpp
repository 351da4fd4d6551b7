// The skill-practice page: the three pages of the subject from the configured host (the
// loopback test server), tab looks, the loading bar, and the view's limits: another host is
// never shown in the view (a clicked link to it goes to the desktop's browser), other schemes
// are refused, plug-ins and script windows are off. The view comes from the web view module,
// loaded when the page is built; without the module the page says why in the view's place.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#include "Practice2Fixture.h"
#include "SeenColours.h"
#include "practice/ProxyReadHtmlWidget.h"
#include "core/PublicData.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestHttpServer.h"
#include "widgets/Theme.h"
#include "EventWait.h"

using ShellFixtures::ProgramFolder;

namespace {
const char *const kTabNames[] = {"", "技能实践一", "技能实践二", "技能实践三"};

QByteArray pageHtml(int tab, const QString &extra = QString())
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>kq%1</title></head>"
                          "<body style=\"font-family:'Microsoft Yahei';margin:30px\"><h2>口腔执业医师 · %2</h2>"
                          "<p>第%1站：口腔检查基本操作（问诊、视诊、探诊、叩诊、扪诊）</p>%3</body></html>")
        .arg(tab)
        .arg(QString::fromUtf8(kTabNames[tab]), extra)
        .toUtf8();
}

TestHttpServer::Reply html(const QByteArray &body)
{
    TestHttpServer::Reply r = TestHttpServer::Reply::text(body);
    r.contentType = "text/html; charset=utf-8";
    return r;
}

QWebView *viewOf(const ProxyReadHtmlWidget &page)
{
    return qobject_cast<QWebView *>(page.webView());
}

bool waitLoaded(QWebView *view, int timeoutMs = 10000)
{
    QSignalSpy spy(view, &QWebView::loadFinished);
    return spy.wait(timeoutMs);
}
} // namespace

class tst_SkillPractice : public QObject
{
    Q_OBJECT

    TestHttpServer *m_server = nullptr;
    ProgramFolder *m_program = nullptr;
    const QString m_colour = QStringLiteral("95,182,2,255");

    QString path(const QString &folder, int tab) const
    {
        return QStringLiteral("/Agents/1125/pc/%1/kq_%2/index.html").arg(folder).arg(tab);
    }

private slots:
    void initTestCase()
    {
        Practice2Fixture::initTest();
        QWebSettings::globalSettings()->setAttribute(QWebSettings::AutoLoadImages, false);
        m_server = new TestHttpServer;
        QVERIFY(m_server->start());
    }

    void cleanupTestCase()
    {
        delete m_server;
    }

    void init()
    {
        m_program = new ProgramFolder;
        QVERIFY(m_program->writeConfig({{"WebServices/SkillPracticeHost", m_server->baseUrl()}}));
        Practice2Fixture::setBankState(1125, QStringLiteral("C"), QStringLiteral("[KQ_S]"), QStringLiteral("口腔执业医师"));
        m_server->clearRoutes();
        m_server->clearRequests();
        for (int tab = 1; tab <= 3; ++tab)
            m_server->route("GET", path(QStringLiteral("kouqiangzhiye"), tab), html(pageHtml(tab)));
    }

    void cleanup()
    {
        ProxyReadHtmlWidget::setModuleFolder(qEnvironmentVariable("SD_APP_DIR"));
        delete m_program;
        m_program = nullptr;
    }

    // The page takes its view from the module in the program folder; when the module is
    // missing or not a loadable library it shows why in the view's place, and its tabs load
    // nothing.
    void moduleLoading_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("program folder") << QString() << QByteArray() << QString();
        QTest::newRow("module missing") << "empty" << QByteArray() << QStringLiteral("找不到文件");
        QTest::newRow("not a library") << "broken" << QByteArray("not a shared object\n") << QStringLiteral("libstudywebview.so");
    }

    void moduleLoading()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        if (!folder.isEmpty()) {
            QVERIFY(QDir(dir.path()).mkpath(folder));
            if (!fileContent.isEmpty()) {
                QFile f(dir.filePath(folder + "/" + ProxyReadHtmlWidget::moduleFile()));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(fileContent);
            }
            ProxyReadHtmlWidget::setModuleFolder(dir.filePath(folder));
        }
        {
            ProxyReadHtmlWidget page;
            page.resize(813, 460);
            page.show();
            Theme::current().useColor(m_colour);
            page.start();
            if (reasonPart.isEmpty()) {
                QVERIFY(viewOf(page));
                QVERIFY(page.loadError().isEmpty());
                QVERIFY(page.findChild<QLabel *>(QStringLiteral("loadError")) == nullptr);
                QVERIFY(waitLoaded(viewOf(page)));
                QCOMPARE(viewOf(page)->title(), QStringLiteral("kq1"));
            } else {
                QVERIFY(!page.webView());
                QVERIFY2(page.loadError().startsWith(QStringLiteral("技能练习页面无法加载：")), qPrintable(page.loadError()));
                QVERIFY2(page.loadError().contains(reasonPart), qPrintable(page.loadError()));
                const QLabel *label = page.findChild<QLabel *>(QStringLiteral("loadError"));
                QVERIFY(label && label->isVisible());
                page.tab(2)->click();
                // The tab is chosen all the same (filled with the skin's colour).
                QVERIFY(SeenColours::mostly(SeenColours::grab(page.tab(2)), SeenColours::colour(m_colour), 2));
                QVERIFY(!SeenColours::mostly(SeenColours::grab(page.tab(1)), SeenColours::colour(m_colour), 2));
                QTest::qWait(50); // on purpose: a request that should not go would reach the server in this time
                QVERIFY(m_server->requests().isEmpty());
                QCOMPARE(page.progress(), 0);
            }
        }
    }

    void subjectFolder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("firstPath");
        QTest::newRow("dental assistant") << "[KQZYZL_Y]" << "kouqiangzhuli" << "/Agents/1125/pc/kouqiangzhuli/kq_1/index.html";
        QTest::newRow("dental physician") << "[KQ_S]" << "kouqiangzhiye" << "/Agents/1125/pc/kouqiangzhiye/kq_1/index.html";
        QTest::newRow("other subject") << "[ZYYS]" << "" << "/Agents/1125/pc//kq_1/index.html";
        QTest::newRow("case differs") << "[kq_s]" << "" << "/Agents/1125/pc//kq_1/index.html";
    }

    void subjectFolder()
    {
        QFETCH(QString, code);
        QFETCH(QString, folder);
        QFETCH(QString, firstPath);
        PublicData::getPublicData()->sysTypeISN = code;
        ProxyReadHtmlWidget page;
        QCOMPARE(page.subjectFolder(), folder);
        QCOMPARE(page.pageAddress(1).toString(), m_server->baseUrl() + firstPath);
        QCOMPARE(page.pageAddress(3).path(), firstPath.replace("kq_1", "kq_3"));
    }

    void blankUntilSkin()
    {
        ProxyReadHtmlWidget page;
        QCOMPARE(viewOf(page)->url(), QUrl("about:blank"));
        QCOMPARE(page.progress(), 0);
        QVERIFY(page.tab(1)->styleSheet().isEmpty());
        QTest::qWait(50); // on purpose: a request that should not go would reach the server in this time
        QVERIFY(m_server->requests().isEmpty());
    }

    // The three pages load from the test server; every click (also on the selected tab)
    // loads again; the bar follows the load to 100.
    void threePagesFromTheHost()
    {
        ProxyReadHtmlWidget page;
        page.resize(813, 460);
        page.show();
        QSignalSpy finished(viewOf(page), &QWebView::loadFinished);
        Theme::current().useColor(m_colour);
        page.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().at(0).toBool(), true);
        QCOMPARE(viewOf(page)->title(), QStringLiteral("kq1"));
        QCOMPARE(page.progress(), 100);

        for (int tab : {2, 3, 3, 1}) {
            page.tab(tab)->click();
            QVERIFY2(waitLoaded(viewOf(page)), qPrintable(QString::number(tab)));
            QCOMPARE(viewOf(page)->title(), QStringLiteral("kq%1").arg(tab));
            QCOMPARE(viewOf(page)->url().path(), path(QStringLiteral("kouqiangzhiye"), tab));
        }
        QStringList paths;
        for (const TestHttpServer::Request &r : m_server->requests())
            paths << r.path;
        QCOMPARE(paths, QStringList({path("kouqiangzhiye", 1), path("kouqiangzhiye", 2), path("kouqiangzhiye", 3),
                                     path("kouqiangzhiye", 3), path("kouqiangzhiye", 1)}));

        const QString shot = Practice2Fixture::screenshot(&page, QStringLiteral("practice2-skillpage.png"));
        QVERIFY(!shot.isEmpty());
        QVERIFY(Practice2Fixture::colourCount(shot) > 8);
    }

    void tabStyles()
    {
        ProxyReadHtmlWidget page;
        Theme::current().useColor(QStringLiteral("200,30,30,255"));
        page.start();
        page.resize(800, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QColor skin(200, 30, 30);
        // The tab chosen is filled in the skin colour, the others are framed and written in it.
        const auto filled = [&](int tab) { return SeenColours::share(SeenColours::grab(page.tab(tab)), skin, 2) > 0.5; };
        const auto framed = [&](int tab) {
            const QImage seen = SeenColours::grab(page.tab(tab));
            return SeenColours::alike(seen.pixelColor(seen.width() / 2, 0), skin, 2) && SeenColours::count(seen, skin, 2) > seen.width();
        };
        QVERIFY(filled(1));
        QVERIFY(!filled(2) && framed(2));
        QVERIFY(!filled(3) && framed(3));
        // Its text white on the skin colour.
        QVERIFY(SeenColours::count(SeenColours::grab(page.tab(1)), Qt::white, 8) > 0);
        // The rounded outer corners: the first tab's left, the last tab's right.
        QVERIFY(!SeenColours::alike(SeenColours::grab(page.tab(1)).pixelColor(0, 0), skin, 2));
        const QImage last = SeenColours::grab(page.tab(3));
        QVERIFY(!SeenColours::alike(last.pixelColor(last.width() - 1, 0), skin, 2));
        page.tab(3)->click();
        QVERIFY(filled(3));
        QVERIFY(!filled(1) && framed(1));
        QVERIFY(!filled(2) && framed(2));
    }

    void viewSettings()
    {
        ProxyReadHtmlWidget page;
        QWebSettings *s = viewOf(page)->page()->settings();
        QCOMPARE(viewOf(page)->page()->metaObject()->className(), "SkillPracticePage");
        QVERIFY(!s->testAttribute(QWebSettings::PluginsEnabled));
        QVERIFY(!s->testAttribute(QWebSettings::JavaEnabled));
        QVERIFY(!s->testAttribute(QWebSettings::JavascriptCanOpenWindows));
        QVERIFY(!s->testAttribute(QWebSettings::JavascriptCanAccessClipboard));
        QVERIFY(!s->testAttribute(QWebSettings::LocalContentCanAccessFileUrls));
        QCOMPARE(viewOf(page)->page()->property("allowedHost").toUrl(), QUrl(m_server->baseUrl()));
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
        QTest::newRow("the host") << base + "/a.html" << true;
        QTest::newRow("host with query") << base + "/x?y=1" << true;
        QTest::newRow("other port") << QStringLiteral("http://127.0.0.1:%1/").arg(m_server->port() + 1) << false;
        QTest::newRow("other host name") << QStringLiteral("http://localhost:%1/").arg(m_server->port()) << false;
        QTest::newRow("other scheme, same host") << QStringLiteral("https://127.0.0.1:%1/").arg(m_server->port()) << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1:%1/").arg(m_server->port()) << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }

    void allowedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        ProxyReadHtmlWidget page;
        QVERIFY(viewOf(page));
        bool result = !allowed;
        QVERIFY(QMetaObject::invokeMethod(viewOf(page)->page(), "isAllowed", Q_RETURN_ARG(bool, result), Q_ARG(QUrl, QUrl(address))));
        QCOMPARE(result, allowed);
    }

    // A link to another web host is not followed in the view; a click hands it to the
    // desktop's browser. Links of the host itself open in the view.
    void linkToAnotherHost()
    {
        const QString foreign = QStringLiteral("http://localhost:%1/elsewhere.html").arg(m_server->port());
        const QString own = m_server->baseUrl() + "/own.html";
        m_server->route("GET", path(QStringLiteral("kouqiangzhiye"), 1),
                        html(pageHtml(1, QStringLiteral("<a id=\"out\" href=\"%1\" style=\"display:block;width:300px;height:40px\">外部链接</a>"
                                                        "<a id=\"in\" href=\"%2\" style=\"display:block;width:300px;height:40px\">本站</a>"
                                                        "<a id=\"blank\" target=\"_blank\" href=\"%1\" style=\"display:block;width:300px;height:40px\">新窗口</a>")
                                             .arg(foreign, own))));
        m_server->route("GET", "/own.html", html("<html><head><title>own</title></head><body>own</body></html>"));
        m_server->route("GET", "/elsewhere.html", html("<html><head><title>elsewhere</title></head><body>x</body></html>"));

        ShellTestTools::UrlCatcher browser;
        ProxyReadHtmlWidget page;
        page.resize(813, 460);
        page.show();
        QSignalSpy refused(viewOf(page)->page(), SIGNAL(navigationRefused(QUrl)));
        QSignalSpy finished(viewOf(page), &QWebView::loadFinished);
        Theme::current().useColor(m_colour);
        page.start();
        QVERIFY(finished.wait(10000));

        auto clickLink = [&page](const QString &id) {
            const QWebElement link = viewOf(page)->page()->mainFrame()->findFirstElement("#" + id);
            QVERIFY(!link.isNull());
            const QPoint centre = link.geometry().center() - viewOf(page)->page()->mainFrame()->scrollPosition();
            QTest::mouseClick(viewOf(page), Qt::LeftButton, Qt::NoModifier, centre);
        };
        clickLink("out");
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(refused.last().at(0).toUrl(), QUrl(foreign));
        QCOMPARE(browser.urls, QList<QUrl>({QUrl(foreign)}));
        clickLink("blank");
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 2, TestSupport::kWaitGuardMs);
        QCOMPARE(browser.urls.size(), 2);
        QTest::qWait(100); // on purpose: a page that should not open would open in this time
        QCOMPARE(viewOf(page)->title(), QStringLiteral("kq1"));
        QVERIFY(m_server->requestsTo("/elsewhere.html").isEmpty());

        finished.clear();
        clickLink("in");
        QVERIFY(finished.wait(10000));
        QCOMPARE(viewOf(page)->title(), QStringLiteral("own"));
        QCOMPARE(browser.urls.size(), 2);
    }

    // A page of the host that sends the view on to another host by itself (redirect,
    // script) stays where it is; nothing goes to the browser without a click.
    void noWayOutWithoutClick_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("redirect") << "redirect";
        QTest::newRow("script") << "script";
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("file link by script") << "file";
    }

    void noWayOutWithoutClick()
    {
        QFETCH(QString, how);
        const QString foreign = QStringLiteral("http://localhost:%1/elsewhere.html").arg(m_server->port());
        m_server->route("GET", "/elsewhere.html", html("<html><head><title>elsewhere</title></head><body>x</body></html>"));
        const QString page1 = path(QStringLiteral("kouqiangzhiye"), 1);
        if (how == QLatin1String("redirect")) {
            m_server->route("GET", page1, TestHttpServer::Reply::redirect(foreign.toUtf8()));
        } else if (how == QLatin1String("script")) {
            m_server->route("GET", page1, html(pageHtml(1, QStringLiteral("<script>window.location.href='%1';</script>").arg(foreign))));
        } else if (how == QLatin1String("refresh")) {
            m_server->route("GET", page1, html(QStringLiteral("<html><head><title>kq1</title><meta http-equiv=\"refresh\" "
                                                              "content=\"0;url=%1\"></head><body>r</body></html>").arg(foreign).toUtf8()));
        } else {
            m_server->route("GET", page1, html(pageHtml(1, QStringLiteral("<script>window.location.href='file:///etc/hostname';</script>"))));
        }
        ShellTestTools::UrlCatcher browser;
        ProxyReadHtmlWidget page;
        QSignalSpy refused(viewOf(page)->page(), SIGNAL(navigationRefused(QUrl)));
        QSignalSpy finished(viewOf(page), &QWebView::loadFinished);
        Theme::current().useColor(m_colour);
        page.start();
        // The engine itself keeps a web page away from local files; other ways out reach the
        // page's check and are refused there.
        if (how == QLatin1String("file"))
            QVERIFY(finished.wait(10000));
        else
            QTRY_VERIFY_WITH_TIMEOUT(refused.size() >= 1, 10000);
        QTest::qWait(200); // on purpose: a request that should not go would reach the server in this time
        QVERIFY(m_server->requestsTo("/elsewhere.html").isEmpty());
        QVERIFY(browser.urls.isEmpty());
        QVERIFY(viewOf(page)->url().host() != QLatin1String("localhost"));
        QVERIFY(viewOf(page)->url().scheme() != QLatin1String("file"));
    }

    // A page that cannot be loaded is not reported; the bar keeps what it had.
    void failedLoadIsQuiet()
    {
        m_server->route("GET", path(QStringLiteral("kouqiangzhiye"), 2), [](const TestHttpServer::Request &) {
            TestHttpServer::Reply r;
            r.dropWithoutReply = true;
            return r;
        });
        ProxyReadHtmlWidget page;
        Theme::current().useColor(m_colour);
        page.start();
        QVERIFY(waitLoaded(viewOf(page)));
        QSignalSpy finished(viewOf(page), &QWebView::loadFinished);
        page.tab(2)->click();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().at(0).toBool(), false);
    }
};

QTEST_MAIN(tst_SkillPractice)
#include "tst_skillpractice.moc"
