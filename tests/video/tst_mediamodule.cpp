// The media engine module as the program loads it: this test links neither the engine nor
// FFmpeg or SDL, so they are in the process only once the module is loaded; the engine and the
// remuxer made by the module play and scramble through their interfaces, with their signals;
// a module that is missing or not a library gives no object and says why.

#include <QSignalSpy>
#include <QTest>

#include "MediaFixtures.h"
#include "SignalLog.h"
#include "video/MediaModule.h"
#include "video/playback/LessonRemuxer.h"
#include "video/playback/LessonScramble.h"
#include "video/playback/MediaPlayback.h"

#include <cmath>

namespace {
bool mapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
} // namespace

class TestMediaModule : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_clip;

    // Plays the file to its end with an engine from the module; the duration reported.
    void playToTheEnd(MediaPlayback &engine, const QString &file, bool descramble, int expectedSeconds)
    {
        QSignalSpy durations(&engine, &MediaPlayback::durationChanged);
        QSignalSpy positions(&engine, &MediaPlayback::positionChanged);
        QSignalSpy ends(&engine, &MediaPlayback::endReached);
        QSignalSpy errors(&engine, &MediaPlayback::errorOccurred);
        QSignalSpy stops(&engine, &MediaPlayback::stopped);
        QVERIFY(engine.play(file, descramble, LessonScramble::DefaultByte));
        QVERIFY(engine.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() == 1 || !errors.isEmpty(), 20000);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
        QCOMPARE(durations.size(), 1);
        QCOMPARE(durations.first().at(0).toInt(), expectedSeconds);
        QCOMPARE(engine.durationSeconds(), expectedSeconds);
        QVERIFY(!positions.isEmpty());
        QVERIFY(positions.last().at(0).toInt() >= 900);
        QVERIFY(positions.last().at(2).toString().endsWith(MediaPlayback::formatPlayTime(expectedSeconds)));
        engine.togglePause();
        QVERIFY(engine.isPaused());
        engine.stop();
        QVERIFY(!engine.isPlaying());
        QCOMPARE(stops.size(), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath("clip.mp4");
        MediaFixtures::ClipOptions options;
        options.seconds = 2;
        QVERIFY(MediaFixtures::makeClip(m_clip, options));
    }

    void cleanup() { MediaModule::setFolder(qEnvironmentVariable("SD_APP_DIR")); }

    // Nothing of the engine is loaded before the first engine is asked for; then the codecs and
    // the sound library come with the module, and its engine plays with every signal arriving.
    void loadedWithTheFirstEngine()
    {
        QVERIFY(!mapped("/libavcodec.so"));
        QVERIFY(!mapped("/libavformat.so"));
        QVERIFY(!mapped("/libSDL-1.2.so"));
        QVERIFY(!mapped("/" + MediaModule::fileName().toUtf8()));

        MediaModule::setFolder(qEnvironmentVariable("SD_APP_DIR"));
        QString reason = QStringLiteral("unset");
        QObject owner;
        MediaPlayback *engine = MediaModule::createPlayback(&owner, &reason);
        QVERIFY2(engine, qPrintable(reason));
        QVERIFY(reason.isEmpty());
        QCOMPARE(engine->parent(), &owner);
        QVERIFY(mapped("/" + MediaModule::fileName().toUtf8()));
        QVERIFY(mapped("/libavcodec.so"));
        QVERIFY(mapped("/libSDL-1.2.so"));
        playToTheEnd(*engine, m_clip, false, 2);

        // Signals connect by name as well.
        QSignalSpy byName(engine, SIGNAL(durationChanged(int, QString)));
        QVERIFY(byName.isValid());
        QVERIFY(engine->play(m_clip, false, LessonScramble::DefaultByte));
        QTRY_VERIFY_WITH_TIMEOUT(byName.size() == 1, 20000);
        engine->stop();
    }

    // The module's remuxer writes a scrambled lesson that the module's engine plays.
    void remuxerAndEngineFromTheModule()
    {
        QString reason;
        std::unique_ptr<LessonRemuxer> remuxer(MediaModule::createRemuxer(LessonScramble::DefaultByte, nullptr, &reason));
        QVERIFY2(remuxer, qPrintable(reason));
        // Emitted on this thread, as the run hands them over.
        SignalLog images(remuxer.get(), &LessonRemuxer::getImage);
        SignalLog over(remuxer.get(), &LessonRemuxer::runFinished);
        const QString lesson = m_dir.filePath("lesson.mp4");
        remuxer->setInputFileName(m_clip);
        QCOMPARE(remuxer->inputFileName(), m_clip);
        QCOMPARE(remuxer->setOutput(lesson, true), 0);
        QCOMPARE(remuxer->openInput(), 0);
        QVERIFY(remuxer->startRun());
        QTRY_VERIFY_WITH_TIMEOUT(over.size() == 1, 30000);
        QVERIFY(over.first().first().value<RemuxOutcome>().written);
        QCOMPARE(remuxer->closeFFmpeg(), 0);
        QVERIFY(!images.isEmpty());
        QVERIFY(remuxer->total() > 0);
        QVERIFY(QFileInfo(lesson).size() > 1000);

        std::unique_ptr<MediaPlayback> engine(MediaModule::createPlayback(nullptr, &reason));
        QVERIFY2(engine, qPrintable(reason));
        playToTheEnd(*engine, lesson, true, 2);
    }

    void unloadableModule_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("module missing") << QByteArray() << QStringLiteral("找不到文件");
        QTest::newRow("not a library") << QByteArray("not a shared object\n") << MediaModule::fileName();
    }

    void unloadableModule()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, reasonPart);
        QTemporaryDir folder;
        if (!fileContent.isEmpty()) {
            QFile f(folder.filePath(MediaModule::fileName()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(fileContent);
        }
        MediaModule::setFolder(folder.path());
        QCOMPARE(MediaModule::folder(), folder.path());
        QString reason;
        QVERIFY(!MediaModule::createPlayback(nullptr, &reason));
        QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
        reason.clear();
        QVERIFY(!MediaModule::createRemuxer(LessonScramble::DefaultByte, nullptr, &reason));
        QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
        QVERIFY(!MediaModule::createPlayback(nullptr, nullptr));
    }
};

QTEST_MAIN(TestMediaModule)
#include "tst_mediamodule.moc"
