#include "widgets/UserNotice.h"

#include <QSet>

#include "widgets/MyMessageBox.h"

namespace UserNotice {
namespace {
QSet<QString> &toldKeys()
{
    static QSet<QString> keys;
    return keys;
}
}

MyMessageBox *show(QWidget *parent, const QString &message, bool selectable)
{
    auto *box = new MyMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(QStringLiteral("提示"));
    box->setMessage(message);
    box->setMessageSelectable(selectable);
    box->show();
    return box;
}

MyMessageBox *showOnce(const QString &key, QWidget *parent, const QString &message)
{
    if (toldKeys().contains(key))
        return nullptr;
    toldKeys().insert(key);
    return show(parent, message);
}

bool wasShown(const QString &key)
{
    return toldKeys().contains(key);
}

void resetForTests()
{
    toldKeys().clear();
}

}
