#pragma once
// The web page of the skill-practice view: it shows pages of one web host only (the configured
// skill-practice host, over http or https). Navigation to any other address is refused; a
// link the user clicks to another web host opens in the desktop's browser. Plug-ins, Java and
// script-opened windows are off, and the page offers its scripts nothing of the program.

#include <QString>
#include <QUrl>
#include <QWebPage>

class SkillPracticePage : public QWebPage
{
    Q_OBJECT
public:
    // allowedHost: "scheme://host[:port]" as WebServices::host() gives it.
    SkillPracticePage(const QString &allowedHost, QObject *parent = nullptr);

    // Whether the view may show this address: http or https on the allowed host and port.
    bool isAllowed(const QUrl &url) const;
    QUrl allowedHost() const { return m_allowed; }

signals:
    // An address the view did not load (for the log and the tests).
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;
    QWebPage *createWindow(WebWindowType type) override;

private:
    QUrl m_allowed;
};
