#pragma once
// The video section of the main window (navigation id 4): a column of four tabs (introduction,
// lessons, the computer-based exam of the video module, its reports) beside the content area.
// The introduction, lesson and report pages are created on first choice and kept.

#include <QList>
#include <QString>
#include <QWidget>

#include "core/Kinds.h"

namespace Ui {
class VideoMainUi;
}
class LearnReportWidget;
class PushButton;
class VideoFilesUi;
class VideoHomePageUi;

class VideoMainUi : public QWidget
{
    Q_OBJECT
public:
    explicit VideoMainUi(QWidget *parent = nullptr);
    ~VideoMainUi() override;

    int currentId() const { return m_currentId; }
    VideoFilesUi *lessonPage() const { return m_lessonPage; }
    VideoHomePageUi *homePage() const { return m_homePage; }
    PushButton *tabButton(int id) const;
    bool isReportShown() const;
    // The reports tab's page, made when first wanted.
    LearnReportWidget *reportPage();

signals:
    // The exam of the video module (ExamKind::VideoComputerExam) is asked for; the question-bank
    // module runs it.
    void sendVideoComputerExam(ExamKind kind);

public slots:
    void receiveReturn(ExamKind kind);

private:
    // The tab buttons, made by the constructor.
    void initTabButtons();
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void chooseTab(int id, PushButton *button);

    Ui::VideoMainUi *ui;
    QList<PushButton *> m_tabs;
    int m_currentId = -1;
    VideoFilesUi *m_lessonPage = nullptr;
    VideoHomePageUi *m_homePage = nullptr;
    LearnReportWidget *m_report = nullptr; // a child of the report tab once made
};
