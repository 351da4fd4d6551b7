#include "exam/ComputerExamForm.h"
#include "ui_ComputerExamForm.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>

#include "cells/LetterKeyRouter.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/PublicData.h"
#include "exam/ComputerExamFormText.h"
#include "exam/ExamReport.h"
#include "exam/HelpDialog.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "platform/DesktopCalculator.h"
#include "platform/FocusFrame.h"
#include "platform/FreedMemory.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/WaitingForm.h"
#include "exam/ExamWindowFlag.h"
#include "widgets/Theme.h"

namespace ComputerExamFormText {

const QString kCountText = QStringLiteral("试题总数：%1题      已答：%2题");

// The answer card's legend: its picture (ic_card_status before hand-in, ic_card_status2 after).
const QString kLegendStyle = QStringLiteral("border-image: url(:/machine/images/machine/%1.png);");

} // namespace ComputerExamFormText

using namespace ComputerExamFormText;

namespace {
// The exam window that is open (one at a time).
QPointer<ComputerExamForm> s_open;

// Config.ini: the calculators tried, ";"-separated entries of a program and its arguments.
const QString kCalculatorsKey = QStringLiteral("Exam/Calculators");

const QString kMaxStyle = QStringLiteral(
    "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_normal.png);}"
    "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_hover.png);}");
const QString kRestoreStyle = QStringLiteral(
    "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_normal.png);}"
    "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_hover.png);}");
} // namespace

ComputerExamForm::ComputerExamForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ComputerExamForm)
{
    // A frameless window with its own window buttons in the candidate band, which moves it:
    // with or without a window manager it can be closed (Esc too, as the close button asks).
    FramelessDialog::setUp(this, FramelessDialog::Kind::Window,
                           FramelessDialog::Option::DeleteOnClose | FramelessDialog::Option::MinMaxButtons, [this] {
                               ui->setupUi(this);
                               // The card's legend takes its picture once the form has put it in the
                               // card's scroll area: a sheet of its own while the form moves it there
                               // would have it polished a second time before its first polish.
                               ui->label->setStyleSheet(kLegendStyle.arg(QStringLiteral("ic_card_status")));
                           });
    WindowMove::attach(this, [this](const QPoint &at) { return ui->widget_titleBar->geometry().contains(at); });
    // Opens centred in the screen's room, at most that size: its question and card scroll.
    ScreenRoom::keepInside(this, ScreenRoom::Centre);

    connect(ui->widget_cellform, &ScrollAreaCellForm::sendScrollState, this, &ComputerExamForm::receiveState);

    m_calculator = new DesktopCalculator(this);
    m_calculator->setPrograms(
        DesktopCalculator::programsFromSetting(PublicData::getPublicData()->getConfigValue(kCalculatorsKey)));

    // The arrow keys belong to the previous and next buttons: the card and the question's
    // scroll areas take no keyboard focus (they scroll with the wheel and their bars).
    ui->scrollArea->setFocusPolicy(Qt::NoFocus);
    for (QScrollArea *area : ui->widget_cellform->findChildren<QScrollArea *>())
        area->setFocusPolicy(Qt::NoFocus);

    // Letter keys answer the question shown, unless the viewer brings its own router.
    // ← and → move at once: a letter typed right after answers the question the move shows.
    LetterKeyRouter *letters = findChild<LetterKeyRouter *>();
    if (!letters)
        letters = new LetterKeyRouter(this);
    letters->addMoveButton(ui->btn_last);
    letters->addMoveButton(ui->btn_next);
    // Every button takes Tab: the bar's buttons (their keys in their tool tips), then the window
    // buttons of the band. The window opens with the focus on 下一题, so Return moves on and no
    // key of a window button acts by chance.
    QWidget::setTabOrder(ui->btn_submit, ui->btn_min);
    QWidget::setTabOrder(ui->btn_min, ui->btn_max);
    QWidget::setTabOrder(ui->btn_max, ui->btn_close);
    ui->btn_next->setFocus(Qt::OtherFocusReason);

    ui->label_question_count->setText(kCountText);
    ExamWindowFlag::setOpen(true);
    s_open = this;
    Theme::follow(this, [this] { applySkin(); });
}

