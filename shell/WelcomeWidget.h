#pragma once
// The start-up widget: never shown by studydesk (its start-up is StartUpController); its init()
// opens the bank as the controller does (StartUpController::openBank) and shows the subject's
// title, logo and contact text.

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
    // settings; -1: it did not open (the log says why).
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
