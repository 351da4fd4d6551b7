#pragma once
// Stand-in of the wrong-answer list (错题重做) until the record lists are built; it keeps the
// interface the question-bank module uses.

#include <QString>
#include <QWidget>

class ErrorQuestionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorQuestionWidget(QWidget *parent = nullptr);

    void initData();
    void clearData();
    void setSkinColor(QString colour);

private:
    QString m_colour;
};
