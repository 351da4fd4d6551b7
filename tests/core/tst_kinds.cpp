// The named kinds keep the numbers the learning records and the answer journal have always
// used.

#include <QtTest>

#include "core/Kinds.h"

class tst_Kinds : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<int>("named");
        QTest::addColumn<int>("value");
        // Stored as the module code of a learning record.
        QTest::newRow("exam: computer-based") << int(ExamKind::TalkExam) << 0;
        QTest::newRow("exam: simulated room") << int(ExamKind::SimulatedRoom) << 1;
        QTest::newRow("exam: predicted paper") << int(ExamKind::PredictedPaper) << 2;
        QTest::newRow("exam: secret paper") << int(ExamKind::SecretPaper) << 3;
        QTest::newRow("exam: video computer-based") << int(ExamKind::VideoTalkExam) << 4;
        QTest::newRow("exam: key points") << int(ExamKind::TestSite) << 5;
        QTest::newRow("exam: circled paper") << int(ExamKind::CircledPaper) << 6;
    }
    void values()
    {
        QFETCH(int, named);
        QFETCH(int, value);
        QCOMPARE(named, value);
    }

    void journalCodes()
    {
        QCOMPARE(journalCode(JournalKind::Answer), QStringLiteral("001"));
        QCOMPARE(journalCode(JournalKind::Note), QStringLiteral("004"));
        QCOMPARE(journalCode(JournalKind::Favourite), QStringLiteral("005"));
    }
};

QTEST_APPLESS_MAIN(tst_Kinds)
#include "tst_kinds.moc"
