#include "questionbank/QuestionsMainUI.h"
#include "ui_QuestionsMainUI.h"

#include <QDebug>
#include <QLayoutItem>
#include <QResizeEvent>

#include "bankhome/CollectionWidget.h"
#include "bankhome/ErrorQuestionWidget.h"
#include "practice/ExamQuestionsWidget.h"
#include "bankhome/FindQuestionWidget.h"
#include "bankhome/HomePageWidget.h"
#include "reports/LearnReportWidget.h"
#include "questionbank/NavigationForm.h"
#include "reports/NewKnowWidget.h"
#include "practice/ProxyReadHtmlWidget.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "practice/QuickBackQuestions.h"
#include "core/Records.h"
#include "exam/SimulatedExaminatinWidget.h"
#include "practice/SingleQuestionModelFrom.h"
#include "core/SqliteClass.h"
#include "exam/TalkWidget.h"
#include "bankhome/UserTextWidget.h"

QuestionsMainUI::QuestionsMainUI(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuestionsMainUI)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    m_skinPrefix = QStringLiteral(":/Skin/images/Skin/");
    ui->widget_title->hide();
    // A restored bank replaces the one the pages were read from: the page shown reads again.
    connect(SqliteClass::getSqliteClass(), &SqliteClass::bankReplaced, this, &QuestionsMainUI::refresh);
}

QuestionsMainUI::~QuestionsMainUI()
{
    delete m_keptChapter;
    delete m_navigation;
    // The pages may sit in the page area (children of the form) or never have been shown;
    // each goes here, before the form's widgets.
    delete m_practice.data();
    delete m_skill.data();
    delete m_homePage;
    delete m_examQuestions;
    delete m_errorQuestions;
    delete m_collection;
    delete m_userText;
    delete m_talk;
    delete m_simulated;
    delete m_find;
    delete m_newKnow;
    delete m_learnReport;
    delete m_quickBack;
    delete ui;
}

void QuestionsMainUI::setContactText(QString text)
{
    ui->label_Contactus->setText(text.replace(QLatin1Char('\n'), QLatin1Char('\t')));
}

void QuestionsMainUI::initModulePages()
{
    createPages();
    createNavigation();
}

void QuestionsMainUI::createPages()
{
    if (!m_homePage) {
        m_homePage = new HomePageWidget;
        connect(m_homePage, &HomePageWidget::sendStartlearn, this, &QuestionsMainUI::receiveStartlearn);
        connect(m_homePage, &HomePageWidget::sendSqliteData, this, &QuestionsMainUI::receiveSingleQuestionModelFrom);
    }
    if (!m_examQuestions) {
        m_examQuestions = new ExamQuestionsWidget;
        connect(m_examQuestions, &ExamQuestionsWidget::sendDataToSingleQuestionForm, this,
                &QuestionsMainUI::receiveSingleQuestionModelFrom);
    }
    if (!m_errorQuestions)
        m_errorQuestions = new ErrorQuestionWidget;
    if (!m_collection)
        m_collection = new CollectionWidget;
    if (!m_userText)
        m_userText = new UserTextWidget;
    if (!m_talk)
        m_talk = new TalkWidget;
    if (!m_simulated)
        m_simulated = new SimulatedExaminatinWidget;
    if (!m_newKnow)
        m_newKnow = new NewKnowWidget;
    if (!m_learnReport)
        m_learnReport = new LearnReportWidget;
    if (!m_quickBack)
        m_quickBack = new QuickBackQuestions;
    if (!m_find)
        m_find = new FindQuestionWidget;
    ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
}

void QuestionsMainUI::createNavigation()
{
    if (!m_navigation) {
        m_navigation = new NavigationForm(this);
        connect(m_navigation, &NavigationForm::sendClickedButtonId, this, &QuestionsMainUI::receiveButtonSlot);
        connect(m_navigation, &NavigationForm::sendHoverIn, this, &QuestionsMainUI::receiveHoverIn);
        connect(m_navigation, &NavigationForm::sendHoverOut, this, &QuestionsMainUI::receiveHoverOut);
    }
    m_navigation->show();
    m_navigation->setGeometry(-m_navigation->width(), 0, m_navigation->width(), height() - 2);
    m_navigation->raise();
    m_navigation->initWidth();
    m_navigation->setColor(m_skinColor);
    m_navigation->expand();
    m_navigation->clickHomePage();
}

