#pragma once
// Stand-in of the simulated-exam set-up page (模拟考场) until the exams are built; it keeps the
// interface the question-bank module uses.

#include <QString>
#include <QWidget>

class SimulatedExaminatinWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SimulatedExaminatinWidget(QWidget *parent = nullptr);

    void setSkinColor(QString colour);

private:
    QString m_colour;
};
