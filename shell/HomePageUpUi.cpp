#include "HomePageUpUi.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "PublicData.h"

namespace {
QPushButton *windowButton(QWidget *parent, const QString &name, const QString &picture)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(30, 20);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/%1_normal.png);}"
                                         "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/%1_hover.png);}"
                                         "QPushButton::menu-indicator{image:None;}")
                              .arg(picture));
    return button;
}
} // namespace

HomePageUpUi::HomePageUpUi(QWidget *parent)
    : QWidget(parent)
{
    PublicData *data = PublicData::getPublicData();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("widget"));
    outer->addWidget(m_background);

    auto *layout = new QVBoxLayout(m_background);
    layout->setContentsMargins(20, 6, 6, 20);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    m_menuButton = windowButton(m_background, QStringLiteral("pushButton_config"), QStringLiteral("shezhi"));
    auto *minimise = windowButton(m_background, QStringLiteral("pushButton_min"), QStringLiteral("zuixiaohua"));
    auto *exit = windowButton(m_background, QStringLiteral("pushButton_exit"), QStringLiteral("mainguanbi"));
    top->addWidget(m_menuButton);
    top->addWidget(minimise);
    top->addWidget(exit);
    if (parent) {
        connect(minimise, SIGNAL(clicked(bool)), parent, SLOT(on_pushButton_min_clicked()));
        connect(exit, SIGNAL(clicked(bool)), parent, SLOT(on_pushButton_exit_clicked()));
    }
    layout->addLayout(top);

    const QString white = QStringLiteral("background-color:none;border:0px;border-image:none;color: rgb(255, 255, 255);font: 75 14pt \"微软雅黑\";");
    auto *logo = new QLabel(m_background);
    logo->setFixedSize(128, 44);
    logo->setStyleSheet(QStringLiteral("border-image: url(:/MainHomePage/images/MainHomePage/LOGO.png);background-color:none;"));
    layout->addWidget(logo);

    auto *subject = new QLabel(QStringLiteral("您当前选择的是: %1").arg(data->subjectTitle), m_background);
    subject->setObjectName(QStringLiteral("label_subject"));
    subject->setStyleSheet(white);
    m_countdown = new QPushButton(QStringLiteral("设置考试时间"), m_background);
    m_countdown->setObjectName(QStringLiteral("pushButton_setExamTime"));
    m_countdown->setStyleSheet(white);
    m_countdown->setCursor(Qt::PointingHandCursor);
    connect(m_countdown, &QPushButton::clicked, this, [this] { emit sendButtonClieckId(12); });
    auto *info = new QHBoxLayout;
    info->addSpacing(120);
    info->addWidget(subject);
    info->addSpacing(30);
    info->addWidget(m_countdown);
    info->addStretch(1);
    layout->addLayout(info);
    layout->addStretch(1);

    // One button per module the bank holds, then "more".
    const struct {
        bool present;
        int id;
        const char *name;
    } modules[] = {
        {data->goodsHave2, 1, "题库"}, {data->goodsHave4, 2, "押题"}, {data->goodsHave9, 3, "圈题"},
        {data->goodsHave1, 4, "视频"}, {data->goodsHave7, 5, "密卷"}, {data->goodsHave8, 6, "考点阅读"},
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    row->addStretch(1);
    const QString tile = QStringLiteral("QPushButton{border:2px solid rgba(255,255,255,160);border-radius:8px;border-image:none;"
                                        "background-color: rgba(255,255,255,40);color: rgb(255,255,255);font: 75 16pt \"微软雅黑\";}"
                                        "QPushButton:hover{background-color: rgba(255,255,255,90);}");
    for (const auto &module : modules) {
        if (!module.present)
            continue;
        auto *button = new QPushButton(QString::fromUtf8(module.name), m_background);
        button->setObjectName(QStringLiteral("module_%1").arg(module.id));
        button->setFixedSize(140, 160);
        button->setStyleSheet(tile);
        button->setCursor(Qt::PointingHandCursor);
        const int id = module.id;
        connect(button, &QPushButton::clicked, this, [this, id] { emit sendButtonClieckId(id); });
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);
}

void HomePageUpUi::initMenu(int, QStringList texts)
{
    delete m_menu;
    m_menu = new QMenu(this);
    for (int i = 0; i < texts.size(); ++i) {
        QAction *action = m_menu->addAction(texts.at(i));
        action->setData(i);
        if (parentWidget())
            connect(action, SIGNAL(triggered(bool)), parentWidget(), SLOT(receiveConfigAction(bool)));
    }
    m_menuButton->setMenu(m_menu);
}

void HomePageUpUi::setSkinColor(QString colour)
{
    m_background->setStyleSheet(
        QStringLiteral("#widget{border-image: url(:/MainHomePage/images/MainHomePage/mainhomepage_bk.png);background-color: rgb(%1);}")
            .arg(colour));
    if (m_menu) {
        m_menu->setStyleSheet(QStringLiteral("QMenu{ background-color: rgb(%1);border-bottom:1px solid white;}"
                                             "QMenu::item{font: 75 11pt \"微软雅黑\";border-bottom:1px solid #DBDBDB;background-color: transparent;"
                                             "padding:5px 25px 5px 20px;margin:2px;}"
                                             "QMenu::item:selected{background-color: rgb(%2);color:rgb(255,255,255);}")
                                  .arg(PublicData::getPublicData()->lightColor, colour));
    }
}

void HomePageUpUi::setCountdownText(QString text)
{
    m_countdown->setText(text);
}
