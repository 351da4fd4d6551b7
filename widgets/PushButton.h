#pragma once
// A push button with a selected and a normal look built from a plate picture, an icon and the
// skin colour (the theme's, followed); the tab and navigation buttons of the pages use it as a
// radio group. Until a look is applied it is an ordinary button styled by its style sheet.

#include <QIcon>
#include <QPushButton>
#include <QString>

class PushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PushButton(QWidget *parent = nullptr);

    int getIndex() const;
    void setIndex(int index);
    // Plate picture base and icon base (resource paths without ending); re-applies the current
    // state.
    void setPicName(const QString &picName, const QString &iconName);
    // 2 selected, 0 normal, any other value plain (no icon, no style sheet).
    void setState(int state);

private:
    int m_index = 0;
    QString m_picName;
    int m_state = 0;
    QString m_iconName;
    QIcon m_icon;
};
