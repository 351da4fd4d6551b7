#pragma once
// Stand-in of the question-bank module page until the module itself is built; it keeps the
// interface the main window uses.

#include <QString>
#include <QWidget>

class QLabel;

class QuestionsMainUI : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionsMainUI(QWidget *parent = nullptr);

    void setContactText(QString text);
    void initModulePages();
    void setSkinColor(QString skinName, QString colour);
    void refresh();
    void hideSearchCompleter();

signals:
    void sendMainWidget();

public slots:
    void receiveVideoTalk(int kind);

private:
    QLabel *m_contact = nullptr;
    QString m_skinName;
    QString m_colour;
};
