#include "HomePageDownUi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HomePageDownUi::HomePageDownUi(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePageDownUi"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#HomePageDownUi{background-color: rgb(255, 255, 255);}"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->setSpacing(40);
    row->addStretch(1);
    const struct {
        int id;
        const char *name;
    } tiles[] = {{3, "数据修复"}, {4, "切换科目"}, {5, "数据同步"}};
    for (const auto &tile : tiles) {
        auto *button = new QPushButton(QString::fromUtf8(tile.name), this);
        button->setObjectName(QStringLiteral("tile_%1").arg(tile.id));
        button->setFixedSize(110, 60);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton{border:1px solid rgb(220,220,220);border-radius:6px;background-color: rgb(250,250,250);"
                                             "color: rgb(91,91,91);font: 75 12pt \"微软雅黑\";}"
                                             "QPushButton:hover{border:1px solid rgb(142,142,142);}"));
        const int id = tile.id;
        connect(button, &QPushButton::clicked, this, [this, id] { emit sendCellPressById(id); });
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    m_contact = new QLabel(this);
    m_contact->setObjectName(QStringLiteral("label_Contactus"));
    m_contact->setAlignment(Qt::AlignCenter);
    m_contact->setStyleSheet(QStringLiteral("font: 75 10pt \"微软雅黑\";color: rgb(165, 165, 165);"));
    layout->addWidget(m_contact);
}

void HomePageDownUi::setContactText(QString text)
{
    m_contact->setText(text.replace(QLatin1Char('\n'), QLatin1Char('\t')));
}
