#pragma once
#include <QString>
#include <QUrl>

class QWidget;

// Opens a web address for the user. When the desktop has no browser to take it, the user is
// shown the address in a message box, selectable, to copy into a browser by hand.
namespace WebLink {
bool open(QWidget *parent, const QUrl &url);
bool open(QWidget *parent, const QString &address);
}
