#pragma once
// Stand-in of the notes list (学习笔记) until the record lists are built; it keeps the
// interface the question-bank module uses.

#include <QString>
#include <QWidget>

class UserTextWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UserTextWidget(QWidget *parent = nullptr);

    void initData();
    void clearData();
    void setSkinColor(QString colour);

private:
    QString m_colour;
};
