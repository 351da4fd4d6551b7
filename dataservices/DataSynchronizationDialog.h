#pragma once
// Stand-in of the synchronisation dialog until synchronisation is built. There is nothing to
// synchronise yet: an automatic start reports a finished run (1) at once, and the close
// button reports 1 as the real dialog's exit button does.

#include <QDialog>
#include <QString>

class DataSynchronizationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DataSynchronizationDialog(QWidget *parent = nullptr);

    void setAutoStart(bool autoStart);
    void setSkinColor(QString colour);

signals:
    void sendDataSychronizationType(int type);

private:
    QString m_colour;
};
