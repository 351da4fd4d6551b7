#pragma once
// Stand-in of the secret-paper page (密卷) until the paper-set modules are built; it keeps the interface
// the main window uses.

#include <QString>
#include <QWidget>

class MiJuanUi : public QWidget
{
    Q_OBJECT
public:
    explicit MiJuanUi(QWidget *parent = nullptr);

    void initPaperList();
    void setSkinColor(QString colour);

private:
    QString m_colour;
    bool m_loaded = false;
};
