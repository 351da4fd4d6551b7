#pragma once
// Stand-in of the subject catalogue until subject download is built: it tells the user that no
// question bank is installed. startLoad keeps its arguments (as the properties "loadUrl" and
// "loadMode") and requests nothing.

#include <QDialog>
#include <QString>

class SelectSubjectsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectSubjectsDialog(QWidget *parent = nullptr);

    void setSkinColor(QString colour);
    void startLoad(QString url, int mode);

signals:
    void sendCurrentDBPath(QString path);

private:
    QString m_colour;
};
