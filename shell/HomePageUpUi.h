#pragma once
// Stand-in of the home screen's upper part until the home screen is built: the subject, the
// exam countdown, one button per module of the bank (each sends its navigation id), the
// settings menu and the window's exit and minimise buttons.

#include <QString>
#include <QStringList>
#include <QWidget>

class QMenu;
class QPushButton;

class HomePageUpUi : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageUpUi(QWidget *parent = nullptr);

    void initMenu(int, QStringList texts);
    void setSkinColor(QString colour);
    void setCountdownText(QString text);

signals:
    void sendButtonClieckId(int id);

private:
    QWidget *m_background = nullptr;
    QPushButton *m_menuButton = nullptr;
    QPushButton *m_countdown = nullptr;
    QMenu *m_menu = nullptr;
};
