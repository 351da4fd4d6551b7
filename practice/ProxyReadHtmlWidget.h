#pragma once
// Page 11 of the question-bank module, skill practice (editions 1125 and 913): three tabs over
// an embedded web view that shows the three skill-practice pages of the installed subject from
// the skill-practice web host, with a thin bar that follows the loading. The page is in
// the theme's skin; start (called once by the host, right after construction) loads the first
// page; every tab click loads its page again.
//
// The web view comes from the studywebview module, loaded when the first page is built so that
// the web engine is not loaded at the program's start. When the module cannot be loaded the page
// says so in its place and the tabs load nothing.

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace Ui {
class ProxyReadHtmlWidget;
}

class ProxyReadHtmlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProxyReadHtmlWidget(QWidget *parent = nullptr);
    ~ProxyReadHtmlWidget() override;

    // The folder the web view module is loaded from; the program's folder unless set (tests
    // set the build tree's program folder).
    static QString moduleFolder();
    static void setModuleFolder(const QString &folder);
    // The module's file name in that folder.
    static QString moduleFile();

    // Loads the first tab's page.
    void start();

    // The style of a tab: selected or not, position 1 left, 2 middle, 3 right.
    QString tabStyle(bool selected, int position) const;

    // The page address of tab 1, 2 or 3.
    QUrl pageAddress(int tab) const;
    QString subjectFolder() const { return m_subjectFolder; }
    // The web view (a QWebView), null when the module could not be loaded.
    QWidget *webView() const { return m_view; }
    // The message shown instead of the view, empty when the view is there.
    QString loadError() const;
    QPushButton *tab(int tab) const;
    int progress() const;

public slots:
    void on_pushButton_practiceOne_clicked();
    void on_pushButton_practiceTwo_clicked();
    void on_pushButton_practiceThree_clicked();
    void onViewLoadProgress(int progress);
    void onViewLoadFinished(bool ok);

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    class Host;

    void createView();
    void openTab(int tab);
    void loadPage(const QUrl &address);

    Ui::ProxyReadHtmlWidget *ui;
    QString m_colour;
    int m_tab = 0; // the tab opened last, 0 before the first
    QString m_subjectFolder;
    Host *m_host = nullptr;
    QWidget *m_view = nullptr;
    QLabel *m_error = nullptr;
};
