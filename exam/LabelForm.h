#pragma once
// One question button of the answer card: shows the question's number and, by colour, its
// state (0 grey, 1 orange, 2 blue); a click asks the card to show that question.

#include <QString>
#include <QWidget>

namespace Ui {
class LabelForm;
}

class LabelForm : public QWidget
{
    Q_OBJECT
public:
    explicit LabelForm(QWidget *parent = nullptr);
    ~LabelForm() override;

    void setId(int id);
    int id() const { return m_id; }
    // 0, 1 or 2; any other value is ignored.
    void setState(int state);
    int state() const { return m_state; }
    // Keeps the number; a sub-number of one digit written with two ("26.01") shows as "26.1".
    void setNumber(QString number);
    QString number() const { return m_number; }
    QString text() const;

    static QString stateColour(int state);

signals:
    void sendClecked(int id, QString number);

private slots:
    void on_pushButton_clicked(bool checked);

private:
    Ui::LabelForm *ui;
    int m_id = 0;
    int m_state = 0;
    QString m_number;
};
