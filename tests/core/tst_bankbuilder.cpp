// The question-bank builder: description format, synthetic banks, the demo subject.

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "BankBuilder.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

namespace {
// Runs sql on the shared database and returns the first column of the first row as an int, so it
// reads single values as well as counts; -1 means the statement failed or gave no row, which keeps
// a failure apart from a real 0.
int count(const QString &sql)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    BankResult<BankStatement> q = db->run(sql);
    if (!q || !q->next())
        return -1;
    return q->value(0).toInt();
}
} // namespace

// Each test builds its bank in a subfolder of its own under one temporary directory, so banks from
// earlier tests never mix with later ones.
class tst_BankBuilder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the build folders "1", "2", …; descriptionErrors reads it after build() to find the
    // folder of the build that just failed.
    int m_n = 0;

    // The && chain stops at the first step that fails, so errorString() reports that step; the
    // error is copied out even on success, and the folder comes back empty whenever any step
    // failed.
    QString build(const QString &description, QString *error)
    {
        const QString folder = m_dir.filePath(QString::number(++m_n));
        // A new builder per call, so no state from an earlier description carries over.
        BankBuilder b(folder, StudyConstants::DefaultBankKey);
        const bool ok = b.create() && b.addDescription(description) && b.finish();
        *error = b.errorString();
        return ok ? folder : QString();
    }

