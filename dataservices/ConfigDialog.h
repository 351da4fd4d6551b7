#pragma once
// Stand-in of the backup and restore dialog (数据备份) until data maintenance is built; it keeps the
// interface the main window uses.

#include <QDialog>
#include <QString>

class ConfigDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfigDialog(QWidget *parent = nullptr);

    void setSkinColor(QString colour);

private:
    QString m_colour;
};
