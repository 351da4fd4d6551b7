#pragma once
// Stand-in of the search page (试题查找) until the search is built; it keeps the interface the
// question-bank module uses.

#include <QString>
#include <QWidget>

class FindQuestionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FindQuestionWidget(QWidget *parent = nullptr);

    void clearData();
    void setSkinColor(QString colour);
    void hideCompleter();

private:
    QString m_colour;
};