private slots:
    void description()
    {
        const QString text = QStringLiteral(
            "# a small bank\n"
            "TYPE: 1 | A1型题 | 单选 | 5\n"
            "TYPE: 7 | B1型题 | 配伍 | 2\n"
            "CONFIG: sysTypeISN | [T] | 测试科目\n"
            "IMAGE: a.png | 40 | 30 | 图\n"
            "CHAPTER1: 中医基础理论\n"
            "CHAPTER2: 阴阳学说\n"
            "CHAPTER3: 阴阳的概念\n"
            "GROUP: 1\n"
            "Q: 阴阳的基本概念是什么？[a.png]\n"
            "ID: first\n"
            "OPT: A | 对立统一\n"
            "OPT: B | 体温>38.5℃ 50% it's | 含竖线\n"
            "ANS: A\n"
            "EXP: 解析\\n第二行\n"
            "GROUP: 7 | 共用选项\n"
            "OPT: A | 肝\n"
            "OPT: B | 心\n"
            "Q: 主疏泄的是\n"
            "ANS: A\n"
            "Q: 主血脉的是\n"
            "ANS: B\n"
            "ID: b1\n"
            "KNODE: 1 | 0 | 阴阳 | 内容 | 描述\n"
            "KTAG: 1 | 1 | 阴阳标签\n"
            "KTAGQUE: 1 | first\n"
            "KTAGQUE: 1 | b1\n"
            "PAPERSET: yt\n"
            "PAPER: 预测卷一 | 1 | 4\n"
            "GROUP: 1\n"
            "Q: 预测题\n"
            "OPT: A | 甲\n"
            "ANS: A\n"
            "VCATE: 1 | 基础课\n"
            "VLESSON: 第一讲 | 王老师 | 45:20 | https://video.example.com/1.mp4\n");
        QString error;
        const QString folder = build(text, &error);
        QVERIFY2(!folder.isEmpty(), qPrintable(error));
        // The IMAGE directive creates a file of the given width and height, 40 by 30 here, under
        // images.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/images/a.png")));
        QCOMPARE(QImage(folder + QStringLiteral("/images/a.png")).size(), QSize(40, 30));
        // Once finish() succeeds, no file with the .building suffix remains in the folder.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/DarezedAD.db.building")));

        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QCOMPARE(count(QStringLiteral("select count(*) from tCate")), 3);
        // CHAPTER levels nest: chapter 3 (阴阳的概念) has chapter 2 (阴阳学说) as its parent.
        QCOMPARE(count(QStringLiteral("select faId from tCate where cateId = 3")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from tQue")), 3);
        // Worked count: the A1 question's two options, plus the B1 group's two shared options
        // written once for each of its two questions.
        QCOMPARE(count(QStringLiteral("select count(*) from tQueOpt")), 2 + 2 + 2); // B1 options given to each
        // The B1 group becomes one row of type 7 under the deepest chapter.
        QCOMPARE(count(QStringLiteral("select count(*) from tCateList where queTypeId = 7 and cateId = 3")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from tQue where userStatus = '0' and userFav = '0' and IsDel = '0'")), 3);
        // Tags name a question for single types and a group for group types.
        QCOMPARE(count(QStringLiteral("select queId from kTagsQue where queTypeId = 1")), 1);
        QCOMPARE(count(QStringLiteral("select queId from kTagsQue where queTypeId = 7")), 2);
        // The paper's row keeps the two numbers from its PAPER line.
        QCOMPARE(count(QStringLiteral("select count(*) from ytCate where H_type = 1 and proType = 4")), 1);
        // The paper's one question goes to ytQue, not to tQue, so tQue still counts 3.
        QCOMPARE(count(QStringLiteral("select count(*) from ytQue")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from vCateList where cateId = 1")), 1);
        {
            BankResult<BankStatement> q = db->run(QStringLiteral("select optText from tQueOpt where optId = 2"));
            QVERIFY(q);
            QVERIFY(q->next());
            // The option text keeps its own " | ", the '%' and the apostrophe exactly as written
            // after its letter field.
            QCOMPARE(q->value(0).toString(), QStringLiteral("体温>38.5℃ 50% it's | 含竖线"));
        }
        {
            BankResult<BankStatement> q = db->run(QStringLiteral("select prompt from tQue where queId = 1"));
            QVERIFY(q);
            QVERIFY(q->next());
            // The "\\n" in EXP is stored as backslash and n, not as a line break, and the
            // explanation lands in the prompt column.
            QCOMPARE(q->value(0).toString(), QStringLiteral("解析\\n第二行"));
        }
        // Positions the loaders read by.
        {
            BankResult<BankStatement> q = db->run(QStringLiteral("select * from vCateList"));
            QVERIFY(q);
            QVERIFY(q->next());
            // Column 2 holds the lesson title and column 6 its URL, in the order the loaders read
            // them.
            QCOMPARE(q->value(2).toString(), QStringLiteral("第一讲"));
            QCOMPARE(q->value(6).toString(), QStringLiteral("https://video.example.com/1.mp4"));
        }
        {
            BankResult<BankStatement> q = db->run(QStringLiteral("select * from tQueType where queTypeId = 1"));
            QVERIFY(q);
            QVERIFY(q->next());
            // Column 5 of a question type holds the last field of its TYPE line, 5 for type 1.
            QCOMPARE(q->value(5).toInt(), 5);
        }
        // The database object is shared, so each test closes it before the next one opens another
        // bank.
        db->closeDatabase();
    }

    // Each row pairs a description with the exact error it must produce, which names the 1-based
    // line where parsing stopped.
    void descriptionErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no directive") << "hello" << "line 1: no directive";
        QTest::newRow("unknown") << "FOO: x" << "line 1: unknown directive FOO";
        QTest::newRow("group outside") << "GROUP: 1" << "line 1: group outside a chapter or paper";
        QTest::newRow("two in single") << "CHAPTER1: a\nGROUP: 1\nQ: x\nQ: y" << "line 4: a group of type 1 holds one question";
        QTest::newRow("orphan chapter") << "CHAPTER2: a" << "line 1: chapter without parent";
        // A tag can only name a question label that an ID line defined.
        QTest::newRow("bad label") << "KTAGQUE: 1 | nope" << "line 1: unknown question label nope";
    }

    void descriptionErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString got;
        QVERIFY(build(text, &got).isEmpty());
        QCOMPARE(got, error);
        // A failed build leaves no bank behind.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QString::number(m_n)) + QStringLiteral("/DarezedAD.db")));
    }

    void synthetic()
    {
        // Only approximate sizes are asked for: the question, chapter and journal counts are
        // checked exactly, the options only within a range.
        BankBuilder::SyntheticSize size;
        size.questions = 500;
        size.options = 2000;
        size.chapters = 60;
        size.journalRows = 100;
        size.images = 2;
        const QString folder = m_dir.filePath(QStringLiteral("syn"));
        QString error;
        QVERIFY2(BankBuilder::buildSynthetic(size, folder, StudyConstants::DefaultBankKey, &error), qPrintable(error));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QCOMPARE(count(QStringLiteral("select count(*) from tQue")), 500);
        QCOMPARE(count(QStringLiteral("select count(*) from tCate")), 60);
        QCOMPARE(count(QStringLiteral("select count(*) from tQueLog")), 100);
        // Every one of the 11 question types shows up among the groups.
        QCOMPARE(count(QStringLiteral("select count(distinct queTypeId) from tCateList")), 11);
        const int options = count(QStringLiteral("select count(*) from tQueOpt"));
        // The option count only has to fall near the 2000 asked for; the check prints the actual
        // number when it fails.
        QVERIFY2(options > 1500 && options < 2500, qPrintable(QString::number(options)));
        // Three levels.
        QCOMPARE(count(QStringLiteral("select count(*) from tCate a, tCate b, tCate c "
                                      "where c.faId = b.cateId and b.faId = a.cateId and a.faId = 0")) > 0, true);
        // Some synthetic questions come with user state already set (status 2 or 3), not only with
        // the package's values.
        QVERIFY(count(QStringLiteral("select count(*) from tQue where userStatus in ('2','3')")) > 0);
        db->closeDatabase();
    }

    void demoSubject()
    {
        // The SD_SOURCE_DIR environment variable has to point at the source tree; when it is
        // unset, the path becomes "/tools/demo/zyys.bank" and the build fails with its error
        // printed.
        const QString description = QString::fromLocal8Bit(qgetenv("SD_SOURCE_DIR")) + QStringLiteral("/tools/demo/zyys.bank");
        const QString folder = m_dir.filePath(QStringLiteral("demo"));
        QString error;
        QVERIFY2(BankBuilder::buildFromDescription(description, folder, StudyConstants::DefaultBankKey, &error),
                 qPrintable(error));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(count(QStringLiteral("select count(*) from tQue")) >= 150);
        // Each of these eleven types must have at least one group and exactly one type row.
        for (int type : {1, 2, 3, 4, 6, 7, 10, 11, 12, 14, 16}) {
            QVERIFY2(count(QStringLiteral("select count(*) from tCateList where queTypeId = %1").arg(type)) > 0,
                     qPrintable(QString::number(type)));
            QCOMPARE(count(QStringLiteral("select count(*) from tQueType where queTypeId = %1").arg(type)), 1);
        }
        QCOMPARE(count(QStringLiteral("select count(*) from tCate a, tCate b, tCate c "
                                      "where c.faId = b.cateId and b.faId = a.cateId and a.faId = 0")) > 0, true);
        // Each of these tables must hold at least one row in the demo subject.
        for (const QString &table : {QStringLiteral("examOutline"), QStringLiteral("ytQue"), QStringLiteral("mjQue"),
                                     QStringLiteral("kTree"), QStringLiteral("kTags"), QStringLiteral("kTagsQue"),
                                     QStringLiteral("vCate"), QStringLiteral("vCateList"), QStringLiteral("sysRegInfo")})
            QVERIFY2(count(QStringLiteral("select count(*) from %1").arg(table)) > 0, qPrintable(table));
        for (const QString &key : {QStringLiteral("sysTypeISN"), QStringLiteral("sysTypeGoods"), QStringLiteral("sysKeMu"),
                                   QStringLiteral("sysGoodsHave1"), QStringLiteral("sysDataSynchronization")})
            QCOMPARE(count(QStringLiteral("select count(*) from sysConfig where key = '%1'").arg(key)), 1);
        // The demo's images are written out as at least three files.
        QVERIFY(QDir(folder + QStringLiteral("/images")).entryList(QDir::Files).size() >= 3);
        db->closeDatabase();
    }
};

QTEST_MAIN(tst_BankBuilder)
#include "tst_bankbuilder.moc"
