#pragma once
// Stand-in of the data repair dialog (数据修复) until data maintenance is built; it keeps the
// interface the main window uses.

#include <QDialog>
#include <QString>

class DataRecoveryWidget : public QDialog
{
    Q_OBJECT
public:
    explicit DataRecoveryWidget(QWidget *parent = nullptr);

    void setSkinColor(QString colour);
    void init(bool isstart);

signals:
    void sendDataRecovery();

private:
    QString m_colour;
    bool m_start = false;
};
