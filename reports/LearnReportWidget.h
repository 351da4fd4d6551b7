#pragma once
// Stand-in of the learning-report page (学习报告) until the reports are built; it keeps the
// interface the modules use.

#include <QString>
#include <QWidget>

class LearnReportWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LearnReportWidget(QWidget *parent = nullptr);

    // Module code of the records to list (0: the question bank's computer-based exams).
    void setType(int type);
    void setSkinColor(QString colour);

    int type() const { return m_type; }

private:
    QString m_colour;
    int m_type = -1;
};