ComputerExamForm::~ComputerExamForm()
{
    // A window that goes without being closed (its owner deletes it) is not open either.
    if (s_open == this)
        ExamWindowFlag::setOpen(false);
    // A paper still being drawn stops at its next row on its own thread; nothing of it arrives.
    m_types.drop();
    m_present.drop();
    m_fixedSections.drop();
    m_paper.drop();
    delete m_emptyBox;
    delete m_submittedBox;
    // The paper, its cells and its answer card are freed with the window.
    FreedMemory::giveBackSoon();
    for (QDialog *dialog : std::initializer_list<QDialog *>{m_paperDialog, m_nextDialog, m_submitDialog,
                                                             m_scoreDialog, m_ruleDialog, m_quitDialog}) {
        if (dialog)
            dialog->close();
    }
    delete m_help;
    delete m_timer;
    delete m_report; // waits for a report being saved
    delete ui;
}

QString ComputerExamForm::refusalText()
{
    return QStringLiteral("不能同时打开两个考试窗口。");
}

ComputerExamForm *ComputerExamForm::openWindow(QPointer<MyMessageBox> &refusalBox)
{
    if (ExamWindowFlag::isOpen()) {
        refuseSecond(refusalBox, Theme::current().color());
        return nullptr;
    }
    auto *window = new ComputerExamForm(nullptr);
    window->show();
    return window;
}

void ComputerExamForm::refuseSecond(QPointer<MyMessageBox> &refusalBox, const QString &colour)
{
    // The exam window open already may lie behind another: it comes to the front, and the
    // message over it says why no second one opens.
    FocusFrame::bringForward(s_open);
    UserNotice::showIn(refusalBox, {refusalText(), nullptr, colour});
}

void ComputerExamForm::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    ui->widget_cellform->setConfigStyle(CellMode::Exam);
    ui->widget_cellform->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
}

ScrollAreaCellForm *ComputerExamForm::viewer() const
{
    return ui->widget_cellform;
}

// --- calculator and help ---------------------------------------------------------------------

void ComputerExamForm::on_pushButton_calculator_clicked()
{
    m_calculator->open();
}

void ComputerExamForm::on_pushButton_help_clicked()
{
    delete m_help;
    m_help = new HelpDialog(nullptr);
    m_help->setTypeDescription(m_sections.value(m_rules.section()).description);
    m_help->show();
}

// --- window ----------------------------------------------------------------------------------

QString ComputerExamForm::quitQuestionText()
{
    // The answers live in the window only: nothing of them is in the bank or in a learning
    // record until the paper is handed in.
    return QStringLiteral("考试尚未交卷，退出后本次考试的答案将全部丢失，也不会记入学习报告。确定要退出吗？");
}

void ComputerExamForm::closeEvent(QCloseEvent *event)
{
    // Answers of a paper not handed in would be gone: the candidate confirms first.
    if (!m_quitConfirmed && !m_rules.isSubmitted() && !m_loading && m_rules.hasAnswers()) {
        event->ignore();
        if (!m_quitDialog || !m_quitDialog->isVisible()) {
            m_quitDialog = new ExamTipDialog(ExamTipDialog::Kind::Submit, nullptr);
            m_quitDialog->setContent(quitQuestionText());
            connect(m_quitDialog.data(), &ExamTipDialog::confirmed, this, [this] {
                m_quitConfirmed = true;
                close(); // the window is deleted later, the question closes itself
            });
        }
        m_quitDialog->show();
        m_quitDialog->raise();
        return;
    }
    ExamWindowFlag::setOpen(false);
    m_types.drop();
    m_present.drop();
    m_fixedSections.drop();
    m_paper.drop();
    event->accept();
}

void ComputerExamForm::on_btn_min_clicked()
{
    showMinimized();
}

void ComputerExamForm::on_btn_max_clicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void ComputerExamForm::on_btn_close_clicked()
{
    close();
}

void ComputerExamForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        ui->btn_max->setStyleSheet(isMaximized() ? kRestoreStyle : kMaxStyle);
        ui->btn_max->setToolTip(isMaximized() ? QStringLiteral("还原") : QStringLiteral("最大化"));
    }
    QWidget::changeEvent(event);
}

void ComputerExamForm::resizeEvent(QResizeEvent *event)
{
    // The window buttons keep to the band's right end.
    const int right = width() - 10;
    ui->btn_close->move(right - ui->btn_close->width(), ui->btn_close->y());
    ui->btn_max->move(ui->btn_close->x() - ui->btn_max->width(), ui->btn_max->y());
    ui->btn_min->move(ui->btn_max->x() - ui->btn_min->width(), ui->btn_min->y());
    if (m_waiting)
        m_waiting->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}
