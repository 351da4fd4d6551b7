/*
 * Embeds a web view from a separately loaded module and switches it between three skill-practice
 * pages with three tab buttons. The constructor builds the view through the module's factory and a
 * Host object. If the factory or view fails, the constructor shows an error label instead. It then
 * picks the subject folder from the installed system code and starts following the theme. A tab
 * click restyles all three buttons and sets the view's "url" property to that tab's page address.
 * The view's loadProgress signal drives the thin progress bar.
 */
#include "practice/ProxyReadHtmlWidget.h"
#include "ui_ProxyReadHtmlWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLabel>

#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "platform/DesktopBrowser.h"
#include "platform/ModuleLibrary.h"
#include "platform/SkillWebHost.h"
#include "practice/Logging.h"
#include "widgets/WebLink.h"
#include "widgets/Theme.h"

namespace {
// A function-local static, so every instance reads the same setting. The folder must be set before
// the first widget is built, because createView reads it in the constructor.
QString &folderSetting()
{
    static QString folder;
    return folder;
}
} // namespace

// What the web view module gets from the program: the skill-practice host, read once when the
// page is built, and the desktop's browser for clicked links to other web addresses.
class ProxyReadHtmlWidget::Host : public SkillWebHost
{
public:
    // m_allowed is filled when the Host is built, so the host name is read once per page.
    QString allowedHost() const override { return m_allowed; }
    void openElsewhere(QWidget *view, const QUrl &url) override
    {
        // Links that are not web addresses are ignored.
        if (DesktopBrowser::isWebAddress(url))
            WebLink::open(view, url);
    }

private:
    const QString m_allowed = WebServices::host(WebServices::Host::SkillPractice);
};

QString ProxyReadHtmlWidget::moduleFolder()
{
    // An empty setting means the folder holding the program's executable.
    return folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
}

void ProxyReadHtmlWidget::setModuleFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString ProxyReadHtmlWidget::moduleFile()
{
    return QStringLiteral("libstudywebview.so");
}

ProxyReadHtmlWidget::ProxyReadHtmlWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProxyReadHtmlWidget)
{
    ui->setupUi(this);
    createView();

    // Only these two system codes pick a subject folder. Any other code leaves m_subjectFolder
    // empty, which leaves that path segment empty in pageAddress.
    const QString code = PublicData::getPublicData()->sysTypeISN;
    if (code == QLatin1String("[KQZYZL_Y]"))
        m_subjectFolder = QStringLiteral("kouqiangzhuli");
    else if (code == QLatin1String("[KQ_S]"))
        m_subjectFolder = QStringLiteral("kouqiangzhiye");
    ui->progressBar->setValue(0);
    Theme::follow(this, [this] { applySkin(); });
}

ProxyReadHtmlWidget::~ProxyReadHtmlWidget()
{
    // The view uses the host to the end.
    delete m_view;
    // The host is deleted after the view and before ui.
    delete m_host;
    delete ui;
}

void ProxyReadHtmlWidget::createView()
{
    // Loaded once per process; the library stays loaded (views of it may live anywhere).
    const QString file = QDir(moduleFolder()).filePath(moduleFile());
    QString reason;
    // On failure, resolve returns null and may leave an explanation in reason. The factory's
    // result is also checked below, because the factory itself may return no view.
    const auto create = reinterpret_cast<SkillWebViewFactory>(ModuleLibrary::resolve(file, SKILL_WEB_VIEW_ENTRY, &reason));
    if (create) {
        m_host = new Host;
        m_view = create(m_host, ui->webArea);
    }
    if (!m_view) {
        // This gives a message when neither resolve nor the factory explained the failure.
        if (reason.isEmpty())
            reason = QStringLiteral("网页视图未能建立");
        qCWarning(lcPractice) << "skill practice: web view module not loaded:" << file << reason;
        // Without a view the host has no user, so it is deleted, and m_host is nulled so the
        // destructor does not delete it twice.
        delete m_host;
        m_host = nullptr;
        m_error = new QLabel(QStringLiteral("技能练习页面无法加载：%1").arg(reason), ui->webArea);
        m_error->setObjectName(QStringLiteral("loadError"));
        m_error->setAlignment(Qt::AlignCenter);
        m_error->setWordWrap(true);
        // Selectable, so the user can copy the reason.
        m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ui->webLayout->addWidget(m_error);
        return;
    }
    ui->webLayout->addWidget(m_view);
    // The view's type is only known to the module, so the connections use string signatures that
    // Qt resolves by name at run time.
    connect(m_view, SIGNAL(loadProgress(int)), this, SLOT(onViewLoadProgress(int)));
    connect(m_view, SIGNAL(loadFinished(bool)), this, SLOT(onViewLoadFinished(bool)));
}

