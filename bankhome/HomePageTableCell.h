#pragma once
// One row of the bank home page's continue-learning list: "parent > chapter > question" over
// the time of the latest answer, and a "继续学习" button that sends the row's index.

#include <QDateTime>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class HomePageTableCell : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageTableCell(QWidget *parent = nullptr);

    // The question text is shown as one line (escaped, without line breaks and pictures).
    void setData(int row, QString parentName, QString chapterName, QString questionText, QDateTime time);
    int row() const { return m_row; }
    // The line of path and question as shown (elided to the row's width).
    QString shownText() const;

signals:
    void sendTableCellData(int row);

private slots:
    void on_pushButton_learn_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void fitText();

    QString m_fullText;
    QLabel *m_text = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_learn = nullptr;
    int m_row = 0;
};
