#pragma once
// The lower strip of the home screen. By edition it shows the common web links (their addresses
// come from the maker's link-list service), a small grid of application tiles (switch subject,
// synchronisation, Jotpad) or a recommended-course page; beside it a banner button and a QR-code
// picture, under everything the contact line.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

#include "core/BankReader.h"
#include "shell/MainCommands.h"

class QToolButton;

namespace Ui {
class HomePageDownUi;
}

// One entry of the link list, a value.
class IndexUrlItem
{
public:
    QString name;
    QString url;
};

class HomePageDownUi : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageDownUi(QWidget *parent = nullptr);
    ~HomePageDownUi() override;

    // Shows the text with every line break turned into a tab.
    void setContactText(QString text);

    // Reads the bank's settings (bank reader), then sends the signed link-list request to the
    // service at baseUrl ("...indexUrl.php?"); when they cannot be read, nothing is sent (logged).
    void requestIndexUrl(const QString &baseUrl);
    // Lower-case hexadecimal MD5 of the Latin-1 bytes of text.
    static QString md5Hex(const QString &text);
    // Fills the link list from a reply; 0, or -1 for a body that is not a JSON object.
    int parseIndexUrlJson(const QByteArray &json);
    const QVector<IndexUrlItem> &links() const { return m_links; }

protected:
    bool event(QEvent *event) override;

signals:
    // A tile of a command of the main window was pressed.
    void commandChosen(MainCommand command);

public slots:
    void receiveGetJsonFinish(QByteArray json);
    void receiveNetworkError();
    // A link button was clicked: the link of that caption opens in the browser.
    void openLink(const QString &caption);
    // A tile's press, as its grid sends it (the numbers it holds, converted at once as the
    // more-functions page converts them): a command goes to the main window, the note tile
    // starts Jotpad; any other is logged.
    void receiveCellPress(int type, int id);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_1384url1_clicked();
    void on_pushButton_1384url2_clicked();

private:
    void initAppForm();
    void clearLinks();
    void sendIndexUrlRequest(const QString &baseUrl, const QString &goods, const QString &isn);
    // The first link-list request (none when one was sent already).
    void requestLinks();

    Ui::HomePageDownUi *ui;
    QObject *m_downloader = nullptr; // the link list's request (of the data services)
    bool m_requested = false;          // a link-list request was sent
    BankRequest<QStringList> m_settings; // the bank's settings the request is signed with
    QList<QToolButton *> m_linkButtons;
    QVector<IndexUrlItem> m_links;
    // The first request waits for the first paint.
    bool m_linksAfterPaint = false;
};
