/*
 * Builds every notice through fill, so text, title, button colour and centring are set in one
 * place; the entry points differ only in who owns the box. show makes a box deleted on close.
 * showIn and showShared reuse a box held in a QPointer, which becomes null once that box is
 * deleted. showAndWait runs a stack box modally. Told keys and group boxes live for the whole run.
 */
#include "widgets/UserNotice.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>

#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"

namespace UserNotice {
namespace {
QSet<QString> &toldKeys()
{
    static QSet<QString> keys;
    return keys;
}

struct SharedBox {
    QPointer<MyMessageBox> box;
    QString last;
};

QHash<QString, SharedBox> &sharedBoxes()
{
    static QHash<QString, SharedBox> boxes;
    return boxes;
}

// Puts the notice into `box`: the one place where a notice's text, look and position are set.
void fill(MyMessageBox *box, const Notice &notice)
{
    box->setTitle(QStringLiteral("提示"));
    if (!notice.buttonColour.isEmpty())
        box->setButtonColor(notice.buttonColour);
    box->setMessage(notice.text);
    box->setMessageSelectable(notice.selectable);
    box->setCopyText(notice.copyText);
    if (notice.centred) {
        // Without a primary screen, the box keeps its current position.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            box->move(screen->availableGeometry().center() - box->rect().center());
    }
}

MyMessageBox *present(MyMessageBox *box, const Notice &notice)
{
    fill(box, notice);
    box->show();
    // raise lifts a reused box that is already on screen above other windows.
    box->raise();
    return box;
}
}

MyMessageBox *show(const Notice &notice)
{
    auto *box = new MyMessageBox(notice.parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return present(box, notice);
}

MyMessageBox *show(QWidget *parent, const QString &message, bool selectable)
{
    Notice notice;
    notice.text = message;
    notice.parent = parent;
    notice.selectable = selectable;
    return show(notice);
}

MyMessageBox *showOnce(const QString &key, QWidget *parent, const QString &message)
{
    if (toldKeys().contains(key))
        return nullptr;
    // The key is recorded before showing, so a repeat call returns nullptr even while the first
    // box is still open.
    toldKeys().insert(key);
    return show(parent, message);
}

MyMessageBox *showIn(QPointer<MyMessageBox> &slot, const Notice &notice)
{
    if (!slot)
        slot = new MyMessageBox(notice.parent);
    return present(slot, notice);
}

MyMessageBox *showShared(const QString &group, const QString &message)
{
    SharedBox &shared = sharedBoxes()[group];
    shared.last = message;
    Notice notice;
    notice.text = message;
    notice.buttonColour = Theme::current().color();
    notice.centred = true;
    return showIn(shared.box, notice);
}

int showAndWait(const Notice &notice)
{
    MyMessageBox box(notice.parent);
    fill(&box, notice);
    return box.exec();
}

QString lastShared(const QString &group)
{
    return sharedBoxes().value(group).last;
}

void dismissShared(const QString &group)
{
    auto it = sharedBoxes().find(group);
    if (it == sharedBoxes().end())
        return;
    // Deleting through a null QPointer does nothing. The entry stays in the hash with an empty
    // text.
    delete it->box;
    it->last.clear();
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
