// The entry point of the skill-practice web view module.

#include <QWebView>

#include "platform/SkillWebHost.h"
#include "webview/SkillPracticePage.h"

extern "C" Q_DECL_EXPORT QWidget *studywebview_createView(SkillWebHost *host, QWidget *parent)
{
    auto *view = new QWebView(parent);
    view->setPage(new SkillPracticePage(host, view));
    view->setUrl(QUrl(QStringLiteral("about:blank")));
    return view;
}

// The entry point has the type the program resolves it as.
[[maybe_unused]] static constexpr SkillWebViewFactory kEntry = &studywebview_createView;
