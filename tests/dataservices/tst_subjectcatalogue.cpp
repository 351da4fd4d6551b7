// The subject catalogue against the loopback server: the rows and their states, the search,
// failures of the catalogue request, package installation (and every way it must fail without
// touching anything), switching, deleting, the direct download, and the restart of the main
// window after an install.

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <mutex>

#include "BankBuilder.h"
#include "EventWait.h"
#include "ServiceFixture.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "ZipFixtures.h"
#include "platform/DurableFile.h"
#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "dataservices/SelectSubjectCell.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "dataservices/SubjectPackage.h"
#include "shell/MainWidget.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SearchLineEdit.h"
#include "widgets/Theme.h"

using ShellFixtures::ProgramFolder;
using ShellTestTools::topLevels;
using namespace ZipFixtures;

namespace {
const QString kCatalogue = QStringLiteral("/courseMenu/cataData.php");

QPushButton *actionButton(SelectSubjectCell *row)
{
    return row->findChild<QPushButton *>("pushButton_save");
}

QPushButton *deleteButton(SelectSubjectCell *row)
{
    return row->findChild<QPushButton *>("pushButton_deletesubject");
}

QString label(SelectSubjectCell *row)
{
    return row->findChild<QLabel *>("label_text")->text();
}

// The bank file a fixture folder holds.
QByteArray bankBytes(const QString &key)
{
    QTemporaryDir dir;
    BankBuilder b(dir.path(), key);
    const bool ok = b.create() && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0
        && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[NEW]"), QStringLiteral("新科目")) && b.finish();
    return ok ? readFile(dir.filePath("DarezedAD.db")) : QByteArray();
}
} // namespace

