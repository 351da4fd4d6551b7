#include "BankHomeFixture.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QWidget>

#include "DataFixture.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "platform/DesktopDefaults.h"
#include "widgets/StudyResources.h"

namespace BankHomeFixture {

namespace {
QtMessageHandler g_previous = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QCssParser::parseColorValue: Specified color without alpha value"))
            || message == QLatin1String("This plugin does not support propagateSizeHints()")))
        return;
    if (g_previous)
        g_previous(type, context, message);
}

QString templateFolder()
{
    static const QString folder = [] {
        const QString path = QDir::temp().filePath(QStringLiteral("sd-bankhome-template-%1").arg(QCoreApplication::applicationPid()));
        QDir(path).removeRecursively();
        QString error;
        if (!DataFixture::buildTemplate(path, &error))
            qWarning() << "template bank:" << error;
        return path;
    }();
    return folder;
}
} // namespace

void initTest()
{
    initStudyResources();
    DesktopDefaults::apply();
    QApplication::setQuitOnLastWindowClosed(false);
    registerRecordMetaTypes();
    if (!g_previous)
        g_previous = qInstallMessageHandler(quietHandler);
}

Bank::Bank(const QMap<QString, QString> &config)
    : m_program(new ShellFixtures::ProgramFolder)
{
    QMap<QString, QString> values = config;
    if (!values.contains(ConfigKeys::RemoveType))
        values.insert(ConfigKeys::RemoveType, QStringLiteral("2"));
    m_program->writeConfig(values);
    m_open = DataFixture::openCopy(templateFolder(), m_program->path(QStringLiteral("data"))) == 2;
}

Bank::~Bank()
{
    SqliteClass::getSqliteClass()->closeDatabase();
}

QString Bank::folder() const
{
    return m_program->path();
}

QString Bank::bankPath() const
{
    return m_program->path(QStringLiteral("data/DarezedAD.db"));
}

QString Bank::config(const QString &key) const
{
    return m_program->config(key);
}

bool Bank::writeConfig(const QMap<QString, QString> &values) const
{
    ConfigIni ini;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value().isNull())
            ini.remove(it.key());
        else
            ini.setValue(it.key(), it.value());
    }
    ini.sync();
    return ini.status() == QSettings::NoError;
}

int addPractisedChapter(int n, const QDateTime &answered, const QString &questionText)
{
    const int chapter = 1000 + n;
    const QString text = questionText.isEmpty() ? QStringLiteral("第%1题").arg(n) : questionText;
    bool ok = DataFixture::exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, 2, ?, '0')"),
                                {chapter, QStringLiteral("练习节%1").arg(n), 100 + n});
    ok = ok && DataFixture::exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) "
                                                "values (?, ?, 1, '', 1)"),
                                 {chapter, chapter});
    ok = ok && DataFixture::exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, "
                                                "userStatus, userAnswer, userTime, userNote, userFav) values (?, ?, ?, 'A', "
                                                "'', 1, '0', '2', 'B', ?, '', '0')"),
                                 {chapter, chapter, text, answered.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"))});
    return ok ? chapter : -1;
}

QString screenshot(QWidget *widget, const QString &name)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("studydesk-screenshots"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name);
    return widget->grab().save(file) ? file : QString();
}

} // namespace BankHomeFixture
