#pragma once
// The web page of the skill-practice view: it shows pages of one web host only (the configured
// skill-practice host, over http or https). Navigation to any other address is refused; a
// link the user clicks to another web address is handed to the program (which opens it in the
// desktop's browser). Plug-ins, Java and
// script-opened windows are off, and the page offers its scripts nothing of the program.

#include <QString>
#include <QUrl>
#include <QWebPage>

class SkillWebHost;

class SkillPracticePage : public QWebPage
{
    Q_OBJECT
    Q_PROPERTY(QUrl allowedHost READ allowedHost CONSTANT)
public:
    // The page shows host->allowedHost() ("scheme://host[:port]") only; host outlives the page.
    SkillPracticePage(SkillWebHost *host, QObject *parent = nullptr);

    // Whether the view may show this address: http or https on the allowed host and port.
    Q_INVOKABLE bool isAllowed(const QUrl &url) const;
    QUrl allowedHost() const { return m_allowed; }

signals:
    // An address the view did not load (for the log and the tests).
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;
    QWebPage *createWindow(WebWindowType type) override;

private:
    SkillWebHost *m_host;
    QUrl m_allowed;
};
