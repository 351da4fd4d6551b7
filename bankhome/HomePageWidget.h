#pragma once
// Stand-in of the question bank's home page (题库首页) until the bank home page is built: a
// start-learning button that leads to the chapter list. It keeps the interface the
// question-bank module uses.

#include <QString>
#include <QWidget>

class QPushButton;
class SqliteData;

class HomePageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageWidget(QWidget *parent = nullptr);

    int initData();
    void closePage();
    void setSkinColor(QString colour);

signals:
    void sendStartlearn();
    // A row of the continue-learning list: the chapter record (kept by this page), type 2 and
    // the name of the chapter's parent.
    void sendSqliteData(SqliteData *data, int type, QString parentName);

private:
    QString m_colour;
    QPushButton *m_start = nullptr;
};
