#include "exam/ComputerExamScreens.h"
#include "ui_RadioExamForm.h"
#include "ui_ComputerExamLoginDialog.h"
#include "ui_ComputerExamWelcomeDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QShortcut>

#include "platform/FramelessWindow.h"
#include "platform/ScreenRoom.h"
#include "widgets/SheetPictures.h"

// --- title level -----------------------------------------------------------------------------

RadioExamForm::RadioExamForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RadioExamForm)
{
    // A small dialog with the desktop's frame (it has no title bar of its own): its flags, then
    // its form.
    FramelessWindow::setUp(this, FramelessWindow::Type::Dialog,
                           FramelessWindow::Hint::StaysOnTop | FramelessWindow::Hint::DesktopFrame,
                           [this] { ui->setupUi(this); });
    setAttribute(Qt::WA_DeleteOnClose);
    // It has no parent: without a window manager it would open in the screen's corner, away
    // from the check-in screen it answers; centred in the room as that screen is.
    ScreenRoom::keepInside(this, ScreenRoom::Centre);
    // Return on a title level chooses it, as 确定 does.
    ui->pushButton_ok->setDefault(true);
}

RadioExamForm::~RadioExamForm()
{
    delete ui;
}

void RadioExamForm::on_pushButton_ok_clicked()
{
    const int level = ui->radioButton_deputySenior->isChecked() ? 1 : 0;
    emit sendRadioExam(0, level);
    close();
}

void RadioExamForm::on_pushButton_cancel_clicked()
{
    emit sendRadioExam(1, 0);
    close();
}

void RadioExamForm::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        on_pushButton_cancel_clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- check-in --------------------------------------------------------------------------------

ComputerExamWelcomeDialog::ComputerExamWelcomeDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ComputerExamWelcomeDialog)
{
    // The screen's large pictures, premultiplied already (widgets/SheetPictures.h).
    SheetPictures::prepare();
    ui->setupUi(this);
    setModal(true);
    setWindowTitle(QStringLiteral("人机对话欢迎"));
    // Centred in the screen's room, at most that size (what it shows ends 580 px down).
    ScreenRoom::keepInside(this, ScreenRoom::Centre);
    ui->lineEdit->clearFocus();
    ui->lineEdit->setFocusPolicy(Qt::ClickFocus);
}

ComputerExamWelcomeDialog::~ComputerExamWelcomeDialog()
{
    delete ui;
}

void ComputerExamWelcomeDialog::on_btn_login_clicked()
{
    close();
    emit sendComputerExamLogin();
}

void ComputerExamWelcomeDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
}

// --- candidate -------------------------------------------------------------------------------

ComputerExamLoginDialog::ComputerExamLoginDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ComputerExamLoginDialog)
{
    // The screen's large pictures, premultiplied already (widgets/SheetPictures.h).
    SheetPictures::prepare();
    ui->setupUi(this);
    setModal(false);
    ScreenRoom::keepInside(this, ScreenRoom::Centre);
    // The start button reads "开始考试(→)": the arrow key starts the exam as the button does.
    auto *start = new QShortcut(QKeySequence(Qt::Key_Right), this);
    start->setContext(Qt::WindowShortcut);
    start->setAutoRepeat(false);
    connect(start, &QShortcut::activated, ui->btn_beginmachine, &QPushButton::click);
}

ComputerExamLoginDialog::~ComputerExamLoginDialog()
{
    delete ui;
}

bool ComputerExamLoginDialog::offersLevelChoice(const QString &productCode)
{
    static const QStringList codes{QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("H"), QStringLiteral("S"),
                                   QStringLiteral("Q")};
    return codes.contains(productCode);
}

void ComputerExamLoginDialog::setProductCode(const QString &code, bool known)
{
    m_code = code;
    ui->btn_beginmachine->setEnabled(known);
}

void ComputerExamLoginDialog::on_btn_beginmachine_clicked()
{
    if (!offersLevelChoice(m_code)) {
        emit sendExam(2);
        return;
    }
    m_radio = new RadioExamForm(nullptr);
    connect(m_radio.data(), &RadioExamForm::sendRadioExam, this, &ComputerExamLoginDialog::receiveRadioExam);
    m_radio->show();
}

void ComputerExamLoginDialog::on_btn_relogin_clicked()
{
    close();
    emit sendComputerExamWelcome();
}

void ComputerExamLoginDialog::receiveRadioExam(int buttontype, int index)
{
    if (buttontype == 0) {
        emit sendExam(index);
        close();
    } else if (buttontype == 1) {
        close();
    }
}

void ComputerExamLoginDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void ComputerExamLoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (ui->btn_beginmachine->isEnabled())
        ui->btn_beginmachine->setFocus(Qt::OtherFocusReason);
}
