#pragma once
// Stand-in of the computer-based exam entry page (人机对话) until the exam window is built; it
// keeps the interface the modules use.

#include <QString>
#include <QWidget>

class TalkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TalkWidget(QWidget *parent = nullptr);

    void setSkinColor(QString colour);
    // The exam kind the next exam opens with (the video module passes 4).
    void setVideoTalk(int kind);
    void openWelcome();

    int videoTalk() const { return m_kind; }
    int welcomeCount() const { return m_welcomes; }

private:
    QString m_colour;
    int m_kind = 0;
    int m_welcomes = 0;
};
