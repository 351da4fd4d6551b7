// The one place that words failures for the user (widgets/FailureWords.h): every text it can
// produce, for every step and cause, carries no statement, no Latin word and no number beyond
// the place it names, says what failed first and why after; a damaged bank is told once, with
// the offer of 数据修复, whichever page meets it; every other failure in a box of the page's
// window with its cause.

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/FailureCause.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"

using FailureWords::Step;
using ShellTestTools::topLevels;

namespace {
// The places a failure names, as the program would: files of every kind and folders, with
// Latin letters, digits and an SQL word in them (they belong to the place, not the text).
const QStringList kPlaces = {
    QStringLiteral("/home/user7/studydesk/data/installnew_N12/DarezedAD.db"),
    QStringLiteral("/home/user7/studydesk/data/installnew_N12/BKDarezedAD.db"),
    QStringLiteral("/opt/select from/Config.ini"),
    QStringLiteral("/home/user7/studydesk/DataRecovery"),
    QStringLiteral("/home/user7/studydesk/DataRecovery/installnew_ZY1.zip"),
    QStringLiteral("/home/user7/studydesk/data/ZY/DarezedAD.db.repair"),
    QString(),
};

QList<ChoiceDialog *> shownQuestions()
{
    QList<ChoiceDialog *> shown;
    for (ChoiceDialog *d : topLevels<ChoiceDialog>()) {
        if (d->isVisible())
            shown << d;
    }
    return shown;
}

QList<MyMessageBox *> shownBoxes()
{
    QList<MyMessageBox *> shown;
    for (MyMessageBox *b : topLevels<MyMessageBox>()) {
        if (b->isVisible())
            shown << b;
    }
    return shown;
}
} // namespace

