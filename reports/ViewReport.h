#pragma once
// Stand-in of the report window until the reports are built: a window with the title and the
// section it was asked to list. It keeps the interface quick recitation uses.

#include <QList>
#include <QString>
#include <QWidget>

class ExamSectionData;
class QLabel;

class ViewReport : public QWidget
{
    Q_OBJECT
public:
    explicit ViewReport(QWidget *parent = nullptr);

    void setTitle(QString title);
    void setSkinColor(QString colour);
    // Lists the questions of a section with their answers (returns at once).
    void loadQuickQuestions(int cateId);
    // Saves the report of a submitted exam as a learning record with the exam kind as its
    // module code, and closes (the exam window never shows it).
    void setExamReport(QList<ExamSectionData *> sections, int kind);

    QString title() const;
    int loadedCateId() const { return m_cateId; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_note = nullptr;
    QString m_colour;
    int m_cateId = 0;
};
