#pragma once
// Stand-in of the question-bank module page until the module host itself is built: it keeps
// the interface the main window uses and already carries the chapter list and chapter
// practice (open a section, back to the list, next section), so the question bank can be
// practised.

#include <QPointer>
#include <QString>
#include <QWidget>

class ExamQuestionsWidget;
class QLabel;
class QVBoxLayout;
class SingleQuestionModelFrom;
class SqliteData;

class QuestionsMainUI : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionsMainUI(QWidget *parent = nullptr);
    ~QuestionsMainUI() override;

    void setContactText(QString text);
    void initModulePages();
    void setSkinColor(QString skinName, QString colour);
    void refresh();
    void hideSearchCompleter();

    ExamQuestionsWidget *chapterList() const { return m_chapters; }
    SingleQuestionModelFrom *practicePage() const;

signals:
    void sendMainWidget();

public slots:
    void receiveVideoTalk(int kind);
    void receiveSingleQuestionModelFrom(SqliteData *data, int type, QString twoclass);
    void receiveSingReturn(int model);

private:
    void showChapterList();
    void closePractice();

    QLabel *m_contact = nullptr;
    QString m_skinName;
    QString m_colour;
    QVBoxLayout *m_pageArea = nullptr;
    ExamQuestionsWidget *m_chapters = nullptr;
    QPointer<SingleQuestionModelFrom> m_practice;
    int m_chapterType = 0;
    SqliteData *m_keptChapter = nullptr;
    QString m_parentName;
};
