// The data services library: the shell alone maps none of the data services (nor Qt's XML
// module and the zip library they link); a dialog asked for before the library is loaded opens
// once it is, the requests made meanwhile served in their order; a library that cannot be loaded
// is told with its reason and nothing is made. This test links the shell only (not the
// library), as the program does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "EventWait.h"
#include "shell/DataKit.h"
#include "shell/MainDialogs.h"
#include "shell/SkinController.h"
#include "widgets/MyMessageBox.h"

namespace {
bool mapped(const QString &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(("/" + file).toUtf8());
}

// The visible top-level widgets of that class.
int shown(const char *className)
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
            ++count;
    return count;
}

MyMessageBox *shownMessage()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<MyMessageBox *>(w); b && b->isVisible())
            return b;
    return nullptr;
}
} // namespace

class DataKitTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: nothing has asked for the data services yet.
    void shellMapsNoDataServices_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"libstudydatakit.so", "libstudydataservices.so", "libQt5Xml.so", "libquazip"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void shellMapsNoDataServices()
    {
        QFETCH(QString, file);
        QVERIFY2(!mapped(file), qPrintable(file + " is loaded before any data service was wanted"));
    }

    void missingLibraryTold()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DataKit::setFolder(dir.path());
        QWidget window;
        SkinController skin;
        MainDialogs dialogs(&window, &skin);
        dialogs.openBackup();
        QVERIFY(TestSupport::waitUntil([] { return shownMessage() != nullptr; }));
        QCOMPARE(shownMessage()->message(),
                 QStringLiteral("数据服务无法加载：找不到文件 %1")
                     .arg(QDir::toNativeSeparators(dir.filePath(DataKit::fileName()))));
        delete shownMessage();
        QCOMPARE(shown("ConfigDialog"), 0);
        QVERIFY(!DataKit::loaded());
        QVERIFY(!mapped(DataKit::fileName()));
    }

    // The library beside the program, loaded on a thread: what was asked for while it loads is
    // done once it is, in the order it was asked for; a request whose asker went meanwhile is
    // dropped.
    void requestsWhileLoadingServedInOrder()
    {
        DataKit::setFolder(qEnvironmentVariable("SD_APP_DIR"));
        QWidget window;
        SkinController skin;
        MainDialogs dialogs(&window, &skin);
        QStringList served;
        int backupsWhenLast = -1;
        DataKit::load(this, [&served](DataKit *kit, const QString &reason) {
            served << (kit ? QStringLiteral("first") : reason);
        });
        dialogs.openBackup();
        auto *gone = new QObject;
        DataKit::load(gone, [&served](DataKit *, const QString &) { served << QStringLiteral("gone"); });
        DataKit::load(this, [&served, &backupsWhenLast](DataKit *kit, const QString &reason) {
            served << (kit ? QStringLiteral("last") : reason);
            backupsWhenLast = shown("ConfigDialog");
        });
        delete gone;
        // Nothing is done in the turn of the requests.
        QVERIFY(served.isEmpty());
        QCOMPARE(shown("ConfigDialog"), 0);

        QVERIFY(TestSupport::waitUntil([&served] { return served.size() >= 2; }));
        QCOMPARE(served, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
        QCOMPARE(backupsWhenLast, 1); // the dialog asked for in between was opened before
        QCOMPARE(shown("ConfigDialog"), 1);
        QVERIFY(mapped(DataKit::fileName()));
        QVERIFY(mapped(QStringLiteral("libstudydataservices.so")));

        // Loaded, a request is served at once.
        bool atOnce = false;
        DataKit::load(this, [&atOnce](DataKit *kit, const QString &) { atOnce = kit != nullptr; });
        QVERIFY(atOnce);
    }

    void cleanupTestCase() { DataKit::setFolder(QString()); }
};

QTEST_MAIN(DataKitTest)
#include "tst_datakit.moc"
