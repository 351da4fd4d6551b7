// Feedback and question error reports against the loopback test server: the recorded
// requests (key, encoding, parameters), the reply table, and the dialog as a user meets it.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

#include "ServiceFixture.h"
#include "SeenColours.h"
#include "cells/QuestionCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/QuestionStore.h"
#include "core/SqliteClass.h"
#include "dataservices/FeedbackDialog.h"
#include "dataservices/LoginBaseClass.h"
#include "shell/StudyApplication.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"
#include "EventWait.h"
#include "WindowKeys.h"

using ShellTestTools::topLevels;

namespace {
struct Answer {
    bool done = false;
    int ret = -99;
    QString msg;
};

void listen(LoginBaseClass &client, Answer &answer)
{
    QObject::connect(&client, &LoginBaseClass::sendUserFinish, [&answer](FeedbackAnswer told, const QString &msg) {
        answer.done = true;
        answer.ret = told == FeedbackAnswer::Accepted ? 0 : told == FeedbackAnswer::Refused ? 1 : -1;
        answer.msg = msg;
    });
}

// The one visible message box and its text (empty when none is shown).
QString shownMessage()
{
    for (MyMessageBox *box : topLevels<MyMessageBox>()) {
        if (box->isVisible())
            return box->findChild<QLabel *>(QStringLiteral("label_message"))->text();
    }
    return QString();
}

// Closes the first message box that shows up within a second (for the waiting exec()).
void closeNextMessage(QString *text)
{
    QTimer::singleShot(50, [text] {
        for (MyMessageBox *box : topLevels<MyMessageBox>()) {
            if (box->isVisible()) {
                *text = box->findChild<QLabel *>(QStringLiteral("label_message"))->text();
                box->close();
                return;
            }
        }
        closeNextMessage(text);
    });
}
// Closes every message box as soon as it shows (a box that waits for its answer too), keeping
// the texts in the order they came, for as long as it lives. A box that comes while the test
// waits for the one before it is closed all the same.
class MessageCloser
{
public:
    MessageCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (MyMessageBox *box : topLevels<MyMessageBox>()) {
                if (box->isVisible()) {
                    texts << box->findChild<QLabel *>(QStringLiteral("label_message"))->text();
                    box->close();
                }
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};
} // namespace

// The dialogs asking before closing that are shown now.
QList<ChoiceDialog *> shownQuestions()
{
    QList<ChoiceDialog *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *q = qobject_cast<ChoiceDialog *>(w); q && q->isVisible())
            shown << q;
    }
    return shown;
}

// Closes a dialog the way a user does: Esc where the keys are, or one of its buttons.
void closeBy(QDialog *dialog, const QString &way)
{
    if (way == "Esc") {
        QWidget *keys = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(keys, Qt::Key_Escape);
    } else {
        dialog->findChild<QPushButton *>(way == "取消" ? "pushButton_cancel" : "pushButton_exit")->click();
    }
}

class tst_Feedback : public QObject
{
    Q_OBJECT

private:
    ServiceFixture::LoopbackProgram m_loopback;
    TestHttpServer &m_server = m_loopback.server;
    QScopedPointer<ShellFixtures::ProgramFolder> &m_program = m_loopback.program;

