#include "practice/ProxyReadHtmlWidget.h"
#include "ui_ProxyReadHtmlWidget.h"

#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "practice/SkillPracticePage.h"

ProxyReadHtmlWidget::ProxyReadHtmlWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProxyReadHtmlWidget)
{
    ui->setupUi(this);
    // The view shows pages of the skill-practice host only (the page decides what it loads).
    m_page = new SkillPracticePage(WebServices::host(WebServices::Host::SkillPractice), ui->webView);
    ui->webView->setPage(m_page);
    ui->webView->setUrl(QUrl(QStringLiteral("about:blank")));

    const QString code = PublicData::getPublicData()->sysTypeISN;
    if (code == QLatin1String("[KQZYZL_Y]"))
        m_subjectFolder = QStringLiteral("kouqiangzhuli");
    else if (code == QLatin1String("[KQ_S]"))
        m_subjectFolder = QStringLiteral("kouqiangzhiye");
    ui->progressBar->setValue(0);
}

ProxyReadHtmlWidget::~ProxyReadHtmlWidget()
{
    delete ui;
}

QWebView *ProxyReadHtmlWidget::webView() const
{
    return ui->webView;
}

QPushButton *ProxyReadHtmlWidget::tab(int tab) const
{
    switch (tab) {
    case 1:
        return ui->pushButton_funtion_1;
    case 2:
        return ui->pushButton_funtion_2;
    case 3:
        return ui->pushButton_funtion_3;
    default:
        return nullptr;
    }
}

int ProxyReadHtmlWidget::progress() const
{
    return ui->progressBar->value();
}

void ProxyReadHtmlWidget::setSkinColor(QString colour)
{
    m_colour = colour;
    ui->pushButton_funtion_1->click();
    ui->progressBar->setStyleSheet(
        QStringLiteral("QProgressBar{border:none;background-color: rgb(230, 230, 230);text-align:center; max-height:4px;}"
                       "QProgressBar::chunk {background-color: rgba(%1);}")
            .arg(colour));
}

QString ProxyReadHtmlWidget::tabStyle(bool selected, int position) const
{
    QString shape;
    switch (position) {
    case 1:
        shape = QStringLiteral("border-top-left-radius:5px;border-bottom-left-radius:5px;border:1px solid rgba(%1);");
        break;
    case 2:
        shape = QStringLiteral("border-top:1px solid rgba(%1);border-bottom:1px solid rgba(%1);");
        break;
    default:
        shape = QStringLiteral("border-top-right-radius:5px;border-bottom-right-radius:5px;border:1px solid rgba(%1);");
        break;
    }
    const QString fill = selected ? QStringLiteral("color:rgb(255,255,255);background-color: rgba(%1);")
                                  : QStringLiteral("color:rgba(%1);");
    return (QStringLiteral("QPushButton{width:85px;height:23px;") + shape + fill
            + QStringLiteral("}QPushButton:hover{color:rgb(255,255,255);background-color: rgba(%1);}"))
        .arg(m_colour);
}

QUrl ProxyReadHtmlWidget::pageAddress(int tab) const
{
    return QUrl(WebServices::address(WebServices::Host::SkillPractice,
                                     QStringLiteral("/Agents/1125/pc/%1/kq_%2/index.html").arg(m_subjectFolder).arg(tab)));
}

void ProxyReadHtmlWidget::openTab(int tab)
{
    for (int i = 1; i <= 3; ++i)
        this->tab(i)->setStyleSheet(tabStyle(i == tab, i));
    loadPage(pageAddress(tab));
}

void ProxyReadHtmlWidget::loadPage(const QUrl &address)
{
    ui->webView->load(address);
}

void ProxyReadHtmlWidget::on_pushButton_funtion_1_clicked()
{
    openTab(1);
}

void ProxyReadHtmlWidget::on_pushButton_funtion_2_clicked()
{
    openTab(2);
}

void ProxyReadHtmlWidget::on_pushButton_funtion_3_clicked()
{
    openTab(3);
}

void ProxyReadHtmlWidget::on_webView_loadProgress(int progress)
{
    ui->progressBar->setValue(progress);
}

void ProxyReadHtmlWidget::on_webView_loadFinished(bool arg1)
{
    Q_UNUSED(arg1)
}
