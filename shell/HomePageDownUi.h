#pragma once
// Stand-in of the home screen's lower part until the home screen is built: the function tiles
// (each sends its tile id) and the contact line.

#include <QString>
#include <QWidget>

class QLabel;

class HomePageDownUi : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageDownUi(QWidget *parent = nullptr);

    void setContactText(QString text);

signals:
    void sendCellPressById(int id);

private:
    QLabel *m_contact = nullptr;
};
