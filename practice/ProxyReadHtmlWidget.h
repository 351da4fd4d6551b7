#pragma once
// Page 11 of the question-bank module, skill practice (editions 1125 and 913): three tabs over
// an embedded web view that shows the three skill-practice pages of the installed subject from
// the skill-practice web host, with a thin bar that follows the loading. setSkinColor (called
// once by the host, right after construction) styles the tabs and loads the first page; every
// tab click loads its page again.

#include <QString>
#include <QUrl>
#include <QWidget>

class QPushButton;
class QWebView;
class SkillPracticePage;

namespace Ui {
class ProxyReadHtmlWidget;
}

class ProxyReadHtmlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProxyReadHtmlWidget(QWidget *parent = nullptr);
    ~ProxyReadHtmlWidget() override;

    void setSkinColor(QString colour);
    // The style of a tab: selected or not, position 1 left, 2 middle, 3 right.
    QString tabStyle(bool selected, int position) const;

    // The page address of tab 1, 2 or 3.
    QUrl pageAddress(int tab) const;
    QString subjectFolder() const { return m_subjectFolder; }
    QWebView *webView() const;
    SkillPracticePage *webPage() const { return m_page; }
    QPushButton *tab(int tab) const;
    int progress() const;

public slots:
    void on_pushButton_funtion_1_clicked();
    void on_pushButton_funtion_2_clicked();
    void on_pushButton_funtion_3_clicked();
    void on_webView_loadProgress(int progress);
    void on_webView_loadFinished(bool arg1);

private:
    void openTab(int tab);
    void loadPage(const QUrl &address);

    Ui::ProxyReadHtmlWidget *ui;
    QString m_colour;
    QString m_subjectFolder;
    SkillPracticePage *m_page = nullptr;
};