void QuestionsMainUI::setSkinColor(QString picture, QString colour)
{
    m_skinColor = colour;
    if (m_navigation) {
        if (!picture.isEmpty())
            m_navigation->setSkin(m_skinPrefix, picture, colour);
        else
            m_navigation->setColor(colour);
    }
    ui->widget_right2->setStyleSheet(QStringLiteral("border:0px;border-image: none;background-color: transparent;"));
    if (m_homePage)
        m_homePage->setSkinColor(colour);
    if (m_examQuestions)
        m_examQuestions->setSkinColor(colour);
    if (m_errorQuestions)
        m_errorQuestions->setSkinColor(colour);
    if (m_collection)
        m_collection->setSkinColor(colour);
    if (m_userText)
        m_userText->setSkinColor(colour);
    if (m_find)
        m_find->setSkinColor(colour);
    if (m_learnReport)
        m_learnReport->setSkinColor(colour);
    if (m_quickBack)
        m_quickBack->setSkinColor(colour);
    if (m_newKnow)
        m_newKnow->setSkinColor(colour);
    if (m_simulated)
        m_simulated->setSkinColor(colour);
    if (m_talk)
        m_talk->setSkinColor(colour);
}

void QuestionsMainUI::refresh()
{
    receiveButtonSlot(m_currentId);
}

void QuestionsMainUI::hideSearchCompleter()
{
    if (m_find)
        m_find->hideCompleter();
}

void QuestionsMainUI::receiveVideoTalk(int modeltype)
{
    if (!m_talk)
        return;
    m_talk->setVideoTalk(modeltype);
    m_talk->openWelcome();
}

SingleQuestionModelFrom *QuestionsMainUI::practicePage() const
{
    return m_practice.data();
}

ProxyReadHtmlWidget *QuestionsMainUI::skillPage() const
{
    return m_skill.data();
}

QWidget *QuestionsMainUI::currentPage() const
{
    QLayoutItem *item = ui->verticalLayout_main->itemAt(0);
    return item ? item->widget() : nullptr;
}

bool QuestionsMainUI::isTitleShown() const
{
    return !ui->widget_title->isHidden();
}

int QuestionsMainUI::roomWidth() const
{
    return ui->widget_right2->maximumWidth();
}

void QuestionsMainUI::clearPageArea()
{
    while (QLayoutItem *item = ui->verticalLayout_main->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->hide();
        delete item;
    }
}

void QuestionsMainUI::showPage(QWidget *page)
{
    ui->verticalLayout_main->addWidget(page);
    page->show();
}

void QuestionsMainUI::retire(QWidget *page)
{
    if (!page)
        return;
    page->hide();
    if (QWidget *holder = page->parentWidget()) {
        if (QLayout *layout = holder->layout())
            layout->removeWidget(page);
    }
    page->disconnect();
    page->deleteLater();
}

void QuestionsMainUI::closeSubForms()
{
    if (m_practice) {
        ui->verticalLayout_main->removeWidget(m_practice);
        retire(m_practice);
        m_practice = nullptr;
    }
}