    void openBank(const ServiceFixture::BankRecipe &recipe)
    {
        const QString folder = m_program->path(QStringLiteral("data"));
        QVERIFY(ServiceFixture::makeBank(folder, recipe));
        QCOMPARE(ServiceFixture::openBank(folder).state, SqliteClass::OpenState::Opened);
    }
    // A general-feedback dialog with the text typed and submitted.
    static QPointer<FeedbackDialog> submitFeedback(const QString &text)
    {
        QPointer<FeedbackDialog> d = new FeedbackDialog;
        d->setFeedbackType(0);
        d->show();
        d->findChild<QTextEdit *>("textEdit")->setPlainText(text);
        d->findChild<QPushButton *>("pushButton_submit")->click();
        return d;
    }
    static ServiceFixture::BankRecipe subjectBank()
    {
        ServiceFixture::BankRecipe recipe;
        recipe.sysConfig = {{"sysTypeGoods", "G01"}, {"sysTypeISN", "[ZYYS]"}};
        return recipe;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_loopback.start());
        StudyApplication::installErrorReportForm();
    }
    void init()
    {
        QVERIFY(m_loopback.renew());
        m_server.route("GET", "/other/feedback.php", TestHttpServer::Reply::json(R"({"status":0,"msg":"ok"})"));
        m_server.route("GET", "/other/conError.php", TestHttpServer::Reply::json(R"({"status":0,"msg":"ok"})"));
    }
    void cleanup()
    {
        m_loopback.finish();
    }

    void key()
    {
        const QString key = LoginBaseClass::md5Hex(WebServices::signKey() + QStringLiteral("client"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch());
        QCOMPARE(LoginBaseClass::md5Hex(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

        // Both uploads carry the same key, made from the setting.
        m_program->writeConfig({{ConfigKeys::ApiHost, m_server.baseUrl()}, {ConfigKeys::SignKey, "ABCDEFGHIJ123456"}});
        openBank(subjectBank());
        LoginBaseClass client;
        Answer a;
        listen(client, a);
        QCOMPARE(client.UserFeedBack(QStringLiteral("x"), QStringLiteral("2024-01-02 03:04:05")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a.done, TestSupport::kWaitGuardMs);
        a.done = false;
        QCOMPARE(client.UserQuestionError(QStringLiteral("y"), QuestionOrigin::Other, QString(), 3, QStringLiteral("q")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a.done, TestSupport::kWaitGuardMs);
        const auto requests = m_server.requests();
        QCOMPARE(requests.size(), 2);
        const QString expected = LoginBaseClass::md5Hex(QStringLiteral("ABCDEFGHIJ123456client"));
        for (const auto &r : requests)
            QCOMPARE(r.query.queryItemValue("key", QUrl::FullyDecoded), expected);
    }

    void feedbackRequest()
    {
        openBank(subjectBank());
        LoginBaseClass client;
        Answer a;
        listen(client, a);
        const QString text = QStringLiteral("a&b=c+d#e 中文 100%");
        QCOMPARE(client.UserFeedBack(text, QStringLiteral("2024-01-02 03:04:05")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a.done, TestSupport::kWaitGuardMs);
        QCOMPARE(a.ret, 0);
        const auto requests = m_server.requestsTo("/other/feedback.php");
        QCOMPARE(requests.size(), 1);
        const auto &r = requests.first();
        QCOMPARE(r.method, QByteArray("GET"));
        const QStringList keys{"key", "source", "userId", "userTel", "con", "addTime"};
        QStringList sent;
        for (const auto &item : r.query.queryItems())
            sent << item.first;
        QCOMPARE(sent, keys);
        QCOMPARE(r.query.queryItemValue("con", QUrl::FullyDecoded), text);
        QCOMPARE(r.query.queryItemValue("source", QUrl::FullyDecoded), QStringLiteral("client"));
        QCOMPARE(r.query.queryItemValue("userTel", QUrl::FullyDecoded), QStringLiteral("13900001111"));
        QCOMPARE(r.query.queryItemValue("userId", QUrl::FullyDecoded), QString());
        QCOMPARE(r.query.queryItemValue("addTime", QUrl::FullyDecoded), QStringLiteral("2024-01-02 03:04:05"));
        // Chinese as percent-encoded UTF-8; "+" and "&" encoded, so they arrive as typed.
        QVERIFY(r.rawTarget.contains("%E4%B8%AD%E6%96%87"));
        QVERIFY(r.rawTarget.contains("a%26b%3Dc%2Bd%23e%20"));
        QCOMPARE(r.header("kestract"), QByteArray("client"));
        QCOMPARE(r.header("kestraver"), QByteArray("14.044"));
        QCOMPARE(r.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void errorReportRequest_data()
    {
        QTest::addColumn<bool>("withIsnRow");
        QTest::addColumn<QString>("title");
        QTest::newRow("title from sysTypeISN") << true << "memo:sysTypeISN";
        QTest::newRow("title from sysTypeGoods") << false << "memo:sysTypeGoods";
    }
    void errorReportRequest()
    {
        QFETCH(bool, withIsnRow);
        QFETCH(QString, title);
        ServiceFixture::BankRecipe recipe = subjectBank();
        if (!withIsnRow)
            recipe.sysConfig.remove("sysTypeISN");
        openBank(recipe);
        LoginBaseClass client;
        Answer a;
        listen(client, a);
        QCOMPARE(client.UserQuestionError(QStringLiteral("答案错了"), QuestionOrigin::PredictedPaper, QStringLiteral("1,3,6"), 42, QStringLiteral("题干<b>")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a.done, TestSupport::kWaitGuardMs);
        const auto requests = m_server.requestsTo("/other/conError.php");
        QCOMPARE(requests.size(), 1);
        const QUrlQuery &q = requests.first().query;
        QStringList sent;
        for (const auto &item : q.queryItems())
            sent << item.first;
        QCOMPARE(sent, (QStringList{"key", "source", "title", "sysTypeGoods", "sysTypeISN", "conType", "queId", "queText",
                                    "userId", "userTel", "con", "conType2"}));
        QCOMPARE(q.queryItemValue("title", QUrl::FullyDecoded), title);
        QCOMPARE(q.queryItemValue("sysTypeGoods", QUrl::FullyDecoded), QStringLiteral("G01"));
        QCOMPARE(q.queryItemValue("sysTypeISN", QUrl::FullyDecoded), withIsnRow ? QStringLiteral("[ZYYS]") : QString());
        QCOMPARE(q.queryItemValue("conType", QUrl::FullyDecoded), QStringLiteral("1"));
        QCOMPARE(q.queryItemValue("queId", QUrl::FullyDecoded), QStringLiteral("42"));
        QCOMPARE(q.queryItemValue("queText", QUrl::FullyDecoded), QStringLiteral("题干<b>"));
        QCOMPARE(q.queryItemValue("con", QUrl::FullyDecoded), QStringLiteral("答案错了"));
        QCOMPARE(q.queryItemValue("conType2", QUrl::FullyDecoded), QStringLiteral("1,3,6"));
    }

    void noUserRecord()
    {
        ServiceFixture::BankRecipe recipe = subjectBank();
        recipe.withUser = false;
        openBank(recipe);
        LoginBaseClass client;
        Answer a;
        listen(client, a);
        QCOMPARE(client.UserFeedBack(QStringLiteral("x"), QStringLiteral("t")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a.done, TestSupport::kWaitGuardMs);
        QCOMPARE(m_server.requests().first().query.queryItemValue("userTel", QUrl::FullyDecoded), QString());
    }

    void closedBank()
    {
        // Without a bank the error report cannot read the subject: nothing is sent, and the
        // answer tells it in the program's words.
        SqliteClass::getSqliteClass()->closeDatabase();
        LoginBaseClass client;
        Answer a;
        listen(client, a);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error report not sent")));
        QCOMPARE(client.UserQuestionError(QStringLiteral("x"), QuestionOrigin::Other, QString(), 1, QString()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a.done, TestSupport::kWaitGuardMs);
        QCOMPARE(a.ret, -1);
        QCOMPARE(a.msg, QStringLiteral("提交失败：没有打开的题库，无法说明题目出自哪个科目。"));
        QTest::qWait(50); // on purpose: a request that should not go would reach the server in this time
        QVERIFY(m_server.requests().isEmpty());
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("ret");
        QTest::addColumn<QString>("msg");
        // Each kind in the words every client uses for it.
        const QString bad = QStringLiteral("提交失败：服务器返回的内容无法读取，请联系客服。");
        const QString webPage = QStringLiteral("提交失败：服务器返回的是网页而不是所需的文件，网络可能需要先登录。");
        const QString empty = QStringLiteral("提交失败：服务器返回的内容是空的，请稍后重试。");
        const QString serverFault = QStringLiteral("提交失败：服务器出现故障，请稍后重试。");
        // The server took the request and closed the connection: it may have stored it.
        const QString network = QStringLiteral("提交失败：与服务器的连接在回答之前断开了，发出的数据可能已经送达服务器，请稍后重试。");
        QTest::newRow("refused with message") << QByteArray(R"({"status":1,"msg":"m"})") << 200 << "" << 1 << "m";
        QTest::newRow("accepted, status as text") << QByteArray(R"({"status":"0"})") << 200 << "" << 0 << "";
        QTest::newRow("refused, status as text") << QByteArray(R"({"status":"1","msg":"请勿重复提交"})") << 200 << "" << 1 << "请勿重复提交";
        QTest::newRow("html") << QByteArray("<html><body>ok</body></html>") << 200 << "" << -1 << webPage;
        QTest::newRow("text") << QByteArray("success") << 200 << "" << -1 << bad;
        QTest::newRow("empty") << QByteArray() << 200 << "" << -1 << empty;
        QTest::newRow("script") << QByteArray("alert(1)") << 200 << "" << -1 << bad;
        QTest::newRow("object without status") << QByteArray(R"({"msg":"x"})") << 200 << "" << -1 << bad;
        QTest::newRow("array") << QByteArray(R"([{"status":0}])") << 200 << "" << -1 << bad;
        QTest::newRow("NUL ends the body") << QByteArray(R"({"status":1,"msg":"n"})" "\0garbage", 31) << 200 << "" << 1 << "n";
        QTest::newRow("server error") << QByteArray(R"({"status":0})") << 500 << "" << -1 << serverFault;
        QTest::newRow("connection dropped") << QByteArray() << 200 << "drop" << -1 << network;
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, kind);
        QFETCH(int, ret);
        QFETCH(QString, msg);
        TestHttpServer::Reply reply = TestHttpServer::Reply::text(body, status);
        reply.dropWithoutReply = kind == "drop";
        m_server.route("GET", "/other/feedback.php", reply);
        openBank(subjectBank());
        LoginBaseClass client;
        Answer a;
        int answers = 0;
        listen(client, a);
        connect(&client, &LoginBaseClass::sendUserFinish, [&answers] { ++answers; });
        QCOMPARE(client.UserFeedBack(QStringLiteral("x"), QStringLiteral("t")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(a.done, TestSupport::kWaitGuardMs);
        QTest::qWait(30); // on purpose: a second answer would be told in this time
        QCOMPARE(answers, 1);
        QCOMPARE(a.ret, ret);
        QCOMPARE(a.msg, msg);
        // Sent once, whatever came back: Qt does not send it again on a new connection.
        QCOMPARE(m_server.requestsTo("/other/feedback.php").size(), 1);
    }

    void secondUploadDropsFirst()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::json(R"({"status":1,"msg":"first"})");
        slow.delayMs = 300;
        m_server.route("GET", "/other/feedback.php", slow);
        m_server.route("GET", "/other/conError.php", TestHttpServer::Reply::json(R"({"status":1,"msg":"second"})"));
        openBank(subjectBank());
        LoginBaseClass client;
        QStringList answers;
        connect(&client, &LoginBaseClass::sendUserFinish, [&answers](FeedbackAnswer, const QString &msg) { answers << msg; });
        QCOMPARE(client.UserFeedBack(QStringLiteral("1"), QStringLiteral("t")), 0);
        QCOMPARE(client.UserQuestionError(QStringLiteral("2"), QuestionOrigin::Other, QString(), 1, QString()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{"second"}, TestSupport::kWaitGuardMs);
        // A fixed wait on purpose, past the first reply's delay: it may not be told.
        QTest::qWait(500);
        QCOMPARE(answers, QStringList{"second"});
    }

    // --- the dialog ---------------------------------------------------------------------------

    void dialogTypes()
    {
        openBank(subjectBank());
        FeedbackDialog general;
        general.setFeedbackType(0);
        Theme::current().useColor(QStringLiteral("91,155,213,255"));
        QVERIFY(general.findChild<QWidget *>("widget_changeerrorquestion")->isHidden());
        QVERIFY(general.findChild<QTextEdit *>("textEdit")->placeholderText().startsWith(QStringLiteral("我们非常感谢您的支持")));
        QCOMPARE(general.windowTitle(), QStringLiteral("意见反馈"));
        // Its button filled with the skin's colour, lighter under the pointer.
        auto *submit = general.findChild<QPushButton *>("pushButton_submit");
        QVERIFY(SeenColours::mostly(SeenColours::grab(submit), QColor(91, 155, 213)));
        QVERIFY(SeenColours::mostly(SeenColours::hovered(submit), QColor(111, 175, 213)));

        FeedbackDialog report;
        report.setFeedbackType(1);
        QVERIFY(!report.findChild<QWidget *>("widget_changeerrorquestion")->isHidden());
        QCOMPARE(report.windowTitle(), QStringLiteral("题目纠错"));
        QVERIFY(report.findChild<QLabel *>("label_title")->text().contains(QStringLiteral("题目纠错")));
        QVERIFY(report.testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(report.isModal());
    }

    void storedPhone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a number") << "13900001111" << "13900001111";
        QTest::newRow("the placeholder number") << "13111111111" << "";
    }
    void storedPhone()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        ServiceFixture::BankRecipe recipe = subjectBank();
        recipe.phone = stored;
        openBank(recipe);
        FeedbackDialog d;
        auto *phone = d.findChild<QLineEdit *>("lineEdit_userphonenumber");
        // The stored number is read in the background and fills the field when it comes.
        QTRY_VERIFY_WITH_TIMEOUT(d.phoneRead(), TestSupport::kWaitGuardMs);
        QCOMPARE(phone->text(), shown);
        QCOMPARE(phone->placeholderText(), QStringLiteral("请输入您的手机号"));
        // Only digits can be typed.
        phone->clear();
        d.show();
        QTest::keyClicks(phone, "12ab3");
        QCOMPARE(phone->text(), QStringLiteral("123"));
    }

    // Keys typed into the phone box as the dialog opens (the keys are in it): digits are kept,
    // a key the box refuses is told beside it until the next key it takes.
    void refusedKeysAreTold_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("told");
        QTest::newRow("digits") << "139" << "139" << false;
        QTest::newRow("a letter") << "13a" << "13" << true;
        QTest::newRow("letters among digits") << "1x3b" << "13" << true;
        QTest::newRow("a space") << "13 " << "13" << true;
        QTest::newRow("a letter, then a digit") << "13a9" << "139" << false;
        QTest::newRow("a digit past the box's length") << "123456789012345678901" << "12345678901234567890" << false;
    }
    void refusedKeysAreTold()
    {
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        QFETCH(bool, told);
        openBank(subjectBank());
        FeedbackDialog d;
        QTRY_VERIFY_WITH_TIMEOUT(d.phoneRead(), TestSupport::kWaitGuardMs);
        auto *phone = d.findChild<QLineEdit *>("lineEdit_userphonenumber");
        phone->clear();
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.focusWidget(), phone);
        auto *hint = d.findChild<QLabel *>("label_phoneHint");
        QVERIFY(hint);
        for (const QChar key : keys)
            WindowKeys::click(&d, key.toLatin1());
        QCOMPARE(phone->text(), kept);
        QCOMPARE(hint->isVisible(), told);
        QCOMPARE(hint->text(), QStringLiteral("手机号只能输入数字"));
        // Beside the box, not over it.
        QVERIFY(!hint->geometry().intersects(phone->geometry()));
    }

    void refusedSubmissions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::newRow("feedback without text") << 0 << "" << false << "139" << "提交的信息不能为空";
        QTest::newRow("report without text or reason") << 1 << "" << false << "139" << "提交的信息不能为空";
        QTest::newRow("without phone") << 0 << "意见" << false << "" << "联系方式不能为空";
    }
    void refusedSubmissions()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, tick);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        openBank(subjectBank());
        auto *d = new FeedbackDialog;
        QTRY_VERIFY_WITH_TIMEOUT(d->phoneRead(), TestSupport::kWaitGuardMs); // the field as the user meets it
        d->setFeedbackType(type);
        d->findChild<QTextEdit *>("textEdit")->setPlainText(text);
        d->findChild<QCheckBox *>("checkBox_answerMismatch")->setChecked(tick);
        d->findChild<QLineEdit *>("lineEdit_userphonenumber")->setText(phone);
        d->show();
        QString told;
        closeNextMessage(&told);
        d->findChild<QPushButton *>("pushButton_submit")->click();
        QCOMPARE(told, message);
        QVERIFY(d->isVisible());
        QTest::qWait(50); // on purpose: a request that should not go would reach the server in this time
        QVERIFY(m_server.requests().isEmpty());
        delete d; // what was typed would be asked about on closing
    }

    void errorReportFromDialog()
    {
        // Reasons only, ticked out of order: sent in check-box order, with an empty text.
        m_server.route("GET", "/other/conError.php", TestHttpServer::Reply::json(R"({"status":1,"msg":"已收到过此纠错"})"));
        openBank(subjectBank());
        QPointer<FeedbackDialog> d = new FeedbackDialog;
        QTRY_VERIFY_WITH_TIMEOUT(d->phoneRead(), TestSupport::kWaitGuardMs);
        Theme::current().useColor(QStringLiteral("91,155,213,255"));
        d->setFeedbackType(1);
        d->setQuestion(QuestionOrigin::PredictedPaper, 7, QStringLiteral("第7题"));
        d->show();
        d->findChild<QCheckBox *>("checkBox_outsideSyllabus")->setChecked(true);
        d->findChild<QCheckBox *>("checkBox_missingPicture")->setChecked(true);
        d->findChild<QCheckBox *>("checkBox_typo")->setChecked(true);
        d->findChild<QLineEdit *>("lineEdit_userphonenumber")->setText(QStringLiteral("13700002222"));
        d->findChild<QPushButton *>("pushButton_submit")->click();
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(), QStringLiteral("已收到过此纠错"), TestSupport::kWaitGuardMs);
        // Refused: the dialog stays with everything typed; the phone is stored all the same.
        QVERIFY(d && d->isVisible());
        QVERIFY(d->findChild<QCheckBox *>("checkBox_outsideSyllabus")->isChecked());
        QCOMPARE(ServiceFixture::scalar("select userTel from sysRegInfo"), QStringLiteral("13700002222"));
        const QUrlQuery q = m_server.requestsTo("/other/conError.php").first().query;
        QCOMPARE(q.queryItemValue("conType2", QUrl::FullyDecoded), QStringLiteral("1,3,6"));
        QCOMPARE(q.queryItemValue("con", QUrl::FullyDecoded), QString());
        QCOMPARE(q.queryItemValue("conType", QUrl::FullyDecoded), QStringLiteral("1"));
        QCOMPARE(q.queryItemValue("queId", QUrl::FullyDecoded), QStringLiteral("7"));
        QCOMPARE(q.queryItemValue("userTel", QUrl::FullyDecoded), QStringLiteral("13700002222"));
        d->grab().save(TestSupport::shotPath("feedback-report.png"));
        delete d.data(); // the ticked reasons would be asked about on closing
    }

    void feedbackAccepted()
    {
        openBank(subjectBank());
        QPointer<FeedbackDialog> d = new FeedbackDialog;
        d->setFeedbackType(0);
        Theme::current().useColor(QStringLiteral("91,155,213,255"));
        d->show();
        // Reasons are not offered for general feedback and are never sent.
        d->findChild<QCheckBox *>("checkBox_answerMismatch")->setChecked(true);
        d->findChild<QTextEdit *>("textEdit")->setPlainText(QStringLiteral("希望增加夜间模式"));
        d->grab().save(TestSupport::shotPath("feedback-general.png"));
        QString told;
        closeNextMessage(&told);
        d->findChild<QPushButton *>("pushButton_submit")->click();
        QTRY_COMPARE_WITH_TIMEOUT(told, QStringLiteral("提交成功"), TestSupport::kWaitGuardMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), TestSupport::kWaitGuardMs);
        QCOMPARE(m_server.requestsTo("/other/feedback.php").first().query.queryItemValue("con", QUrl::FullyDecoded),
                 QStringLiteral("希望增加夜间模式"));
        // Pressed before the stored number was read: sent with it once it was.
        QCOMPARE(m_server.requestsTo("/other/feedback.php").first().query.queryItemValue("userTel", QUrl::FullyDecoded),
                 QStringLiteral("13900001111"));
    }

    void phoneNotStored()
    {
        // A bank that refuses the phone's write: the user is told, in the program's words, before
        // the feedback goes; it goes with the number stored before, which stays as it was.
        openBank(subjectBank());
        QSqlQuery q(SqliteClass::getSqliteClass()->database());
        QVERIFY(q.exec(QStringLiteral("create trigger refuse before update on sysRegInfo begin "
                                      "select raise(abort, 'phone refused'); end")));
        q.finish();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SavePhone.*update sysRegInfo.*phone refused")));
        QPointer<FeedbackDialog> d = new FeedbackDialog;
        QVERIFY(TestSupport::waitUntil([&d] { return d->phoneRead(); }));
        d->setFeedbackType(0);
        d->show();
        d->findChild<QTextEdit *>("textEdit")->setPlainText(QStringLiteral("意见"));
        d->findChild<QLineEdit *>("lineEdit_userphonenumber")->setText(QStringLiteral("13700002222"));
        // Both notices are closed as they come: the answer's may come while the test still
        // looks at the first.
        MessageCloser messages;
        d->findChild<QPushButton *>("pushButton_submit")->click();
        // The phone is stored on the bank's writer; its failure is told when it comes back,
        // before the upload's answer. Nothing technical is shown to the user.
        QVERIFY(TestSupport::waitUntil([&messages, &d] { return messages.texts.size() >= 2 && d.isNull(); }));
        // The bank refused the row (a trigger): told as a bank that did not take it, with the file.
        QCOMPARE(messages.texts,
                 (QStringList{QStringLiteral("手机号没有保存：题库文件“%1”无法写入。本次提交仍使用原来的手机号。")
                                  .arg(QDir::toNativeSeparators(QFileInfo(SqliteClass::getSqliteClass()->getDataDir() + "/DarezedAD.db").absoluteFilePath())),
                              QStringLiteral("提交成功")}));
        const auto requests = m_server.requestsTo("/other/feedback.php");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().query.queryItemValue("con", QUrl::FullyDecoded), QStringLiteral("意见"));
        QCOMPARE(requests.first().query.queryItemValue("userTel", QUrl::FullyDecoded), QStringLiteral("13900001111"));
        QCOMPARE(ServiceFixture::scalar("select userTel from sysRegInfo"), QStringLiteral("13900001111"));
    }

    // As a user meets it: the error button of a question cell opens the report, which reaches
    // the service with the question, the ticked reason and where the question comes from.
    void errorButtonOfAQuestion_data()
    {
        QTest::addColumn<bool>("inExam");
        QTest::addColumn<ExamKind>("examKind");
        QTest::addColumn<QString>("conType");
        QTest::newRow("chapter practice") << false << ExamKind::ComputerExam << "0";
        QTest::newRow("predicted paper") << true << ExamKind::PredictedPaper << "1";
        QTest::newRow("circled paper") << true << ExamKind::CircledPaper << "0";
    }
    void errorButtonOfAQuestion()
    {
        QFETCH(bool, inExam);
        QFETCH(ExamKind, examKind);
        QFETCH(QString, conType);
        m_server.route("GET", "/other/conError.php", TestHttpServer::Reply::json("{\"status\":\"0\",\"msg\":\"\"}"));
        openBank(subjectBank());
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->loadQuestionTypes().ok());
        MainQuestion group;
        group.cateListId = 1;
        group.queTypeId = 1;
        group.typeInfo = db->questionType(1);
        BankResult<QVector<QuestionData>> questions = db->questions().loadGroupQuestionsOfList(1, false);
        QVERIFY2(questions, qPrintable(questions.error()));
        group.questions = std::move(*questions);
        ScrollAreaCellForm host;
        if (inExam)
            host.setExamKind(examKind);
        host.setConfigStyle(CellMode::Practice);
        host.setQuestion(group, 0, CellMode::Practice);
        host.show();
        auto *cell = qobject_cast<QuestionCellForm *>(host.cell());
        QVERIFY(cell);
        cell->on_pushButton_error_clicked();
        QPointer<FeedbackDialog> d = qobject_cast<FeedbackDialog *>(host.lastErrorDialog());
        QVERIFY(d && d->isVisible());
        d->findChild<QCheckBox *>("checkBox_typo")->setChecked(true);
        d->findChild<QTextEdit *>("textEdit")->setPlainText(QStringLiteral("选项B有错别字"));
        QString told;
        closeNextMessage(&told);
        d->findChild<QPushButton *>("pushButton_submit")->click();
        QTRY_COMPARE_WITH_TIMEOUT(told, QStringLiteral("提交成功"), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), TestSupport::kWaitGuardMs);
        const QUrlQuery q = m_server.requestsTo("/other/conError.php").first().query;
        QCOMPARE(q.queryItemValue("queId", QUrl::FullyDecoded), QStringLiteral("1"));
        QVERIFY(q.queryItemValue("queText", QUrl::FullyDecoded).contains(QStringLiteral("第1题")));
        QCOMPARE(q.queryItemValue("conType2", QUrl::FullyDecoded), QStringLiteral("3"));
        QCOMPARE(q.queryItemValue("con", QUrl::FullyDecoded), QStringLiteral("选项B有错别字"));
        QCOMPARE(q.queryItemValue("conType", QUrl::FullyDecoded), conType);
    }

    void failureKeepsDialog()
    {
        TestHttpServer::Reply html = TestHttpServer::Reply::text("<html>502 Bad Gateway</html>");
        m_server.route("GET", "/other/feedback.php", html);
        openBank(subjectBank());
        QPointer<FeedbackDialog> d = submitFeedback(QStringLiteral("意见"));
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(), QStringLiteral("提交失败：服务器返回的是网页而不是所需的文件，网络可能需要先登录。"),
                                  TestSupport::kWaitGuardMs);
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->findChild<QTextEdit *>("textEdit")->toPlainText(), QStringLiteral("意见"));
        delete d.data(); // what was typed would be asked about on closing
    }

    // Closing by Esc, 取消 or the title bar's ×: with nothing typed the dialog goes at once (the
    // stored number the dialog put in is not the user's); with something typed or ticked it
    // asks, and every answer but 确定 (取消, the question's ×, Esc) keeps it with what was typed.
    void closingAsksWhileSomethingIsTyped_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        for (const QString way : {"Esc", "取消", "×"}) {
            const QByteArray w = way.toUtf8();
            QTest::newRow(w + ", nothing typed") << way << 0 << "";
            QTest::newRow(w + ", nothing ticked in a report") << way << 1 << "";
            QTest::newRow(w + ", text typed") << way << 0 << "text";
            QTest::newRow(w + ", blanks typed") << way << 0 << "blanks";
            QTest::newRow(w + ", a number typed") << way << 0 << "phone";
            QTest::newRow(w + ", a reason ticked") << way << 1 << "reason";
        }
    }
    void closingAsksWhileSomethingIsTyped()
    {
        QFETCH(QString, way);
        QFETCH(int, type);
        QFETCH(QString, typed);
        openBank(subjectBank());
        QPointer<FeedbackDialog> d = new FeedbackDialog;
        d->setFeedbackType(type);
        d->show();
        QVERIFY(TestSupport::waitUntil([&d] { return d->phoneRead(); }));
        auto *text = d->findChild<QTextEdit *>("textEdit");
        auto *phone = d->findChild<QLineEdit *>("lineEdit_userphonenumber");
        QCOMPARE(phone->text(), QStringLiteral("13900001111")); // put in by the dialog
        if (typed == "text") {
            text->setFocus();
            QTest::keyClicks(text, "abc");
        } else if (typed == "blanks") {
            text->setFocus();
            QTest::keyClicks(text, "  ");
        } else if (typed == "phone") {
            phone->setFocus();
            QTest::keyClick(phone, Qt::Key_End);
            QTest::keyClicks(phone, "2");
        } else if (typed == "reason") {
            d->findChild<QCheckBox *>("checkBox_typo")->click();
        }
        const QString textBefore = text->toPlainText();
        const QString phoneBefore = phone->text();
        const bool asks = typed == "text" || typed == "phone" || typed == "reason";

        closeBy(d, way);
        TestSupport::drainEvents();
        if (!asks) {
            QVERIFY(shownQuestions().isEmpty());
            QVERIFY(TestSupport::waitUntil([&d] { return d.isNull(); }));
            return;
        }
        // Each answer that keeps it: the dialog stays, with what was typed, and asks again.
        for (const QString answer : {"取消", "×", "Esc"}) {
            QCOMPARE(shownQuestions().size(), 1);
            ChoiceDialog *question = shownQuestions().first();
            QCOMPARE(question->message(), FeedbackDialog::closeQuestionText());
            QCOMPARE(question->message(), QStringLiteral("您填写的内容还没有提交，关闭后将不再保留。确定要关闭吗？"));
            QVERIFY(d && d->isVisible());
            closeBy(question, answer);
            TestSupport::drainEvents();
            QVERIFY2(shownQuestions().isEmpty(), qPrintable(answer));
            QVERIFY2(d && d->isVisible(), qPrintable(answer));
            QCOMPARE(text->toPlainText(), textBefore);
            QCOMPARE(phone->text(), phoneBefore);
            QCOMPARE(d->findChild<QCheckBox *>("checkBox_typo")->isChecked(), typed == "reason");
            closeBy(d, way);
            TestSupport::drainEvents();
        }
        // 确定 drops it: the dialog goes.
        QCOMPARE(shownQuestions().size(), 1);
        shownQuestions().first()->findChild<QPushButton *>("pushButton_save")->click();
        QVERIFY(TestSupport::waitUntil([&d] { return d.isNull(); }));
        QVERIFY(shownQuestions().isEmpty());
        QVERIFY(m_server.requests().isEmpty());
    }

    void closingWhilePending()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::json(R"({"status":0})");
        slow.delayMs = 300;
        m_server.route("GET", "/other/feedback.php", slow);
        openBank(subjectBank());
        QPointer<FeedbackDialog> d = submitFeedback(QStringLiteral("意见"));
        d->findChild<QPushButton *>("pushButton_cancel")->click();
        // Not taken yet: the user is asked, and drops it.
        QCOMPARE(shownQuestions().size(), 1);
        shownQuestions().first()->findChild<QPushButton *>("pushButton_save")->click();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), TestSupport::kWaitGuardMs);
        // A fixed wait on purpose, past the reply's delay: nothing may be shown after the close.
        QTest::qWait(500);
        QCOMPARE(shownMessage(), QString());
    }
};

QTEST_MAIN(tst_Feedback)
#include "tst_feedback.moc"
