#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSqlQuery>

#include "DesktopDefaults.h"
#include "SqliteClass.h"

// Interim entry: opens the configured bank and shows what it holds.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    DesktopDefaults::apply();

    QString folder = QSettings(QStringLiteral("Config.ini"), QSettings::IniFormat).value(QStringLiteral("Data/DBPath")).toString();
    if (folder.isEmpty())
        folder = QStringLiteral("./data");
    SqliteClass *db = SqliteClass::getSqliteClass();
    QString text;
    if (db->openDatabase(folder, SqliteClass::bankKey(), 0) == 2) {
        QSqlQuery q(db->database());
        int questions = 0;
        if (db->runQuery(q, QStringLiteral("select count(*) from tQue")) && q.next())
            questions = q.value(0).toInt();
        text = QStringLiteral("题库已打开：%1 道题").arg(questions);
    } else {
        text = db->lastErrorText();
    }
    QLabel w(text);
    w.setAlignment(Qt::AlignCenter);
    w.setFont(QFont(QStringLiteral("微软雅黑"), 14));
    w.resize(480, 320);
    w.show();
    return app.exec();
}
