#pragma once
// Stand-in of the video module page until the lesson module is built; it keeps the interface
// the main window uses.

#include <QString>
#include <QWidget>

class VideoMainUi : public QWidget
{
    Q_OBJECT
public:
    explicit VideoMainUi(QWidget *parent = nullptr);

    void initTabButtons(QString colour);
    void setSkinColor(QString colour);

signals:
    void sendVideoTalk(int kind);

private:
    QString m_colour;
};
