// The logging categories of the layers: debug output off in the program unless asked for,
// warnings always on, and the messages of a category reach the handler under its name.

#include <QLoggingCategory>
#include <QTest>

#include "core/Logging.h"
#include "dataservices/Logging.h"
#include "shell/Logging.h"
#include "shell/StudyApplication.h"
#include "video/playback/Logging.h"

namespace {
QString g_lastCategory;
QString g_lastMessage;
void keep(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    g_lastCategory = QString::fromLatin1(context.category);
    g_lastMessage = message;
}
} // namespace

class tst_Logging : public QObject
{
    Q_OBJECT

private slots:
    void categoriesByLayer()
    {
        QCOMPARE(QString::fromLatin1(lcCore().categoryName()), QStringLiteral("sd.core"));
        QCOMPARE(QString::fromLatin1(lcSync().categoryName()), QStringLiteral("sd.sync"));
        QCOMPARE(QString::fromLatin1(lcMedia().categoryName()), QStringLiteral("sd.media"));
        QCOMPARE(QString::fromLatin1(lcShell().categoryName()), QStringLiteral("sd.shell"));
        const QtMessageHandler previous = qInstallMessageHandler(keep);
        qCWarning(lcSync) << "sync" << 1;
        qInstallMessageHandler(previous);
        QCOMPARE(g_lastCategory, QStringLiteral("sd.sync"));
        QCOMPARE(g_lastMessage, QStringLiteral("sync 1"));
    }

    // Last: the program's rules stay for the rest of the process.
    void programRules()
    {
        StudyApplication::prepareProcess();
        for (const QLoggingCategory *category : {&lcCore(), &lcSync(), &lcServices(), &lcMedia(), &lcShell()}) {
            QVERIFY2(!category->isDebugEnabled(), category->categoryName());
            QVERIFY2(category->isWarningEnabled(), category->categoryName());
        }
    }
};

QTEST_MAIN(tst_Logging)
#include "tst_logging.moc"
