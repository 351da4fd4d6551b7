#include "questionbank/NavigationForm.h"
#include "ui_NavigationForm.h"

#include <QDebug>
#include <QEvent>
#include <QTimeLine>

#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "questionbank/Logging.h"
#include "widgets/PushButton.h"
#include "widgets/Theme.h"

namespace {
const QString kMaskBase = QStringLiteral(":/QuestionsUI/images/QuestionsUI/ButtonMask");

// Icon base of each page, in the order of BankPages::all.
const char *const kIcons[12] = {
    ":/QuestionsUI/images/QuestionsUI/homepage",        ":/QuestionsUI/images/QuestionsUI/examquestions",
    ":/QuestionsUI/images/QuestionsUI/errorquestions",  ":/QuestionsUI/images/QuestionsUI/collection",
    ":/QuestionsUI/images/QuestionsUI/usertext",        ":/QuestionsUI/images/QuestionsUI/simulatedexaminatin",
    ":/QuestionsUI/images/QuestionsUI/talk",            ":/QuestionsUI/images/QuestionsUI/findquestions",
    ":/QuestionsUI/images/QuestionsUI/newknow",         ":/QuestionsUI/images/QuestionsUI/quickbackquestions",
    ":/QuestionsUI/images/QuestionsUI/learnreport",     ":/Brisa/images/Brisa/jineng",
};
} // namespace

NavigationForm::NavigationForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NavigationForm)
{
    ui->setupUi(this);
    ui->pushButton_hover->installEventFilter(this);

    const PublicData *data = PublicData::getPublicData();
    ui->pushButton_ReadHtml->setVisible(hasSkillPractice(InstalledEdition::current().edition()));
    const bool shortGoods = data->sysTypeGoods == QLatin1String("S");
    for (QPushButton *b : {static_cast<QPushButton *>(ui->pushButton_ErrorQuestion),
                           static_cast<QPushButton *>(ui->pushButton_SimulatedExamination),
                           static_cast<QPushButton *>(ui->pushButton_computerExam),
                           static_cast<QPushButton *>(ui->pushButton_xuexibaogao)})
        b->setVisible(!shortGoods);
    connect(&Theme::current(), &Theme::changed, this, &NavigationForm::applySkin);
}

NavigationForm::~NavigationForm()
{
    delete m_timeLineIn;
    delete m_timeLineOut;
    delete ui;
}

QList<PushButton *> NavigationForm::formButtons() const
{
    return {ui->pushButton_HomePage,  ui->pushButton_ExamQuestions,         ui->pushButton_ErrorQuestion,
            ui->pushButton_Collection, ui->pushButton_UserText,             ui->pushButton_SimulatedExamination,
            ui->pushButton_computerExam,       ui->pushButton_FindQuestion,         ui->pushButton_wenguzhixin,
            ui->pushButton_kuaisubeiti, ui->pushButton_xuexibaogao,         ui->pushButton_ReadHtml};
}

PushButton *NavigationForm::button(BankPage page) const
{
    return formButtons().value(BankPages::toButtonIndex(page));
}

QPushButton *NavigationForm::hoverButton() const
{
    return ui->pushButton_hover;
}

void NavigationForm::initWidth()
{
    m_slideWidth = width();
}

void NavigationForm::initButtons()
{
    if (m_buttonsReady)
        return;
    setUpButtons();
    ui->pushButton_HomePage->click();
}

void NavigationForm::setUpButtons()
{
    if (m_buttonsReady)
        return;
    m_buttonsReady = true;
    const QList<PushButton *> buttons = formButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        PushButton *b = buttons.at(i);
        b->setPicName(kMaskBase, QString::fromLatin1(kIcons[i]));
        b->setIndex(BankPages::toButtonIndex(BankPages::all[std::size_t(i)]));
        // Each page of the module is reached by Tab and opened with Space or Return; a bar
        // slid out comes back in when one of its buttons takes the focus.
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, b] { receiveButtonSlot(b); });
        m_buttons << b;
    }
    // The bar takes the skin with its buttons (and follows it from the constructor on).
    setStyleSheet(QStringLiteral("QWidget{border:0px;border-image: none;background-color: none;}"));
    applySkin();
}

void NavigationForm::applySkin()
{
    for (PushButton *b : qAsConst(m_buttons))
        b->setState(BankPages::fromButtonIndex(b->getIndex()) == m_selected ? 2 : 0);
    ui->widget_left->setStyleSheet(QStringLiteral("QWidget{border-image: none;\tbackground-color:rgba(%1);}")
                                       .arg(Theme::current().light()));
    m_picture = Theme::current().name();
    styleHoverButton();
}

void NavigationForm::styleHoverButton()
{
    // Until a skin names its pictures the arrow keeps the form's own look.
    if (m_picture.isEmpty())
        return;
    const QString image = QStringLiteral(":/Skin/images/Skin/%1%2").arg(m_picture,
                                                       m_expanded ? QStringLiteral("_in.png") : QStringLiteral("_out.png"));
    ui->pushButton_hover->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1); }").arg(image));
}

void NavigationForm::keepHoverButton(bool keep)
{
    m_keepArrow = keep;
    ui->pushButton_hover->setVisible(keep);
}

void NavigationForm::clickHomePage()
{
    ui->pushButton_HomePage->click();
}

