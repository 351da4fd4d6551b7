#pragma once
#include <QString>
#include <QUrl>
#include <functional>

// Opening a web address in the desktop's browser. Only http and https addresses with a host are
// handed on: an address from elsewhere (a server's reply, a setting) can never start a program
// or open a local file this way.
namespace DesktopBrowser {
bool isWebAddress(const QUrl &url);
// The address parsed leniently, as a user would type it.
bool isWebAddress(const QString &address);
// True when the address was handed to the browser; false for an address that is not a web
// address and when the desktop has no browser to take it.
bool open(const QUrl &url);
bool open(const QString &address);
// For tests: replaces the desktop's browser (an empty function restores it).
void setOpenerForTests(std::function<bool(const QUrl &)> opener);
}
