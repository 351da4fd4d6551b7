#include "shell/TitleBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include "platform/DesktopDefaults.h"
#include "shell/Logging.h"
#include "shell/MainCommands.h"
#include "shell/ModulePages.h"
#include "shell/SkinController.h"
#include "widgets/DecodedPicture.h"
#include "widgets/NavigateButton.h"
#include "widgets/SheetPictures.h"

namespace {
QString menuStyle(const QString &light, const QString &color)
{
    return QStringLiteral("QMenu{ background-color: rgba(%1);border-bottom:1px solid white;}"
                          "QMenu::item{font: 75 11pt \"微软雅黑\";border-bottom:1px solid #DBDBDB;background-color: transparent;"
                          "padding:5px 25px 5px 20px;margin:2px;}"
                          "QMenu::item:selected{background-color: rgba(%2);color:rgb(255,255,255);}")
        .arg(light, color);
}

// The bar in the skin's colour, with its background picture once the pictures are loaded.
QString barStyle(const QString &color, bool picture)
{
    return QStringLiteral("#widget_user,#widget_2{border-image:none;}#widget_title{%1border:0px;%2}"
                          "QToopTip{border-image:none;color:rgba(255,255,255,255);}")
        .arg(color.isEmpty() ? QString() : QStringLiteral("background-color: rgba(%1);").arg(color),
             picture ? QStringLiteral("border-image: url(:/images/NavigationLabel/OneNavigation_BK_Normal.png);") : QString());
}

const QString kSynchroniseIcon = QStringLiteral(":/MainHomePage/images/MainHomePage/sycnchronization_normal.png");

// The synchronisation box and button, which show captions.
const char *const kCaptioned[] = {"checkBox_autoSynchronise", "pushButton_synchronise"};

// The font their form's sheets gave them, "font: 75 12pt": a style sheet takes a number as a weight
// of CSS's scale (100 to 900) and divides it by 8 for Qt's, so 75 is weight 9, drawn in the face's
// regular style.
QFont captionFont(const QString &family)
{
    QFont font(family, 12);
    font.setWeight(75 / 8);
    return font;
}

QString caption(const ModulePages::Button &button)
{
    return QCoreApplication::translate("MainWidget", button.text);
}
} // namespace

const QStringList &TitleBar::firstPaintPictures()
{
    static const QStringList files{
        QStringLiteral(":/MainHomePage/images/MainHomePage/LOGO.png"),
        QStringLiteral(":/MenuIcon/images/MenuIcon/huanfu_normal.png"),
        QStringLiteral(":/MenuIcon/images/MenuIcon/shezhi_normal.png"),
        QStringLiteral(":/MenuIcon/images/MenuIcon/zuixiaohua_normal.png"),
        QStringLiteral(":/MenuIcon/images/MenuIcon/zuidahua_normal.png"),
        QStringLiteral(":/MenuIcon/images/MenuIcon/mainguanbi_normal.png"),
        QStringLiteral(":/QuestionCell/images/QuestionCell/checkbox.png"),
        QStringLiteral(":/QuestionCell/images/QuestionCell/checkboxon.png"),
        kSynchroniseIcon,
    };
    return files;
}

TitleBar::TitleBar(QWidget *window, QWidget *bar)
    : QObject(window)
    , m_window(window)
    , m_bar(bar)
{
    // Before the window's first polish, whose style takes them from the cache. (The box's marks
    // are border images of the mark's size in its form: a sheet's "image" is read by Qt's
    // detecting reader, past the cache.)
    SheetPictures::cacheSmall(firstPaintPictures());
    // Every button of the bar takes Tab (platform/FocusFrame); the window buttons say what they do.
    const struct {
        const char *name;
        const char *toolTip;
    } controls[] = {{"pushButton_skin", "换肤"}, {"pushButton_config", "菜单"}, {"pushButton_min", "最小化"},
                    {"pushButton_max", "最大化"}, {"pushButton_exit", "退出"}};
    for (const auto &control : controls)
        window->findChild<QWidget *>(QLatin1String(control.name))->setToolTip(QString::fromUtf8(control.toolTip));
    for (const char *name : kCaptioned)
        window->findChild<QWidget *>(QLatin1String(name))->setFont(captionFont(QStringLiteral("微软雅黑")));
    // The synchronisation button's white caption is no colour for the tool tip that tells of a
    // failed synchronisation at start: its form's declarations go to the button alone.
    auto *sync = window->findChild<QPushButton *>(QStringLiteral("pushButton_synchronise"));
    // Its icon from the cache as well (a form's icon file is read by Qt's detecting reader).
    sync->setIcon(QIcon(QPixmap(kSynchroniseIcon)));
    sync->setStyleSheet(QStringLiteral("QPushButton{%1}QToolTip{color: rgb(34, 34, 34);background-color: rgb(255, 255, 255);"
                                       "border: 1px solid rgb(200, 200, 200);font: 10pt \"微软雅黑\";}")
                            .arg(sync->styleSheet()));
    // The bar's background picture (1078 × 100) comes with loadPictures(): the home screen covers
    // the bar at start, and the form's sheet would have every button of the bar decode it when
    // polished. Until then the bar has its skin colour (setSkin).
    m_bar->setStyleSheet(barStyle(QString(), false));
}

TitleBar::~TitleBar()
{
    delete m_menu;
}