void QuestionsMainUI::receiveButtonSlot(int id)
{
    ui->widget_title->hide();
    clearPageArea();
    if (m_homePage)
        m_homePage->closePage();
    if (m_find)
        m_find->clearData();
    if (m_newKnow)
        m_newKnow->clearData();
    if (m_errorQuestions)
        m_errorQuestions->clearData();
    if (m_collection)
        m_collection->clearData();
    if (m_userText)
        m_userText->clearData();
    if (m_skill) {
        ui->verticalLayout_main->removeWidget(m_skill);
        retire(m_skill);
        m_skill = nullptr;
    }
    if (m_navigation)
        m_navigation->keepHoverButton(false);
    m_currentId = id;

    switch (id) {
    case 0:
        if (m_homePage) {
            ui->widget_title->show();
            showPage(m_homePage);
            m_homePage->initData();
        }
        break;
    case 1:
        if (m_examQuestions) {
            showPage(m_examQuestions);
            m_examQuestions->initData();
        }
        break;
    case 2:
        if (m_errorQuestions) {
            showPage(m_errorQuestions);
            m_errorQuestions->initData();
        }
        break;
    case 3:
        if (m_collection) {
            showPage(m_collection);
            m_collection->initData();
        }
        break;
    case 4:
        if (m_userText) {
            showPage(m_userText);
            m_userText->initData();
        }
        break;
    case 5:
        if (m_simulated)
            showPage(m_simulated);
        break;
    case 6:
        if (m_talk)
            showPage(m_talk);
        break;
    case 7:
        if (m_find)
            showPage(m_find);
        break;
    case 8:
        if (m_newKnow) {
            showPage(m_newKnow);
            m_newKnow->initData();
        }
        break;
    case 9:
        if (m_quickBack) {
            if (m_quickBack->initData() == 1)
                m_quickBack->setSkinColor(m_skinColor);
            showPage(m_quickBack);
        }
        break;
    case 10:
        if (m_learnReport) {
            if (m_navigation) {
                m_navigation->keepHoverButton(true);
                m_navigation->collapse();
            }
            showPage(m_learnReport);
            m_learnReport->setType(ExamKind::TalkExam);
        }
        break;
    case 11:
        m_skill = new ProxyReadHtmlWidget;
        m_skill->setSkinColor(m_skinColor);
        showPage(m_skill);
        break;
    default:
        break;
    }
    closeSubForms();
}

void QuestionsMainUI::receiveHoverIn(int max, int value)
{
    Q_UNUSED(value)
    if (max >= -157)
        ui->widget_right2->setFixedWidth(max + 158);
}

void QuestionsMainUI::receiveHoverOut(int max, int value)
{
    if (max >= -157)
        ui->widget_right2->setFixedWidth(max + 158);
    if (value == 3)
        ui->widget_right2->setFixedWidth(0);
}

void QuestionsMainUI::receiveStartlearn()
{
    if (m_navigation)
        m_navigation->clickExamQuestions();
}

void QuestionsMainUI::receiveSingleQuestionModelFrom(SqliteData *data, int type, QString twoclass)
{
    if (!data)
        return;
    ui->widget_title->hide();
    if (!m_keptChapter)
        m_keptChapter = new SqliteData;
    m_keptChapter->text[0] = data->text[0];
    m_parentName = twoclass;
    m_chapterType = type;
    closeSubForms();

    auto *page = new SingleQuestionModelFrom;
    m_practice = page;
    connect(page, &SingleQuestionModelFrom::sendQuestionsFormCloseEvent, this, &QuestionsMainUI::receiveSingReturn);
    clearPageArea();
    page->setSkinColor(m_skinColor);
    showPage(page);
    page->start(data, type, twoclass);
}

void QuestionsMainUI::receiveSingReturn(int model)
{
    if (model == 1) {
        receiveButtonSlot(1);
        return;
    }
    if (model != 0)
        return;
    switch (m_chapterType) {
    case 0:
        if (m_examQuestions)
            m_examQuestions->openRow(m_examQuestions->getOpenedRow() + 1);
        break;
    case 2: {
        if (!m_keptChapter)
            break;
        SqliteClass *db = SqliteClass::getSqliteClass();
        if (db->getSiblingCategories(m_keptChapter->text[0].toInt(), m_keptChapter) == -1) {
            qDebug() << db->lastErrorText();
            break;
        }
        receiveSingleQuestionModelFrom(m_keptChapter, 2, m_parentName);
        break;
    }
    default:
        break;
    }
}

void QuestionsMainUI::resizeEvent(QResizeEvent *event)
{
    if (m_navigation)
        m_navigation->setFixedHeight(height() - 2);
    QWidget::resizeEvent(event);
}