class tst_FailureWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void cleanup()
    {
        ShellFixtures::cleanUp();
        FailureWords::RepairOffer::instance().forget();
    }

    // Every text of every step and cause: what failed, "：", why, in Chinese; nothing of a
    // statement, of English or of an error number outside the place it names.
    void noStatementNoLatinNoNumber()
    {
        const QRegularExpression latinOrDigit(QStringLiteral("[A-Za-z0-9]"));
        int texts = 0;
        for (const Step step : FailureWords::allSteps()) {
            const QString head = FailureWords::text(step, FailureCause::Unknown).section(QStringLiteral("："), 0, 0);
            QVERIFY2(!head.isEmpty(), qPrintable(FailureWords::name(step)));
            for (const FailureCause cause : FailureCauses::all()) {
                for (const QString &place : kPlaces) {
                    const QString text = FailureWords::text(step, cause, place);
                    ++texts;
                    const QString row = FailureWords::name(step) + QLatin1Char('/') + FailureCauses::name(cause) + QLatin1Char('/') + place
                        + QStringLiteral(": ") + text;
                    QVERIFY2(text.startsWith(head + QStringLiteral("：")), qPrintable(row));
                    QVERIFY2(text.endsWith(QStringLiteral("。")), qPrintable(row));
                    QString rest = text;
                    rest.remove(QDir::toNativeSeparators(place));
                    QVERIFY2(!rest.contains(latinOrDigit), qPrintable(row));
                    // The reason is more than the step's own words.
                    QVERIFY2(rest.size() > head.size() + 4, qPrintable(row));
                }
            }
        }
        QVERIFY(texts > 1000);
    }

    // The causes a user can act on are told apart, each in its own words (a row that falls
    // back on another cause's words is a fault).
    void causesToldApart()
    {
        const QString bank = QStringLiteral("/d/DarezedAD.db");
        QStringList seen;
        for (const FailureCause cause : FailureCauses::all()) {
            const QString why = FailureWords::text(Step::Restore, cause, bank).section(QStringLiteral("："), 1);
            QVERIFY2(!seen.contains(why), qPrintable(FailureCauses::name(cause) + ": " + why));
            seen << why;
        }
    }

    // The cause of a failure of the bank: decided by its code, the file system telling the
    // rest, never by its words (which here would mislead).
    void bankErrorsByCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("placeIsFolder");
        QTest::newRow("read-only (the connection's)") << 8 << int(FailureCause::ReadOnlyFile) << false;
        QTest::newRow("no permission (the connection's)") << 3 << int(FailureCause::ReadOnlyFile) << false;
        QTest::newRow("no journal could be made") << 14 << int(FailureCause::Unknown) << true;
        QTest::newRow("disk full") << 13 << int(FailureCause::DiskFull) << true;
        QTest::newRow("held") << 5 << int(FailureCause::Held) << false;
        QTest::newRow("a table held") << 6 << int(FailureCause::Held) << false;
        QTest::newRow("damaged") << 11 << int(FailureCause::Damaged) << false;
        QTest::newRow("not a bank") << 26 << int(FailureCause::Damaged) << false;
        QTest::newRow("other") << 10 << int(FailureCause::Unknown) << false;
        QTest::newRow("none") << -1 << int(FailureCause::Unknown) << false;
    }
    void bankErrorsByCode()
    {
        QFETCH(int, code);
        QFETCH(int, cause);
        QFETCH(bool, placeIsFolder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString bank = dir.filePath(QStringLiteral("DarezedAD.db"));
        QFile file(bank);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bank");
        file.close();
        const BankError error{QStringLiteral("update tQue set userStatus = '0':database or disk is full, locked, readonly"), code};
        const FileFailure found = FailureCauses::ofBankError(error, bank);
        QCOMPARE(FailureCauses::name(found.cause), FailureCauses::name(FailureCause(cause)));
        QCOMPARE(found.place, placeIsFolder ? QFileInfo(dir.path()).absoluteFilePath() : QFileInfo(bank).absoluteFilePath());
    }

    // What is in the bank's place, looked at before it is read: a folder, a link to nothing, a
    // link in a circle, nothing.
    void readCauses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("cause");
        QTest::newRow("a bank") << "file" << int(FailureCause::Unknown);
        QTest::newRow("a folder in its place") << "folder" << int(FailureCause::FolderInPlace);
        QTest::newRow("a link to nothing") << "dangling" << int(FailureCause::BrokenLink);
        QTest::newRow("a link in a circle") << "loop" << int(FailureCause::LinkLoop);
        QTest::newRow("nothing") << "none" << int(FailureCause::Missing);
    }
    void readCauses()
    {
        QFETCH(QString, kind);
        QFETCH(int, cause);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString bank = dir.filePath(QStringLiteral("DarezedAD.db"));
        if (kind == "file") {
            QFile f(bank);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(bank));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(dir.filePath("gone.db"), bank));
        } else if (kind == "loop") {
            QVERIFY(QFile::link(dir.filePath("other.db"), bank));
            QVERIFY(QFile::link(bank, dir.filePath("other.db")));
        }
        QCOMPARE(FailureCauses::name(FailureCauses::ofRead(bank).cause), FailureCauses::name(FailureCause(cause)));
        if (kind == "folder" || kind == "dangling" || kind == "loop")
            QCOMPARE(FailureCauses::name(FailureCauses::ofWrite(bank).cause), FailureCauses::name(FailureCause(cause)));
    }

    // A damaged bank met by two pages: one question, with 数据修复 on its button; choosing it
    // asks for the repair. Another bank (after a restore or a repair) is told again.
    void damagedBankOfferedOnce()
    {
        QWidget first;
        QWidget second;
        first.show();
        second.show();
        const BankError damaged{QStringLiteral("select 1:database disk image is malformed"), 11};
        QSignalSpy wanted(&FailureWords::RepairOffer::instance(), &FailureWords::RepairOffer::repairWanted);
        FailureWords::tell(&first, Step::ReadRecentChapters, damaged);
        FailureWords::tell(&second, Step::ReadSections, damaged);
        QCOMPARE(FailureWords::meet(&second, Step::ClearRecords, damaged).section(QStringLiteral("："), 1),
                 QStringLiteral("题库文件已损坏，请使用“数据修复”修复题库。本节的记录没有改变。"));
        QVERIFY(FailureWords::forBox(&second, Step::SaveExamDate, damaged).isEmpty());
        QList<ChoiceDialog *> questions = shownQuestions();
        QCOMPARE(questions.size(), 1);
        QVERIFY(shownBoxes().isEmpty());
        QVERIFY2(questions.first()->message().startsWith(QStringLiteral("最近的学习记录未能读出：题库文件已损坏")),
                 qPrintable(questions.first()->message()));
        auto *repair = questions.first()->findChild<QPushButton *>(QStringLiteral("pushButton_save"));
        QCOMPARE(repair->text(), QStringLiteral("数据修复"));
        QTest::mouseClick(repair, Qt::LeftButton);
        QCOMPARE(wanted.size(), 1);
        QVERIFY(TestSupport::waitUntil([] { return shownQuestions().isEmpty(); }));

        FailureWords::RepairOffer::instance().forget();
        FailureWords::tell(&first, Step::ReadRecords, damaged);
        QCOMPARE(shownQuestions().size(), 1);
    }

    // Any other failure a page meets is told in a box of its window, with its cause.
    void otherFailuresToldWithTheirCause()
    {
        QWidget page;
        page.show();
        FailureWords::tell(&page, Step::DeleteLearningRecord, BankError{QStringLiteral("delete from ConfigTable:database is locked"), 5});
        const QList<MyMessageBox *> boxes = shownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->message(), QStringLiteral("学习记录没有删除：题库正被其他程序使用，请关闭该程序后再试。"));
        QVERIFY(shownQuestions().isEmpty());
    }
};

QTEST_MAIN(tst_FailureWords)
#include "tst_failurewords.moc"