NavigateButton *TitleBar::buttonOf(ModuleId module) const
{
    return m_window->findChild<NavigateButton *>(QString::fromLatin1(ModulePages::button(module).name));
}

void TitleBar::makeButtons()
{
    if (m_made)
        return;
    m_made = true;
    m_menu = new QMenu(m_window);
    const QStringList texts = MainCommands::menuTexts();
    for (int i = 0; i < texts.size(); ++i) {
        auto *action = new QAction(texts.at(i), m_window);
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] { emit commandChosen(MainCommands::ofMenuEntry(i)); });
        m_menu->addAction(action);
    }
    m_window->findChild<QPushButton *>(QStringLiteral("pushButton_config"))->setMenu(m_menu);
    // Captions and plates now; the animation strips (eight large pictures) once the first
    // screen is painted: the home screen covers the title bar at start.
    for (ModuleId module : ModuleIds::all) {
        NavigateButton *button = buttonOf(module);
        m_buttons.append(button);
        button->init(caption(ModulePages::button(module)), ModulePages::button(module).plate, QString(), QString(), QString());
        // The button holds its module's number (its enter and leave signals carry it).
        button->setIndex(ModuleIds::toButtonIndex(module));
        // The module buttons take Tab and a click, and open their module with Space or Return.
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &NavigateButton::clicked, this, [this, module] {
            qCDebug(lcShell) << "button:" << ModuleIds::name(module);
            emit moduleClicked(module);
        });
    }
}

namespace {
QString stripFile(ModuleId module)
{
    return QStringLiteral(":/images/NavigationLabel/OneNavigation_%1_Animation.png").arg(ModulePages::button(module).strip);
}
} // namespace

void TitleBar::prepareStrips()
{
    if (m_picturesLoaded || m_strips.valid())
        return;
    QStringList files;
    for (ModuleId module : ModuleIds::all)
        files << stripFile(module);
    // Decoded as the pixmap of the file is (premultiplied), so that the pixmap made of it is the same.
    const auto decode = [files] {
        QVector<QImage> strips;
        for (const QString &file : files)
            strips << DecodedPicture::read(file);
        return strips;
    };
    try {
        m_strips = std::async(std::launch::async, decode).share();
    } catch (const std::system_error &) {
        // No thread: loadPictures decodes them.
    }
}

void TitleBar::loadPictures()
{
    if (m_picturesLoaded)
        return;
    m_picturesLoaded = true;
    const QVector<QImage> strips = m_strips.valid() ? m_strips.get() : QVector<QImage>();
    m_strips = std::shared_future<QVector<QImage>>();
    int at = 0;
    for (ModuleId module : ModuleIds::all) {
        const ModulePages::Button &entry = ModulePages::button(module);
        const QImage strip = strips.value(at++);
        if (!strip.isNull())
            buttonOf(module)->init(caption(entry), entry.plate, QString(), QPixmap::fromImage(strip));
        else
            buttonOf(module)->init(caption(entry), entry.plate, QString(), stripFile(module), QString());
        buttonOf(module)->setSelected(module == m_selected);
    }
    SheetPictures::prepare();
    m_bar->setStyleSheet(barStyle(m_color, true));
}

void TitleBar::select(ModuleId module)
{
    m_selected = module;
    for (ModuleId each : ModuleIds::all) {
        NavigateButton *button = buttonOf(each);
        if (m_buttons.contains(button))
            button->setSelected(each == module);
    }
}

void TitleBar::hideModules(Modules absent)
{
    for (Module module : {Module::QuestionBank, Module::PredictedPapers, Module::Video, Module::SecretPapers,
                          Module::TestSites, Module::CircledPapers}) {
        if (!absent.testFlag(module))
            continue;
        NavigateButton *button = buttonOf(ModulePages::moduleOf(module));
        button->hide();
        m_buttons.removeAll(button);
    }
}

void TitleBar::setSkin(const Skin &skin)
{
    m_color = skin.color;
    // A sheet set again on a polished widget polishes it and everything inside it again, although
    // nothing changes: the window takes its skin before its first polish and again at its start.
    const auto setSheet = [](QWidget *widget, const QString &sheet) {
        if (widget->styleSheet() != sheet)
            widget->setStyleSheet(sheet);
    };
    if (m_picturesLoaded)
        SheetPictures::prepare();
    setSheet(m_bar, barStyle(m_color, m_picturesLoaded));
    setSheet(m_window->findChild<QWidget *>(QStringLiteral("widget_user")), QStringLiteral("QWidget{border-image:none;}"));
    if (m_menu)
        setSheet(m_menu, menuStyle(skin.light, skin.color));
}

void TitleBar::nameCaptionFace()
{
    const QFont font = captionFont(DesktopDefaults::uiFamily());
    for (const char *name : kCaptioned)
        m_window->findChild<QWidget *>(QLatin1String(name))->setFont(font);
}

void TitleBar::setMaximised(bool maximised)
{
    static const QString normal = QStringLiteral(
        "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_normal.png);}"
        "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_hover.png);}QToopTip{border-image:none;}");
    static const QString max = QStringLiteral(
        "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_normal.png);}"
        "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_hover.png);}QToopTip{border-image:none;}");
    m_window->findChild<QPushButton *>(QStringLiteral("pushButton_max"))->setStyleSheet(maximised ? max : normal);
}

