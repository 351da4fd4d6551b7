#pragma once
// The start-up widget: never shown; its init() takes the edition's settings from Config.ini
// into PublicData, makes the bank file and Config.ini writable, opens the bank and takes the
// bank's own settings from sysConfig.

#include <QPoint>
#include <QString>
#include <QWidget>

namespace Ui {
class WelcomeWidget;
}

class WelcomeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WelcomeWidget(QWidget *parent = nullptr);
    ~WelcomeWidget() override;

    // 2: the bank in folder is open, its question types are loaded and PublicData holds its
    // settings; -1: it did not open (SqliteClass::lastErrorText tells why).
    int init(const QString &folder);
    // Makes the file writable for its owner (the program's files must not be read-only).
    void setFileAttributeNormal(const QString &filePath);

private slots:
    void on_pushButton_exit_clicked();

private:
    Ui::WelcomeWidget *ui;
    QString m_contactText;
    QString m_logoPath;
};
