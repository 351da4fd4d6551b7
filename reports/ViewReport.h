#pragma once
// Stand-in of the report window until the reports are built: a window with the title and the
// section it was asked to list. It keeps the interface quick recitation uses.

#include <QString>
#include <QWidget>

class QLabel;
class QTextEdit;

class ViewReport : public QWidget
{
    Q_OBJECT
public:
    explicit ViewReport(QWidget *parent = nullptr);

    void setTitle(QString title);
    void setSkinColor(QString colour);
    // Lists the questions of a section with their answers (returns at once).
    void loadQuickQuestions(int cateId);
    // Embedded use (exam guide): no title row; a text shown in place of the note.
    void hideTitleBar();
    void setReportText(QString text);

    QString title() const;
    int loadedCateId() const { return m_cateId; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_note = nullptr;
    QString m_colour;
    int m_cateId = 0;
    QTextEdit *m_text = nullptr;
};