void NavigationForm::clickExamQuestions()
{
    ui->pushButton_ExamQuestions->click();
}

void NavigationForm::showSelected(BankPage page)
{
    for (PushButton *b : qAsConst(m_buttons))
        b->setState(BankPages::fromButtonIndex(b->getIndex()) == page ? 2 : 0);
    m_selected = page;
}

void NavigationForm::receiveButtonSlot(PushButton *button)
{
    const std::optional<BankPage> page = button ? BankPages::fromButtonIndex(button->getIndex()) : std::nullopt;
    if (!page)
        return;
    if (m_selected && *page != *m_selected) {
        if (PushButton *previous = this->button(*m_selected))
            previous->setState(0);
    }
    button->setState(2);
    m_selected = page;
    emit pageChosen(*page);
}

void NavigationForm::createTimeLines()
{
    m_frameCount = 3;
    // A running time line may be the one whose step led here: stop it, delete it later.
    for (QPointer<QTimeLine> *line : {&m_timeLineIn, &m_timeLineOut}) {
        if (*line) {
            (*line)->stop();
            (*line)->disconnect(this);
            (*line)->deleteLater();
        }
    }
    auto makeLine = [this](void (NavigationForm::*slot)(int)) {
        auto *line = new QTimeLine(300, this);
        line->setEasingCurve(QEasingCurve::Linear);
        line->setFrameRange(0, m_frameCount);
        connect(line, &QTimeLine::frameChanged, this, slot);
        return line;
    };
    m_timeLineIn = makeLine(&NavigationForm::SLOTTimerHoverIn);
    m_timeLineOut = makeLine(&NavigationForm::SLOTTimerHoverOut);
}

void NavigationForm::expand()
{
    m_mouseLeft = false;
    m_collapseOnceIn = false;
    if (m_expanded || m_sliding)
        return;
    createTimeLines();
    m_expanded = true;
    styleHoverButton();
    m_sliding = true;
    m_timeLineIn->start();
}

void NavigationForm::collapse()
{
    m_mouseLeft = true;
    if (!m_expanded || m_sliding)
        return;
    m_expanded = false;
    styleHoverButton();
    m_sliding = true;
    // The slide-out line exists once the bar has slid in.
    if (!m_timeLineOut)
        createTimeLines();
    m_timeLineOut->start();
}

void NavigationForm::collapseForPage()
{
    // A page that takes the bar's room, chosen while the bar slides in (by keys, as the bar
    // opens for them): the bar slides out once it is in, so that it never stays over the page.
    if (m_expanded && m_sliding)
        m_collapseOnceIn = true;
    else
        collapse();
}

void NavigationForm::SLOTTimerHoverIn(int value)
{
    takeTabAgain();
    int x;
    if (value == 3) {
        m_sliding = false;
        x = 1;
    } else {
        x = this->x() + m_slideWidth / m_frameCount;
    }
    move(x, 0);
    qCDebug(lcQuestionBank) << "hoverIn:" << x << value;
    emit sendHoverIn(x, value);
    if (value == 3 && m_collapseOnceIn) {
        m_collapseOnceIn = false;
        collapse();
    }
}

void NavigationForm::SLOTTimerHoverOut(int value)
{
    int x;
    if (value == 3) {
        m_sliding = false;
        x = -160;
        // Slid out of the window, its buttons leave the Tab chain: Tab from the arrow, the one
        // part still in view, never lands on a button out of sight (keys still on one go to the
        // arrow first).
        QWidget *keys = window()->focusWidget();
        if (keys && ui->widget_left->isAncestorOf(keys) && ui->pushButton_hover->isVisible())
            ui->pushButton_hover->setFocus(Qt::OtherFocusReason);
        leaveTabChain();
    } else {
        x = this->x() - m_slideWidth / m_frameCount;
    }
    move(x, 0);
    qCDebug(lcQuestionBank) << "hoverOut:" << x << value;
    emit sendHoverOut(x, value);
}

void NavigationForm::leaveTabChain()
{
    // Out of Tab's way only: the buttons stay enabled, so the pages that choose one by code (the
    // home page's chapter practice, say) still reach it while the column is out of sight.
    const QList<QWidget *> children = ui->widget_left->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->focusPolicy() & Qt::TabFocus) {
            m_tabTaken.append({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
}

void NavigationForm::takeTabAgain()
{
    for (const TabTaken &t : qAsConst(m_tabTaken)) {
        if (t.widget)
            t.widget->setFocusPolicy(t.policy);
    }
    m_tabTaken.clear();
}

void NavigationForm::on_pushButton_hover_clicked()
{
    if (m_expanded)
        collapse();
    else
        expand();
}

void NavigationForm::enterEvent(QEvent *event)
{
    ui->pushButton_hover->show();
    QWidget::enterEvent(event);
}

void NavigationForm::leaveEvent(QEvent *event)
{
    if (!m_keepArrow)
        ui->pushButton_hover->hide();
    m_mouseLeft = true;
    QWidget::leaveEvent(event);
}

bool NavigationForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && !m_expanded && m_buttons.contains(static_cast<PushButton *>(watched)))
        expand();
    if (watched == ui->pushButton_hover && event->type() == QEvent::Enter && m_mouseLeft && !m_sliding) {
        expand();
        m_mouseLeft = false;
    }
    return QWidget::eventFilter(watched, event);
}
