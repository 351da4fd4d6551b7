/*
 * Drives the page's entry flow to the exam window. The constructor asks the bank reader for the
 * product code asynchronously; when it arrives, or fails and counts as empty, the hint is shown or
 * hidden and the candidate screen's start is unlocked. openWelcome fixes the exam kind for one
 * flow and refuses while an exam window is open; otherwise it shows the check-in dialog, which is
 * created once and reused. Its login signal brings up the candidate dialog, whose sendExam opens
 * the exam window with that kind.
 */
#include "exam/ComputerExamWidget.h"
#include "ui_ComputerExamWidget.h"

#include "core/Kinds.h"
#include "core/BankReader.h"
#include "exam/Logging.h"
#include "exam/ComputerExamForm.h"
#include "exam/ComputerExamScreens.h"
#include "widgets/DialogStyles.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "exam/ExamWindowFlag.h"
#include "widgets/Theme.h"

ComputerExamWidget::ComputerExamWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ComputerExamWidget)
{
    ui->setupUi(this);
    // The hint shows once the product code is read; the candidate screen starts no exam before.
    ui->label_dbtype->setVisible(false);
    m_code = BankReader::instance().productCode();
    m_code
        .then(this, [this](const QString &code) { takeProductCode(code); })
        .orElse(this, [this](const BankError &error) {
            // Read as no code: no hint, no choice of level.
            qCWarning(lcExam) << error.text;
            takeProductCode(QString());
        });
    Theme::follow(this, [this] { applySkin(); });
}

void ComputerExamWidget::takeProductCode(const QString &code)
{
    m_productCode = code;
    m_codeRead = true;
    // A candidate screen created before the code arrived was given known false, and this call
    // enables its start.
    ui->label_dbtype->setVisible(showsHint(code));
    if (m_login)
        m_login->setProductCode(code, true);
    emit productCodeRead();
}

ComputerExamWidget::~ComputerExamWidget()
{
    // The dialogs have no parent, so they go only here.
    delete m_box;
    delete m_login;
    delete m_welcome;
    delete ui;
}

bool ComputerExamWidget::showsHint(const QString &productCode)
{
    return productCode == QLatin1String("M") || productCode == QLatin1String("L") || productCode == QLatin1String("R");
}

bool ComputerExamWidget::isHintShown() const
{
    return !ui->label_dbtype->isHidden();
}

void ComputerExamWidget::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    ui->btn_machine->setStyleSheet(DialogStyles::largeButtonStyle(colour));
}

void ComputerExamWidget::setVideoComputerExam(ExamKind kind)
{
    m_requestedKind = kind;
}

void ComputerExamWidget::openWelcome()
{
    // Counted and taken before the open-window check, so a refused call still counts and still
    // consumes the requested kind.
    ++m_welcomes;
    m_kind = m_requestedKind;
    m_requestedKind = ExamKind::ComputerExam;
    if (ExamWindowFlag::isOpen()) {
        refuse();
        return;
    }
    receiveWelcome();
}

void ComputerExamWidget::on_btn_machine_clicked()
{
    // Drops a video kind requested but not yet used, so this button always gives the question
    // bank's exam.
    m_requestedKind = ExamKind::ComputerExam;
    openWelcome();
}

void ComputerExamWidget::refuse()
{
    ComputerExamForm::refuseSecond(m_box, m_colour);
}

void ComputerExamWidget::receiveWelcome()
{
    if (!m_welcome) {
        m_welcome = new ComputerExamWelcomeDialog(nullptr);
        connect(m_welcome, &ComputerExamWelcomeDialog::sendComputerExamLogin, this, &ComputerExamWidget::receiveComputerExamLogin);
    }
    m_welcome->show();
    m_welcome->raise();
}

void ComputerExamWidget::receiveComputerExamLogin()
{
    if (!m_login) {
        m_login = new ComputerExamLoginDialog(nullptr);
        connect(m_login, &ComputerExamLoginDialog::sendExam, this, &ComputerExamWidget::receiveExam);
        connect(m_login, &ComputerExamLoginDialog::sendComputerExamWelcome, this, &ComputerExamWidget::receiveWelcome);
        // Only at creation; a code read later reaches the dialog through takeProductCode.
        m_login->setProductCode(m_productCode, m_codeRead);
    }
    m_login->show();
    m_login->raise();
}

void ComputerExamWidget::receiveExam(int index)
{
    if (m_login)
        m_login->close();
    ComputerExamForm *window = ComputerExamForm::openWindow(m_box);
    // A null window means none was opened, and the last exam window stays as it was.
    if (!window)
        return;
    m_exam = window;
    // The index is 2 when the bank offers no level choice, or 0 or 1 from the title-level window.
    window->startComputerExam(index, m_kind);
}
