/*
 * A button whose look setState rebuilds from the picture and icon bases. State 2 fills it with the
 * theme colour over the _normal plate with the _on icon. State 0 is transparent, shows the _hover
 * plate only under the pointer and uses the _off icon. Any other state clears both icon and sheet.
 * setPicName and theme changes re-run setState with the stored state.
 */
#include "widgets/PushButton.h"

#include "widgets/Theme.h"

PushButton::PushButton(QWidget *parent)
    : QPushButton(parent)
{
    // The selected look is in the skin colour.
    connect(&Theme::current(), &Theme::changed, this, [this] {
        // Only a selected button that has a picture uses the theme colour, so every other button
        // skips the rebuild.
        if (m_state == 2 && !m_picName.isEmpty())
            setState(m_state);
    });
}

int PushButton::getIndex() const
{
    return m_index;
}

void PushButton::setIndex(int index)
{
    m_index = index;
}

void PushButton::setPicName(const QString &picName, const QString &iconName)
{
    m_picName = picName;
    m_iconName = iconName;
    setState(m_state);
}

void PushButton::setState(int state)
{
    QString sheet;
    QString iconFile;
    if (state == 2) {
        sheet = QStringLiteral("QPushButton{background-color:rgba(%1);border-image: url(%2);border:0px;color:rgb(255,255,255);"
                               "font: 75 11pt \"微软雅黑\";border:0px;}")
                    .arg(Theme::current().color(), m_picName + QStringLiteral("_normal.png"));
        iconFile = QStringLiteral("%1_on.png").arg(m_iconName);
    } else if (state == 0) {
        sheet = QStringLiteral("QPushButton{background-color: transparent;border-image: none;border:0px;font: 75 11pt \"微软雅黑\";}"
                               "QPushButton:hover{background-color:none;border-image:url(%1);}")
                    .arg(m_picName + QStringLiteral("_hover.png"));
        iconFile = QStringLiteral("%1_off.png").arg(m_iconName);
    }
    m_icon = iconFile.isEmpty() ? QIcon() : QIcon(iconFile);
    setIcon(m_icon);
    setStyleSheet(sheet);
    m_state = state;
}
