#pragma once
// Stand-in of the exam-guide page until the bank home page subsystem is built: a return button
// that sends (0, -1).

#include <QString>
#include <QWidget>

class ExamOutlineWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExamOutlineWidget(QWidget *parent = nullptr);

    void setSkinColor(QString colour);
    void initData();

signals:
    void sendReturnId(int type, int id);

private:
    QString m_colour;
};