class tst_SubjectCatalogue : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QByteArray m_bank;
    QByteArray m_package;
    QScopedPointer<ProgramFolder> m_program;
    QPointer<SelectSubjectsDialog> m_dialog;
    // An installed subject (its bank and pictures folder), made once and copied into each
    // program folder: deriving a new bank's key takes a large part of a second under the
    // sanitizers, and every test starts from a fresh program folder with two subjects.
    QTemporaryDir m_subject;
    // A folder of this run outside every program folder: where an absolute entry name points.
    QTemporaryDir m_outside;

    QByteArray catalogueJson() const
    {
        const QString pkg = m_server.baseUrl() + "/pkg/";
        return QStringLiteral(R"([
          {"name":"医师","address":[{"DQname":"全国","subject":[
             {"Subname":"中医内科","downlink":"%1install_A1.zip"},
             {"Subname":"中医外科","downlink":"%1install_A2.zip"},
             {"Subname":"针灸","downlink":"%1install_A3.zip"},
             {"Subname":"总库","downlink":"%1DarezedAD.zip"},
             {"Subname":"Bad","downlink":""}]}]},
          {"name":"护士","address":[{"DQname":"北京","subject":[
             {"Subname":"内科护理","downlink":"%1install_B1.zip"}]},
             {"DQname":"上海"}]}
        ])").arg(pkg).toUtf8();
    }

    // The program folder: subject A2 installed, A3 installed and current.
    void makeProgram(const QMap<QString, QString> &extra = {})
    {
        m_program.reset(); // back to the first folder before the next one is made current
        m_program.reset(new ProgramFolder);
        QMap<QString, QString> config{{"WebServices/ApiHost", m_server.baseUrl()},
                                      {"WebServices/DownloadHost", m_server.baseUrl()},
                                      {"Data/DBPath", "data/installnew_A3"}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            config.insert(it.key(), it.value());
        QVERIFY(m_program->writeConfig(config));
        QVERIFY(TestSupport::copyTree(m_subject.path(), m_program->path("data/installnew_A2")));
        QVERIFY(TestSupport::copyTree(m_subject.path(), m_program->path("data/installnew_A3")));
    }

    SelectSubjectsDialog *openCatalogue(int expectedRows = 5)
    {
        m_dialog = new SelectSubjectsDialog;
        Theme::current().useColor("91,156,219,255");
        m_dialog->show();
        m_dialog->startLoad(QString(), SelectSubjectsDialog::Load::Catalogue);
        if (expectedRows >= 0)
            (void)ServiceFixture::waitUntil([&] { return m_dialog->treeRows().size() == expectedRows; }, TestSupport::kWaitGuardMs);
        return m_dialog;
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        QVERIFY(m_server.start());
        QVERIFY(m_subject.isValid());
        QVERIFY(ShellFixtures::makeBank(m_subject.path()));
        QVERIFY(QFileInfo(m_subject.filePath("images")).isDir());
        m_bank = bankBytes(SqliteClass::bankKey());
        QVERIFY(!m_bank.isEmpty());
        const QByteArray images = zipBytes({{"images/q1.png", noise(4000, 9)}, {"images/q2.png", noise(300, 10)}});
        m_package = zipBytes({{"DarezedAD.db", m_bank}, {"images.zip", images, false, true}});
    }
    void init()
    {
        ShellFixtures::resetPublicData();
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.route("GET", kCatalogue, TestHttpServer::Reply::json(catalogueJson()));
        m_server.route("GET", "/pkg/installnew_A1.zip", TestHttpServer::Reply::file(m_package));
        makeProgram();
    }
    void cleanup()
    {
        ShellFixtures::cleanUp();
        delete m_dialog;
        m_program.reset();
    }

    // Rows in catalogue order with their states; the bank-named subject has no row; the tree
    // starts collapsed; the request carries the product headers.
    void catalogueRowsAndStates()
    {
        SelectSubjectsDialog *d = openCatalogue();
        const auto rows = d->treeRows();
        QCOMPARE(rows.size(), 5);
        const QStringList names{"中医内科", "中医外科", "针灸", "Bad", "内科护理"};
        const QStringList texts{"下载", "学习", "当前科目", "下载", "下载"};
        const QList<bool> deletable{false, true, false, false, false};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i)->cellId(), i);
            QCOMPARE(label(rows.at(i)), names.at(i));
            QCOMPARE(actionButton(rows.at(i))->text(), texts.at(i));
            QCOMPARE(deleteButton(rows.at(i))->isVisibleTo(rows.at(i)), deletable.at(i));
        }
        QCOMPARE(rows.at(0)->localPath(), QStringLiteral("data/installnew_A1"));
        QCOMPARE(rows.at(0)->downlink(), m_server.baseUrl() + "/pkg/installnew_A1.zip");
        QCOMPARE(actionButton(rows.at(1))->toolTip(), QStringLiteral("学习科目"));
        QCOMPARE(rows.at(3)->localPath(), QString()); // no usable package name

        auto *tree = d->findChild<QTreeWidget *>("treeWidget");
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("医师"));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 2);
        QCOMPARE(tree->topLevelItem(1)->child(1)->text(0), QStringLiteral("上海"));
        QVERIFY(!tree->topLevelItem(0)->isExpanded());
        const auto words = d->findChild<SearchLineEdit *>("lineEdit_subject")->wordList();
        QCOMPARE(words, (QStringList{"中医内科", "中医外科", "针灸", "总库", "Bad", "内科护理"}));

        const auto requests = m_server.requestsTo(kCatalogue);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().query.queryItemValue("agentId"), QStringLiteral("282"));
        QCOMPARE(requests.first().query.queryItemValue("ct"), QStringLiteral("client"));
        QCOMPARE(requests.first().header("kestract"), QByteArray("client"));
        QVERIFY(d->lastMessage().isEmpty());
    }

    void catalogueAddress_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("path");
        QTest::newRow("edition 0") << 0 << kCatalogue;
        QTest::newRow("edition 1125") << 1125 << "/mobi/verData_Brisa.php";
        QTest::newRow("edition 913") << 913 << "/mobi/verData_Brisa.php";
        QTest::newRow("edition 5") << 5 << kCatalogue;
    }
    void catalogueAddress()
    {
        QFETCH(int, edition);
        QFETCH(QString, path);
        InstalledEdition::current().setCode(edition);
        m_server.route("GET", "/mobi/verData_Brisa.php", TestHttpServer::Reply::json(catalogueJson()));
        openCatalogue();
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_server.requests().first().path, path);
        if (path == kCatalogue)
            QCOMPARE(m_server.requests().first().query.queryItemValue("agentId"),
                     QString::number(InstalledEdition::agentIdFor(editionFromStored(edition))));
    }

    // A catalogue that cannot be loaded: no rows; the panel says why (no message box) and its
    // retry button loads the catalogue once the service answers.
    void catalogueFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << "" << 500 << QByteArray("[]")
                             << "科目列表加载失败：服务器出现故障，请稍后重试。";
        QTest::newRow("404") << "" << 404 << QByteArray()
                             << "科目列表加载失败：服务器上没有找到所需的文件，请联系客服。";
        QTest::newRow("not JSON") << "" << 200 << QByteArray("<html>")
                                  << "科目列表加载失败：服务器返回的是网页而不是所需的文件，网络可能需要先登录。";
        QTest::newRow("an object") << "" << 200 << QByteArray(R"({"name":"x"})")
                                   << "科目列表加载失败：服务器返回的内容无法读取，请联系客服。";
        QTest::newRow("no connection") << "closed" << 200 << QByteArray()
                                       << "科目列表加载失败：无法连接到服务器，请检查网络连接后重试。";
        QTest::newRow("no answer") << "silent" << 200 << QByteArray()
                                   << "科目列表加载失败：服务器长时间没有响应，请检查网络连接后重试。";
        QTest::newRow("empty") << "" << 200 << QByteArray()
                               << "科目列表加载失败：服务器返回的内容是空的，请稍后重试。";
        QTest::newRow("empty array") << "" << 200 << QByteArray("[]") << "";
    }
    void catalogueFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        if (kind == "closed")
            makeProgram({{"WebServices/ApiHost", ShellFixtures::closedHost()}});
        else if (kind == "silent")
            makeProgram({{"WebServices/RequestTimeoutMs", "500"}});
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(body, status);
        if (kind == "silent")
            reply = TestHttpServer::Reply::silence();
        m_server.route("GET", kCatalogue, reply);
        SelectSubjectsDialog *d = openCatalogue(-1);
        if (kind != "closed")
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, TestSupport::kWaitGuardMs);
        if (!message.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(d->lastMessage(), message, TestSupport::kWaitGuardMs);
        else
            QTest::qWait(200); // on purpose: a message that should not come would be told in this time
        QCOMPARE(d->lastMessage(), message);
        QVERIFY(d->treeRows().isEmpty());
        QVERIFY(topLevels<MyMessageBox>().isEmpty());
        auto *panel = d->findChild<QWidget *>("widget_loadFailed");
        auto *retry = d->findChild<QPushButton *>("pushButton_retry");
        QVERIFY(panel && retry);
        QCOMPARE(panel->isVisible(), !message.isEmpty());
        QCOMPARE(d->findChild<QTreeWidget *>("treeWidget")->isVisible(), message.isEmpty());
        QCOMPARE(d->findChild<QPushButton *>("pushButton_searchsubject")->isEnabled(), message.isEmpty());
        if (message.isEmpty())
            return;
        QCOMPARE(d->findChild<QLabel *>("label_loadFailed")->text(), message);
        QCOMPARE(retry->text(), QStringLiteral("重试"));
        if (kind == "silent")
            d->grab().save(TestSupport::shotPath("catalogue-no-answer.png"));

        // The service answers again: the retry brings the catalogue.
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", m_server.baseUrl()},
                                        {"WebServices/DownloadHost", m_server.baseUrl()},
                                        {"Data/DBPath", "data/installnew_A3"}}));
        m_server.route("GET", kCatalogue, TestHttpServer::Reply::json(catalogueJson()));
        retry->click();
        QTRY_COMPARE_WITH_TIMEOUT(d->treeRows().size(), 5, TestSupport::kWaitGuardMs);
        QVERIFY(!panel->isVisible());
        QVERIFY(d->findChild<QTreeWidget *>("treeWidget")->isVisible());
        QVERIFY(d->findChild<QPushButton *>("pushButton_searchsubject")->isEnabled());
    }

    // A search typed while the catalogue is not there says why its pane stays empty: still
    // loading, or not loaded (the retry brings it).
    void searchWithoutCatalogue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("still loading") << "silent" << SelectSubjectsDialog::searchWhileLoadingText();
        QTest::newRow("not loaded") << "500" << SelectSubjectsDialog::searchWithoutCatalogueText();
    }
    void searchWithoutCatalogue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        m_server.route("GET", kCatalogue, kind == "silent" ? TestHttpServer::Reply::silence() : TestHttpServer::Reply::json("[]", 500));
        SelectSubjectsDialog *d = openCatalogue(-1);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, TestSupport::kWaitGuardMs);
        if (kind != "silent")
            QTRY_VERIFY_WITH_TIMEOUT(d->findChild<QWidget *>("widget_loadFailed")->isVisible(), TestSupport::kWaitGuardMs);
        auto *box = d->findChild<SearchLineEdit *>("lineEdit_subject");
        box->setText(QStringLiteral("内"));
        QTest::keyClick(d, Qt::Key_Return);
        QCOMPARE(d->lastMessage(), message);
        const auto boxes = topLevels<MyMessageBox>();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first()->isVisible());
        QCOMPARE(boxes.first()->message(), message);
        QVERIFY(d->searchRows().isEmpty());
    }

    // A subject installed outside the catalogue's own folder is found by its bank's subject
    // code: in another folder under data (the demo subject's), or in data itself.
    void subjectsFoundByTheirBank()
    {
        makeProgram({{"Data/DBPath", "./data"}});
        QVERIFY(ShellFixtures::makeBank(m_program->path("data"), {{"sysKeMu", "B1"}}));
        QVERIFY(ShellFixtures::makeBank(m_program->path("data/ZYYS"), {{"sysKeMu", "A1"}}));
        QVERIFY(ShellFixtures::makeBank(m_program->path("data/other"), {{"sysKeMu", "elsewhere"}}));
        SelectSubjectsDialog *d = openCatalogue();
        const QList<SelectSubjectCell *> rows = d->treeRows();
        QCOMPARE(rows.size(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(rows.at(0)->localStatus(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rows.at(4)->localStatus(), 2, 10000);
        const QList<QPair<QString, int>> expected{{"data/ZYYS", 1},
                                                  {"data/installnew_A2", 1},
                                                  {"data/installnew_A3", 1},
                                                  {"", 0},
                                                  {"data", 2}};
        for (int i = 0; i < rows.size(); ++i) {
            if (!expected.at(i).first.isEmpty())
                QCOMPARE(rows.at(i)->localPath(), expected.at(i).first);
            QCOMPARE(rows.at(i)->localStatus(), expected.at(i).second);
        }
        // The found subject is switched to like any installed one.
        QSignalSpy switched(d, &SelectSubjectsDialog::sendCurrentDBPath);
        actionButton(rows.at(0))->click();
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched.first().first().toString(), QStringLiteral("data/ZYYS"));
        // A search shows the same.
        d->findChild<SearchLineEdit *>("lineEdit_subject")->setText(QStringLiteral("内科"));
        d->on_pushButton_searchsubject_clicked();
        QCOMPARE(d->searchRows().size(), 2);
        QCOMPARE(d->searchRows().at(0)->localPath(), QStringLiteral("data/ZYYS"));
        QCOMPARE(d->searchRows().at(1)->localStatus(), 2);
    }

    void search_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("empty: every row") << ""
            << QStringList{"医师->全国->中医内科", "医师->全国->中医外科", "医师->全国->针灸", "医师->全国->Bad",
                           "护士->北京->内科护理"};
        QTest::newRow("one character") << "内" << QStringList{"医师->全国->中医内科", "护士->北京->内科护理"};
        QTest::newRow("blanks trimmed") << "  中医  " << QStringList{"医师->全国->中医内科", "医师->全国->中医外科"};
        QTest::newRow("case-sensitive") << "bad" << QStringList{};
        QTest::newRow("exact case") << "Bad" << QStringList{"医师->全国->Bad"};
        QTest::newRow("no match") << "牙科" << QStringList{};
        QTest::newRow("bank-named subject has no row") << "总库" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, labels);
        SelectSubjectsDialog *d = openCatalogue();
        auto *box = d->findChild<SearchLineEdit *>("lineEdit_subject");
        box->setText(key);
        // Return in the dialog: with the popup open and no entry chosen it keeps the typed text
        // and ends the completion, then the dialog searches.
        QTest::keyClick(d, Qt::Key_Return);
        QVERIFY(box->isCompleted());
        QVERIFY(!box->popup()->isVisible());
        QStringList found;
        for (SelectSubjectCell *row : d->searchRows())
            found << label(row);
        QCOMPARE(found, labels);
        QCOMPARE(d->findChild<QTableWidget *>("tableWidget")->rowCount(), labels.size());
        // A search row acts as its tree row.
        if (!labels.isEmpty() && labels.first().endsWith("中医内科"))
            QCOMPARE(d->searchRows().first()->cellId(), 0);
    }

    // The popup offers the matching names; a click takes one and searches.
    void searchByPopup()
    {
        SelectSubjectsDialog *d = openCatalogue();
        auto *box = d->findChild<SearchLineEdit *>("lineEdit_subject");
        box->setFocus();
        box->setText(QStringLiteral("针"));
        QVERIFY(box->popup()->isVisible());
        QVERIFY(!box->isCompleted());
        const QModelIndex first = box->popup()->model()->index(0, 0);
        QCOMPARE(first.data().toString(), QStringLiteral("针灸"));
        box->completeText(first);
        QCOMPARE(d->searchRows().size(), 1);
        QCOMPARE(label(d->searchRows().first()), QStringLiteral("医师->全国->针灸"));
        // Escape closes the open list only; the next one closes the dialog.
        box->setText(QStringLiteral("针"));
        QVERIFY(box->popup()->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!box->popup()->isVisible());
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog || !m_dialog->isVisible(), TestSupport::kWaitGuardMs);
    }

    // Download and install: the folder, the images, the progress steps, Config.ini, one signal.
    void installsPackage()
    {
        SelectSubjectsDialog *d = openCatalogue();
        d->findChild<SearchLineEdit *>("lineEdit_subject")->setText("中医内科");
        d->on_pushButton_searchsubject_clicked();
        QSignalSpy installed(d, &SelectSubjectsDialog::sendCurrentDBPath);
        auto *bar = d->findChild<QProgressBar *>("progressBar");
        QList<int> values;
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) { values << v; });

        actionButton(d->searchRows().first())->click();
        QCOMPARE(actionButton(d->treeRows().at(0))->text(), QStringLiteral("正在下载"));
        QCOMPARE(actionButton(d->searchRows().first())->text(), QStringLiteral("正在下载"));
        QTRY_COMPARE_WITH_TIMEOUT(installed.size(), 1, 10000);
        QCOMPARE(installed.first().first().toString(), QStringLiteral("data/installnew_A1"));
        QCOMPARE(m_server.requestsTo("/pkg/installnew_A1.zip").size(), 1);
        QCOMPARE(readFile(m_program->path("data/installnew_A1/DarezedAD.db")), m_bank);
        QCOMPARE(tree(m_program->path("data/installnew_A1")),
                 (QStringList{"DarezedAD.db", "images", "images/q1.png", "images/q2.png"}));
        QCOMPARE(tree(m_program->path("IniFilePath")), QStringList());
        QCOMPARE(tree(m_program->path("data")).filter(".installing"), QStringList());
        QCOMPARE(m_program->config("Data/DBPath"), QStringLiteral("data/installnew_A1"));
        QVERIFY(values.size() >= 4);
        QCOMPARE(values.mid(values.size() - 4), (QList<int>{10, 50, 80, 100}));
        QVERIFY(!d->isDownloading());
        QVERIFY(d->lastMessage().isEmpty());
        QTest::qWait(100); // on purpose: a second install signal would come in this time
        QCOMPARE(installed.size(), 1);
    }

    // Every bad package or failed download: told to the user, nothing written anywhere,
    // Config.ini unchanged, no signal, and the row is offered again.
    void hostilePackages_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QByteArray bank = m_bank;
        auto package = [&](const QList<Entry> &extra) {
            QList<Entry> entries{{"images/q.png", "png"}};
            entries << extra << Entry{"DarezedAD.db", bank};
            return zipBytes(entries);
        };
        const QString evil = m_outside.filePath("evil.txt");
        QTest::newRow("parent entry") << package({{"../../evil.txt", "x"}}) << 200 << "科目安装失败：数据包含有不安全的内容。";
        QTest::newRow("absolute entry") << package({{evil, "x"}}) << 200 << "科目安装失败：数据包含有不安全的内容。";
        QTest::newRow("backslash entry") << package({{"..\\..\\evil.txt", "x"}}) << 200
                                         << "科目安装失败：数据包含有不安全的内容。";
        QTest::newRow("link entry") << package({{"images/up", "../../..", true}}) << 200
                                    << "科目安装失败：数据包含有不安全的内容。";
        const QByteArray whole = package({});
        QTest::newRow("truncated zip") << whole.left(whole.size() - 40) << 200 << "科目安装失败：数据包已损坏或不完整。";
        QTest::newRow("zip bomb") << zipBytes({{"DarezedAD.db", QByteArray(150 << 20, '\0')}}) << 200
                                  << "科目安装失败：数据包大小异常。";
        QTest::newRow("404") << QByteArray("not here") << 404
                             << "科目下载失败：服务器上没有找到所需的文件，请联系客服。";
        QTest::newRow("500") << QByteArray() << 500 << "科目下载失败：服务器出现故障，请稍后重试。";
        // A web page (a network's login page, an error page) where the package was asked for.
        QTest::newRow("HTML body") << QByteArray("<html><body>维护中</body></html>") << 200
                                   << "科目下载失败：服务器返回的是网页而不是所需的文件，网络可能需要先登录。";
        QTest::newRow("no bank") << zipBytes({{"images/q.png", "png"}, {"readme.txt", "x"}}) << 200
                                 << "科目安装失败：数据包中没有可用的题库。";
        QTest::newRow("bank of another key") << zipBytes({{"DarezedAD.db", bankBytes("another-key-123")}}) << 200
                                             << "科目安装失败：数据包中没有可用的题库。";
        QTest::newRow("bank is not a database") << zipBytes({{"DarezedAD.db", noise(8192, 5)}}) << 200
                                                << "科目安装失败：数据包中没有可用的题库。";
        const QByteArray badImages = zipBytes({{"../../evil.txt", "x"}});
        QTest::newRow("hostile images archive") << zipBytes({{"DarezedAD.db", bank}, {"images.zip", badImages}}) << 200
                                                << "科目安装失败：数据包含有不安全的内容。";
    }
    void hostilePackages()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(body);
        reply.status = status;
        m_server.route("GET", "/pkg/installnew_A1.zip", reply);
        SelectSubjectsDialog *d = openCatalogue();
        QSignalSpy installed(d, &SelectSubjectsDialog::sendCurrentDBPath);
        const QString configBefore = QString::fromLatin1(readFile(m_program->path("Config.ini")).toHex());
        const QStringList before = tree(m_program->path());

        actionButton(d->treeRows().at(0))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!d->isDownloading(), 10000);
        QCOMPARE(d->lastMessage(), message);
        QCOMPARE(installed.size(), 0);
        QCOMPARE(tree(m_program->path()), before);
        QCOMPARE(QString::fromLatin1(readFile(m_program->path("Config.ini")).toHex()), configBefore);
        QVERIFY(!QFile::exists(QFileInfo(m_program->path()).path() + "/evil.txt"));
        QVERIFY(m_outside.isValid());
        QVERIFY(!QFile::exists(m_outside.filePath("evil.txt")));
        QCOMPARE(actionButton(d->treeRows().at(0))->text(), QStringLiteral("下载"));

        // The row can be tried again, and a good package then installs.
        m_server.route("GET", "/pkg/installnew_A1.zip", TestHttpServer::Reply::file(m_package));
        actionButton(d->treeRows().at(0))->click();
        QTRY_COMPARE_WITH_TIMEOUT(installed.size(), 1, 10000);
        QVERIFY(SubjectPackage::isInstalled(m_program->path("data/installnew_A1")));
    }

    // A subject counts as installed only with a bank that can be one: not empty, whole pages
    // (an interrupted copy leaves an empty or cut file).
    void installedMeansAWholeBank_data()
    {
        QTest::addColumn<int>("size"); // -1: no bank, -2: a folder in its place
        QTest::addColumn<bool>("installed");
        QTest::newRow("no bank") << -1 << false;
        QTest::newRow("a folder in its place") << -2 << false;
        QTest::newRow("empty file") << 0 << false;
        QTest::newRow("cut inside a page") << 5000 << false;
        QTest::newRow("whole pages") << 4096 << true;
    }
    void installedMeansAWholeBank()
    {
        QFETCH(int, size);
        QFETCH(bool, installed);
        const QString folder = m_program->path("data/fixture");
        QVERIFY(QDir().mkpath(folder));
        if (size == -2)
            QVERIFY(QDir().mkpath(folder + "/DarezedAD.db"));
        else if (size >= 0)
            QVERIFY(writeFile(folder + "/DarezedAD.db", noise(size, 5)));
        QCOMPARE(SubjectPackage::isInstalled(folder), installed);
    }

    // Reinstalling over an installed subject. At every sync the subject holds the old bank or
    // the new one, whole, and none lies aside; the unpacked files are made durable (one sync of
    // their file system) before the first is moved, the rest is synced in place before the
    // bank's rename, and that rename (with its folder's sync) is the last step. The old
    // pictures go.
    void reinstallKeepsAWholeBankThroughout()
    {
        const QString target = QStringLiteral("data/installnew_A2");
        const QString bank = m_program->path(target + "/DarezedAD.db");
        const QByteArray oldBank = readFile(bank);
        QVERIFY(writeFile(m_program->path(target + "/images/old.png"), "old"));
        QVERIFY(writeFile(m_program->path("IniFilePath/p.zip"), m_package));
        QStringList events;
        std::mutex lock;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            const QByteArray now = readFile(bank);
            const QString state = now == oldBank ? "old" : now == m_bank ? "new" : "other";
            std::lock_guard<std::mutex> locker(lock);
            events << QStringLiteral("%1 %2 %3%4")
                          .arg(QChar::fromLatin1(kind), QFileInfo(path).fileName(), state,
                               QFileInfo::exists(m_program->path(target + "/.replaced-DarezedAD.db")) ? " aside" : "");
        });
        PackageInstaller installer("IniFilePath/p.zip", target, SqliteClass::bankKey());
        QSignalSpy done(&installer, &PackageInstaller::sendInstalled);
        installer.start();
        // The end is told on this thread, with the install's result.
        QVERIFY(done.wait(20000));
        QVERIFY(!installer.isRunning());
        DurableFile::setSyncObserverForTesting({});
        QCOMPARE(done.size(), 1);
        QVERIFY2(done.first().first().toBool(), qPrintable(done.first().at(2).toString()));
        QCOMPARE(readFile(bank), m_bank);
        QCOMPARE(tree(m_program->path(target)), (QStringList{"DarezedAD.db", "images", "images/q1.png", "images/q2.png"}));
        for (const QString &e : qAsConst(events))
            QVERIFY2(e.endsWith(" old") || e.endsWith(" new"), qPrintable(e));
        // The unpacked tree is made durable in one flush before anything moves, no sync per file.
        QVERIFY2(!events.isEmpty() && events.first() == "s .installing-installnew_A2 old", qPrintable(events.join('\n')));
        QCOMPARE(events.filter(QRegularExpression("^[sf] ")).size(), 1);
        QVERIFY(events.size() >= 2);
        QCOMPARE(events.mid(events.size() - 2), (QStringList{"d installnew_A2 old", "d installnew_A2 new"}));
    }

    // What an install stopped between moving an old folder aside and moving the new one in
    // left behind goes back (an earlier release moved the bank aside too); an aside copy whose
    // original made it in goes.
    void asideCopiesComeBack()
    {
        const QString folder = m_program->path("data/installnew_A2");
        const QByteArray bank = readFile(folder + "/DarezedAD.db");
        QVERIFY(QFile::rename(folder + "/DarezedAD.db", folder + "/.replaced-DarezedAD.db"));
        QVERIFY(writeFile(folder + "/.replaced-images/old.png", "old"));
        QVERIFY(writeFile(folder + "/images/new.png", "new"));
        QVERIFY(!SubjectPackage::isInstalled(folder));
        QCOMPARE(SubjectPackage::restoreReplaced(folder), 1);
        QVERIFY(SubjectPackage::isInstalled(folder));
        QCOMPARE(readFile(folder + "/DarezedAD.db"), bank);
        QCOMPARE(tree(folder), (QStringList{"DarezedAD.db", "images", "images/new.png"}));
    }

    // While a download runs, other rows are refused and leaving asks first.
    void busyDialog()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::file(m_package);
        slow.delayMs = 1500;
        m_server.route("GET", "/pkg/installnew_A1.zip", slow);
        SelectSubjectsDialog *d = openCatalogue();
        actionButton(d->treeRows().at(0))->click();
        QVERIFY(d->isDownloading());
        actionButton(d->treeRows().at(4))->click();
        QCOMPARE(d->lastMessage(), QStringLiteral("操作还未完成，请等待。"));
        actionButton(d->treeRows().at(1))->click(); // "学习" is refused too
        // The download's request reaches the server on its own time.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsTo("/pkg/installnew_A1.zip").size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(m_server.requestsTo("/pkg/installnew_B1.zip").size(), 0);

        d->findChild<QPushButton *>("pushButton_exit")->click();
        const auto asks = topLevels<ChoiceDialog>();
        QCOMPARE(asks.size(), 1);
        QCOMPARE(asks.first()->findChild<QLabel *>("label_message")->text(), QStringLiteral("正在下载科目，您确定退出吗？"));
        asks.first()->findChild<QPushButton *>("pushButton_cancel")->click(); // cancel: the download goes on
        QVERIFY(d->isVisible());
        d->findChild<QPushButton *>("pushButton_exit")->click();
        topLevels<ChoiceDialog>().first()->findChild<QPushButton *>("pushButton_save")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_dialog.isNull());
        // Nothing was installed; the next load empties the package folder. A fixed wait on
        // purpose: the cancelled download may install nothing in this time.
        QTest::qWait(1700);
        QVERIFY(!QFile::exists(m_program->path("data/installnew_A1")));
        QCOMPARE(m_program->config("Data/DBPath"), QStringLiteral("data/installnew_A3"));
    }

    // "学习" switches, "当前科目" does nothing, "删除" asks and removes the folder.
    void learnAndDelete()
    {
        SelectSubjectsDialog *d = openCatalogue();
        QSignalSpy chosen(d, &SelectSubjectsDialog::sendCurrentDBPath);
        actionButton(d->treeRows().at(2))->click();
        QCOMPARE(chosen.size(), 0);
        actionButton(d->treeRows().at(1))->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("data/installnew_A2"));

        d->findChild<SearchLineEdit *>("lineEdit_subject")->setText("外科");
        d->on_pushButton_searchsubject_clicked();
        SelectSubjectCell *row = d->treeRows().at(1);
        deleteButton(row)->click();
        ChoiceDialog *ask = row->deleteConfirmation();
        QVERIFY(ask && ask->isVisible());
        QCOMPARE(ask->findChild<QLabel *>("label_message")->text(), QStringLiteral("您确定要删除该科目吗？"));
        ask->findChild<QPushButton *>("pushButton_save")->click();
        QVERIFY(!QFile::exists(m_program->path("data/installnew_A2")));
        QVERIFY(QFile::exists(m_program->path("data/installnew_A3/DarezedAD.db")));
        for (SelectSubjectCell *r : {row, d->searchRows().first()}) {
            QCOMPARE(actionButton(r)->text(), QStringLiteral("下载"));
            QVERIFY(!deleteButton(r)->isVisibleTo(r));
            QCOMPARE(r->localStatus(), 0);
        }
        QCOMPARE(label(d->searchRows().first()), QStringLiteral("医师->全国->中医外科"));
        QCOMPARE(d->lastMessage(), QString());
    }

    // Only "data/<name>" of a subject not in use is ever removed.
    void deleteGuards_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stays");
        QTest::newRow("installed subject") << "data/installnew_A2" << 0 << false;
        QTest::newRow("missing folder") << "data/nothing" << 0 << false;
        QTest::newRow("current subject") << "data/installnew_A3" << -1 << true;
        QTest::newRow("current, other spelling") << "data/./installnew_A3" << -1 << true;
        QTest::newRow("the data folder") << "data" << -1 << true;
        QTest::newRow("data with slash") << "data/" << -1 << true;
        QTest::newRow("empty") << "" << -1 << true;
        QTest::newRow("parent") << "data/.." << -1 << true;
        QTest::newRow("escaping") << "data/../data" << -1 << true;
        QTest::newRow("nested") << "data/installnew_A2/images" << -1 << true;
        // An installed subject named by its absolute path (the program folder's, put in below).
        QTest::newRow("absolute") << "<program>/data/installnew_A2" << -1 << true;
    }
    void deleteGuards()
    {
        QFETCH(QString, folder);
        QFETCH(int, result);
        QFETCH(bool, stays);
        folder.replace(QStringLiteral("<program>"), QFileInfo(m_program->path()).absoluteFilePath());
        QVERIFY(writeFile(m_program->path("data/installnew_A2/images/q.png"), "x"));
        QCOMPARE(SubjectPackage::removeSubjectFolder(folder, "data/installnew_A3"), result);
        QCOMPARE(QFile::exists(m_program->path("data/installnew_A3/DarezedAD.db")), true);
        if (stays && !folder.isEmpty())
            QVERIFY(QFileInfo::exists(folder.startsWith('/') ? folder : m_program->path(folder)));
        if (folder == "data/installnew_A2")
            QVERIFY(!QFile::exists(m_program->path(folder)));
    }

    void packageNames_data()
    {
        QTest::addColumn<QString>("downlink");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("catalogue link") << "http://h/p/install_A1.zip" << "http://h/p/installnew_A1.zip" << "installnew_A1";
        QTest::newRow("no slash, no dot") << "abc" << "abc" << "abc";
        QTest::newRow("two dots") << "http://h/x.tar.zip" << "http://h/x.tar.zip" << "x";
        QTest::newRow("query") << "http://h/p/install_B.zip?v=2" << "http://h/p/installnew_B.zip?v=2" << "installnew_B";
        QTest::newRow("percent-encoded") << "http://h/%E5%86%85%E7%A7%91.zip" << "http://h/%E5%86%85%E7%A7%91.zip" << "内科";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("folder address") << "http://h/p/" << "http://h/p/" << "";
        QTest::newRow("hidden name") << "http://h/.zip" << "http://h/.zip" << "";
        QTest::newRow("encoded slash") << "http://h/a%2F..%2Fb.zip" << "http://h/a%2F..%2Fb.zip" << "b";
        QTest::newRow("encoded backslash") << "http://h/..%5Cevil.zip" << "http://h/..%5Cevil.zip" << "";
    }
    void packageNames()
    {
        QFETCH(QString, downlink);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(SubjectPackage::packageUrl(downlink), url);
        QCOMPARE(SubjectPackage::packageName(url), name);
        QCOMPARE(SubjectPackage::localFolder(name), name.isEmpty() ? QString() : "data/" + name);
    }

    // A row without a usable package name is refused with a message.
    void rowWithoutName()
    {
        SelectSubjectsDialog *d = openCatalogue();
        actionButton(d->treeRows().at(3))->click();
        QCOMPARE(d->lastMessage(), QStringLiteral("该科目的下载地址无效，请稍后再试。"));
        QVERIFY(!d->isDownloading());
        QCOMPARE(actionButton(d->treeRows().at(3))->text(), QStringLiteral("下载"));
        QCOMPARE(m_server.requests().size(), 1);
    }

    // Mode 1: the small window, the title following the percentage, the package in "data".
    void directDownload()
    {
        m_program.reset(); // back to the first folder before the next one is made current
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", m_server.baseUrl()}}));
        QVERIFY(writeFile(m_program->path("IniFilePath/old.zip"), "left over"));
        m_dialog = new SelectSubjectsDialog;
        QSignalSpy installed(m_dialog.data(), &SelectSubjectsDialog::sendCurrentDBPath);
        m_dialog->show();
        QStringList titles;
        auto *title = m_dialog->findChild<QLabel *>("label_title");
        m_dialog->startLoad(m_server.baseUrl() + "/pkg/install_A1.zip", SelectSubjectsDialog::Load::Package);
        QCOMPARE(m_dialog->size(), QSize(740, 100));
        QVERIFY(!m_dialog->findChild<QWidget *>("widget_subjectChoice")->isVisible());
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("正在下载科目"));
        QVERIFY(!QFile::exists(m_program->path("IniFilePath/old.zip")));
        QTRY_COMPARE_WITH_TIMEOUT(installed.size(), 1, 10000);
        QCOMPARE(installed.first().first().toString(), QStringLiteral("data"));
        QCOMPARE(readFile(m_program->path("data/DarezedAD.db")), m_bank);
        QVERIFY(QFile::exists(m_program->path("data/images/q1.png")));
        QCOMPARE(m_program->config("Data/DBPath"), QStringLiteral("data"));
        QVERIFY(title->text().startsWith(QStringLiteral("正在")));
        QCOMPARE(m_server.requestsTo("/pkg/installnew_A1.zip").size(), 1);
    }

    // The whole road: no bank, the main window opens the catalogue, a package installs, the
    // main window restarts the program once.
    void restartAfterInstall()
    {
        m_program.reset(); // back to the first folder before the next one is made current
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", m_server.baseUrl()}}));
        ShellTestTools::FakeLauncher launcher;
        MainWidget w;
        w.initStartUp();
        const auto dialogs = topLevels<SelectSubjectsDialog>();
        QCOMPARE(dialogs.size(), 1);
        m_dialog = dialogs.first();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->treeRows().size(), 5, TestSupport::kWaitGuardMs);
        actionButton(m_dialog->treeRows().at(0))->click();
        QTRY_COMPARE_WITH_TIMEOUT(launcher.starts.size(), 1, 10000);
        QCOMPARE(launcher.starts.first().program, QCoreApplication::applicationFilePath());
        QCOMPARE(m_program->config("Data/DBPath"), QStringLiteral("data/installnew_A1"));
        QCOMPARE(m_program->config("Remove/Type"), QStringLiteral("0"));
        QVERIFY(SubjectPackage::isInstalled(m_program->path("data/installnew_A1")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_dialog.isNull());
        QTest::qWait(100); // on purpose: a second start would come in this time
        QCOMPARE(launcher.starts.size(), 1);
    }

    // Pictures of the catalogue and of the search tab, to be looked at.
    void screenshots()
    {
        SelectSubjectsDialog *d = openCatalogue();
        auto *tree = d->findChild<QTreeWidget *>("treeWidget");
        tree->expandAll();
        TestSupport::drainEvents(); // laid out before the picture
        QVERIFY(d->grab().save(TestSupport::shotPath("subject_catalogue.png")));
        d->findChild<SearchLineEdit *>("lineEdit_subject")->setText("内");
        d->on_pushButton_searchsubject_clicked();
        d->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
        TestSupport::drainEvents(); // laid out before the picture
        QVERIFY(d->grab().save(TestSupport::shotPath("subject_search.png")));
    }
};

QTEST_MAIN(tst_SubjectCatalogue)
#include "tst_subjectcatalogue.moc"
