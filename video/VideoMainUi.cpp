#include "video/VideoMainUi.h"

#include "core/Kinds.h"
#include "core/PublicData.h"
#include "reports/LearnReportWidget.h"
#include "video/VideoFilesUi.h"
#include "video/VideoHomePageUi.h"
#include "video/VideoLessonData.h"
#include "platform/FocusFrame.h"
#include "widgets/UserNotice.h"
#include "widgets/PushButton.h"

#include "ui_VideoMainUi.h"
#include "widgets/Theme.h"

namespace {
const QString kPicture = QStringLiteral(":/QuestionsUI/images/QuestionsUI/ButtonMask");
const char *const kIcons[] = {"videohomepage", "lookvideo", "allquestion", "allreport"};
}

VideoMainUi::VideoMainUi(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoMainUi)
{
    ui->setupUi(this);
    ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
    ui->stackedWidget->setCurrentIndex(0);
    initTabButtons();
    Theme::follow(this, [this] { applySkin(); });
}

VideoMainUi::~VideoMainUi()
{
    delete m_lessonPage;
    delete m_homePage;
    UserNotice::dismissShared(VideoFiles::noticeGroup());
    delete ui;
}

PushButton *VideoMainUi::tabButton(int id) const
{
    return id >= 0 && id < m_tabs.size() ? m_tabs.at(id) : nullptr;
}

bool VideoMainUi::isReportShown() const
{
    return ui->stackedWidget->currentIndex() == 1;
}

LearnReportWidget *VideoMainUi::reportPage()
{
    // Most showings of the module never open its reports: the page (a report view with its
    // editor and combo boxes) is made when it is first wanted.
    if (!m_report) {
        m_report = new LearnReportWidget(ui->page_2);
        m_report->setObjectName(QStringLiteral("widget_report"));
        ui->verticalLayout_4->addWidget(m_report);
        // Its return button (the page tells which module it lists).
        connect(m_report, &LearnReportWidget::sendReturn, this, &VideoMainUi::receiveReturn);
    }
    return m_report;
}

void VideoMainUi::initTabButtons()
{
    if (!m_tabs.isEmpty())
        return;
    PushButton *const buttons[] = {ui->pushButton_home, ui->pushButton_watch, ui->pushButton_practice, ui->pushButton_report};
    for (int id = 0; id < 4; ++id) {
        PushButton *button = buttons[id];
        button->setPicName(kPicture, QStringLiteral(":/QuestionsUI/images/QuestionsUI/") + QLatin1String(kIcons[id]));
        button->setIndex(id);
        connect(button, &PushButton::clicked, this, [this, button] { chooseTab(button->getIndex(), button); });
        m_tabs.append(button);
    }
    ui->pushButton_home->click();
}

void VideoMainUi::chooseTab(int id, PushButton *button)
{
    if (id == 0 || id == 1) {
        if (id == m_currentId)
            return;
        for (PushButton *tab : qAsConst(m_tabs))
            tab->setState(0);
        button->setState(2);
        while (QLayoutItem *item = ui->verticalLayout_Main->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->close();
            delete item;
        }
        m_currentId = id;
        ui->stackedWidget->setCurrentIndex(0);
        QWidget *page;
        if (id == 0) {
            if (!m_homePage)
                m_homePage = new VideoHomePageUi;
            page = m_homePage;
        } else {
            if (!m_lessonPage)
                m_lessonPage = new VideoFilesUi;
            page = m_lessonPage;
        }
        ui->verticalLayout_Main->addWidget(page);
        page->show();
        // The module shown again (its tile, the title bar's button) gives the keys to the bar's
        // entry of the page it shows, not to the bar's first entry.
        FocusFrame::setEntry(this, button);
    } else if (id == 2) {
        m_currentId = 2;
        emit sendVideoComputerExam(ExamKind::VideoComputerExam);
    } else if (id == 3) {
        m_currentId = 3;
        reportPage()->setType(ExamKind::VideoComputerExam);
        ui->stackedWidget->setCurrentIndex(1);
    }
}

void VideoMainUi::receiveReturn(ExamKind kind)
{
    Q_UNUSED(kind);
    if (m_tabs.isEmpty())
        return;
    // The reports' return pressed by keys: they go on to the bar's 视频首页, the entry of the
    // page shown (the stack would give them back to the tab they left, 试题报表).
    QWidget *focus = window()->focusWidget();
    const bool keysInReports = focus && ui->page_2->isAncestorOf(focus);
    m_tabs.first()->click();
    if (keysInReports)
        m_tabs.first()->setFocus(Qt::TabFocusReason);
}

void VideoMainUi::applySkin()
{
    const QString colour = Theme::current().color();
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs.at(i)->setState(i == m_currentId ? 2 : 0);
    ui->widget->setStyleSheet(QStringLiteral("background-color: rgba(%1);").arg(Theme::current().light()));
}