QString ProxyReadHtmlWidget::loadError() const
{
    return m_error ? m_error->text() : QString();
}

QPushButton *ProxyReadHtmlWidget::tab(int tab) const
{
    switch (tab) {
    case 1:
        return ui->pushButton_practiceOne;
    case 2:
        return ui->pushButton_practiceTwo;
    case 3:
        return ui->pushButton_practiceThree;
    default:
        return nullptr;
    }
}

int ProxyReadHtmlWidget::progress() const
{
    return ui->progressBar->value();
}

void ProxyReadHtmlWidget::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    // Skipped while m_tab is 0, which is before any tab has been opened. openTab styles the
    // buttons itself when the first tab opens.
    for (int i = 1; m_tab > 0 && i <= 3; ++i)
        tab(i)->setStyleSheet(tabStyle(i == m_tab, i));
    // colour is placed inside rgba(...), so it is expected as "r,g,b,a".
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
        // The middle tab has no left or right border, so it shares the edges of its rounded
        // neighbours.
        shape = QStringLiteral("border-top:1px solid rgba(%1);border-bottom:1px solid rgba(%1);");
        break;
    default:
        shape = QStringLiteral("border-top-right-radius:5px;border-bottom-right-radius:5px;border:1px solid rgba(%1);");
        break;
    }
    const QString fill = selected ? QStringLiteral("color:rgb(255,255,255);background-color: rgba(%1);")
                                  : QStringLiteral("color:rgba(%1);");
    // arg() fills every %1 in the combined string with the same colour.
    return (QStringLiteral("QPushButton{width:85px;height:23px;") + shape + fill
            + QStringLiteral("}QPushButton:hover{color:rgb(255,255,255);background-color: rgba(%1);}"))
        .arg(m_colour);
}

QUrl ProxyReadHtmlWidget::pageAddress(int tab) const
{
    // For example, tab 2 with folder kouqiangzhuli gives
    // "/Agents/1125/pc/kouqiangzhuli/kq_2/index.html" on the skill-practice host.
    return QUrl(WebServices::address(WebServices::Host::SkillPractice,
                                     QStringLiteral("/Agents/1125/pc/%1/kq_%2/index.html").arg(m_subjectFolder).arg(tab)));
}

void ProxyReadHtmlWidget::start()
{
    // click() emits clicked, which reaches on_pushButton_practiceOne_clicked and so openTab(1).
    ui->pushButton_practiceOne->click();
}

void ProxyReadHtmlWidget::openTab(int tab)
{
    // The tab is remembered so a later theme change restyles the selected button correctly.
    m_tab = tab;
    for (int i = 1; i <= 3; ++i)
        this->tab(i)->setStyleSheet(tabStyle(i == tab, i));
    // Nothing is checked against the previous tab, so a click on the open tab loads its page
    // again.
    loadPage(pageAddress(tab));
}

void ProxyReadHtmlWidget::loadPage(const QUrl &address)
{
    // The address is set through the dynamic property system, because m_view is only known as a
    // QWidget. With no view, nothing happens.
    if (m_view)
        m_view->setProperty("url", address);
}

void ProxyReadHtmlWidget::on_pushButton_practiceOne_clicked()
{
    openTab(1);
}

void ProxyReadHtmlWidget::on_pushButton_practiceTwo_clicked()
{
    openTab(2);
}

void ProxyReadHtmlWidget::on_pushButton_practiceThree_clicked()
{
    openTab(3);
}

void ProxyReadHtmlWidget::onViewLoadProgress(int progress)
{
    ui->progressBar->setValue(progress);
}

void ProxyReadHtmlWidget::onViewLoadFinished(bool ok)
{
    Q_UNUSED(ok)
}
