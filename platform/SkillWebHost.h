#pragma once
// What the skill-practice web view, built as a module loaded when the page first opens, takes
// from the program: the one web host it may show and the way to hand a clicked link to another
// web address to the user. The module holds no state of the program's; all it needs comes
// through this interface (Qt only).

#include <QString>
#include <QUrl>

class QWidget;

class SkillWebHost
{
public:
    virtual ~SkillWebHost() = default;
    // "scheme://host[:port]" of the host whose pages the view shows.
    virtual QString allowedHost() const = 0;
    // A link the user clicked to an address the view does not show.
    virtual void openElsewhere(QWidget *view, const QUrl &url) = 0;
};

// The module's entry point, resolved by name: a web view (a QWebView) whose page shows the
// host's pages only. The host must outlive the view. The page of the view has the property
// "allowedHost", the invokable isAllowed(QUrl) and the signal navigationRefused(QUrl).
#define SKILL_WEB_VIEW_ENTRY "studywebview_createView"
using SkillWebViewFactory = QWidget *(*)(SkillWebHost *host, QWidget *parent);
