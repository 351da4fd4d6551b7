// The named kinds keep the numbers the worker, the learning records and the answer journal
// have always used.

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
        QTest::newRow("wrong list") << int(WorkerMode::WrongList) << 3;
        QTest::newRow("favourites") << int(WorkerMode::FavouriteList) << 4;
        QTest::newRow("notes") << int(WorkerMode::NotedList) << 5;
        QTest::newRow("search") << int(WorkerMode::Search) << 6;
        QTest::newRow("bank paper") << int(WorkerMode::TalkExam) << 7;
        QTest::newRow("video paper") << int(WorkerMode::VideoTalkExam) << 8;
        QTest::newRow("done list") << int(WorkerMode::DoneList) << 10;
        QTest::newRow("groups of a section") << int(WorkerMode::QuickGroups) << 12;
        QTest::newRow("chapter page") << int(WorkerMode::ChapterPage) << 13;
        QTest::newRow("continue learning") << int(WorkerMode::ContinueLearning) << 14;
        QTest::newRow("chapter tree") << int(WorkerMode::ChapterTree) << 15;
        QTest::newRow("paper") << int(WorkerMode::PaperQuestions) << 16;
        QTest::newRow("secret paper") << int(WorkerMode::SecretPaperQuestions) << 17;
        QTest::newRow("tag") << int(WorkerMode::TagQuestions) << 18;
        QTest::newRow("simulated paper") << int(WorkerMode::SimulatedExam) << 19;
        QTest::newRow("chapter choice") << int(WorkerMode::ChapterChoice) << 20;
        QTest::newRow("clear records") << int(WorkerMode::ClearRecords) << 21;
        QTest::newRow("merge") << int(WorkerMode::MergeBanks) << 22;
        QTest::newRow("chapter sections") << int(WorkerMode::ChapterSections) << 23;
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
