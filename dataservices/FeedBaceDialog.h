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

private:
    QString m_colour;
    int m_type = 0;
};
