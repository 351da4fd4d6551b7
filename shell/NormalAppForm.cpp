#include "NormalAppForm.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QToolButton>
#include <QVBoxLayout>

#include "AddDataItem.h"

NormalAppForm::NormalAppForm(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setStyleSheet(QStringLiteral("font: 75 12pt \"微软雅黑\";color: rgb(91, 91, 91);"));
    layout->addWidget(m_title);
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);
}

NormalAppForm::~NormalAppForm()
{
    qDeleteAll(m_items);
}

int NormalAppForm::setData(QString title, QString picPath, QList<AddDataItem *> items, int perRow, int hide)
{
    m_title->setText(title);
    m_title->setToolTip(picPath);
    m_title->setVisible(hide != 1);
    const int columns = qMax(1, perRow);
    QWidget *host = parentWidget();
    for (int i = 0; i < items.size(); ++i) {
        AddDataItem *item = items.at(i);
        m_items.append(item);
        auto *tile = new QToolButton(this);
        tile->setFixedSize(100, 100);
        tile->setIcon(QIcon(item->iconPath));
        tile->setIconSize(QSize(48, 48));
        tile->setText(item->name);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        const int type = item->type;
        const int id = item->id;
        connect(tile, &QToolButton::clicked, this, [host, type, id] {
            if (host)
                QMetaObject::invokeMethod(host, "receiveCellPress", Q_ARG(int, type), Q_ARG(int, id));
        });
        m_grid->addWidget(tile, i / columns, i % columns);
    }
    return 0;
}

void NormalAppForm::receiveCellDelete(int, int id)
{
    qDebug() << "删除id:" << id;
}
