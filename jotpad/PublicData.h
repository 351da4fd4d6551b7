#pragma once
#include <QColor>
#include <QObject>
#include <QStringList>

class QAbstractItemModel;

namespace jotpad {


// Jotpad's shared state: theme colours, the classification lists, Config.ini and the start at log-on.
class PublicData : public QObject
{
    Q_OBJECT
public:
    static PublicData *instance();

    static QString colorToString(const QColor &color);
    static QColor stringToColor(const QString &text);

    // Config.ini in the current directory, shared with studydesk and read and written as GB2312.
    static QString readConfig(const QString &key);
    static void writeConfig(const QString &key, const QString &value);

    // Removes every row of the model and deletes it; nothing for null.
    static void clearModel(QAbstractItemModel *model);


    // Writes or removes the autostart entry of this program and stores "AutoRun/Jotpad".
    void setAutoRun(bool on);

    QColor themeColor;
    QColor lightColor;
    const QStringList categoryList;    // V4: 0 heading, 1 工作, 2 生活
    const QStringList levelList;       // V6: 0 heading, 1 一般, 2 中等, 3 紧急
    const QStringList completionList;  // V7: 0 heading, 1 未完成, 2 已完成

private:
    PublicData();
};

} // namespace jotpad
