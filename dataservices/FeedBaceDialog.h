#pragma once
// Stand-in of the feedback dialog (意见反馈) until data maintenance is built; it keeps the
// interface the main window uses.

#include <QDialog>
#include <QString>

class FeedBaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FeedBaceDialog(QWidget *parent = nullptr);

    void setSkinColor(QString colour);
    void setFeedbackType(int type);
    // The question an error report is about (flag 1: a predicted-paper exam question).
    void setQuestion(int flag, int queId, QString queText);

private:
    QString m_colour;
    int m_type = 0;
    int m_questionFlag = 0;
    int m_queId = 0;
    QString m_queText;
};
