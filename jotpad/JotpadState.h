#pragma once
#include <QColor>
#include <QObject>
#include <QStringList>

class QAbstractItemModel;

namespace jotpad {


// Jotpad's shared state: theme colours, the classification lists, Config.ini and the start at log-on.
class JotpadState : public QObject
{
    Q_OBJECT
public:
    static JotpadState *instance();

    static QString colorToString(const QColor &color);
    static QColor stringToColor(const QString &text);

    // Config.ini in the current directory, shared with studydesk and read and written as GB2312.
    static QString readConfig(const QString &key);
    // Writes the value (a new file renamed over the old, then the folder synced so the rename
    // survives a power cut). False when it could not be written, with what the user is told in
    // failure: a full disk with the folder, or that the file could not be written.
    static bool writeConfig(const QString &key, const QString &value, QString *failure = nullptr);

    // Removes every row of the model and deletes it; nothing for null.
    static void clearModel(QAbstractItemModel *model);


    // Stores "AutoRun/Jotpad" and writes or removes the autostart entry of this program; false
    // when either fails, with what the user is told in failure. When the entry fails, the stored
    // choice is put back: the setting and the desktop agree.
    bool setAutoRun(bool on, QString *failure = nullptr);

    QColor themeColor;
    QColor lightColor;
    const QStringList categoryList;    // V4: 0 heading, 1 工作, 2 生活
    const QStringList levelList;       // V6: 0 heading, 1 一般, 2 中等, 3 紧急
    const QStringList completionList;  // V7: 0 heading, 1 未完成, 2 已完成

private:
    JotpadState();
};

} // namespace jotpad
