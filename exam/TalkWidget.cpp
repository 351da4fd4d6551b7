/*
 * Runs the computer-based exam flow from this page. The product code is read asynchronously when
 * the widget is built, and it decides whether the hint label shows and what the candidate dialog
 * gets. openWelcome, or the page's button, fixes the exam kind for one run and then shows the
 * check-in dialog, unless an exam window is already open. Check-in leads to the candidate dialog,
 * which either goes back to check-in or sends an exam index. Both dialogs are created once, kept
 * and deleted with the widget. receiveExam closes the candidate dialog and opens the exam window
 * with the colour and the fixed kind.
 */
#include "exam/TalkWidget.h"
#include "ui_TalkWidget.h"

#include "core/Kinds.h"
#include "core/BankReader.h"
#include "exam/Logging.h"
#include "exam/NewTalkExamForm.h"
#include "exam/TalkScreens.h"
#include "widgets/DialogStyles.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "exam/ExamWindowFlag.h"

TalkWidget::TalkWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TalkWidget)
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
            // An empty code hides the hint through showsHint, yet still marks the code as read, so
            // the flow does not wait forever.
            takeProductCode(QString());
        });
}

void TalkWidget::takeProductCode(const QString &code)
{
    m_productCode = code;
    m_codeRead = true;
    ui->label_dbtype->setVisible(showsHint(code));
    // The candidate dialog may already exist: it was created with m_codeRead false, so it now gets
    // the real code.
    if (m_login)
        m_login->setProductCode(code, true);
    emit productCodeRead();
}

TalkWidget::~TalkWidget()
{
    // The dialogs were created with no parent, so they are deleted here; deleting the QPointer
    // m_box while it is null does nothing.
    delete m_box;
    delete m_login;
    delete m_welcome;
    delete ui;
}

bool TalkWidget::showsHint(const QString &productCode)
{
    // Only the exact one-letter codes M, L and R show the hint; an empty code or any other code
    // hides it.
    return productCode == QLatin1String("M") || productCode == QLatin1String("L") || productCode == QLatin1String("R");
}

bool TalkWidget::isHintShown() const
{
    return !ui->label_dbtype->isHidden();
}

void TalkWidget::setSkinColor(QString colour)
{
    m_colour = colour;
    ui->btn_machine->setStyleSheet(DialogStyles::largeButtonStyle(colour));
}

void TalkWidget::setVideoTalk(ExamKind kind)
{
    m_requestedKind = kind;
}

void TalkWidget::openWelcome()
{
    // Refused calls are counted too.
    ++m_welcomes;
    m_kind = m_requestedKind;
    // The requested kind is used up: after setVideoTalk(VideoTalkExam) and openWelcome, m_kind is
    // VideoTalkExam, but the next openWelcome without setVideoTalk runs TalkExam.
    m_requestedKind = ExamKind::TalkExam;
    if (ExamWindowFlag::isOpen()) {
        refuse();
        return;
    }
    receiveWelcome();
}

void TalkWidget::on_btn_machine_clicked()
{
    // The button always forces TalkExam, even if an earlier setVideoTalk was never used up.
    m_requestedKind = ExamKind::TalkExam;
    openWelcome();
}

void TalkWidget::refuse()
{
    UserNotice::showIn(m_box, {NewTalkExamForm::refusalText(), nullptr, m_colour});
}

void TalkWidget::receiveWelcome()
{
    // The dialog is made on first use and then reused, so the connection exists only once and its
    // signal is not delivered twice.
    if (!m_welcome) {
        m_welcome = new TalkWelcomeDialog(nullptr);
        connect(m_welcome, &TalkWelcomeDialog::sendTalkLogin, this, &TalkWidget::receiveTalkLogin);
    }
    m_welcome->show();
    m_welcome->raise();
}

void TalkWidget::receiveTalkLogin()
{
    if (!m_login) {
        m_login = new TalkLoginDialog(nullptr);
        connect(m_login, &TalkLoginDialog::sendExam, this, &TalkWidget::receiveExam);
        connect(m_login, &TalkLoginDialog::sendTalkWelcome, this, &TalkWidget::receiveWelcome);
        // If the code is not read yet, the dialog gets false here and takeProductCode passes the
        // real code later.
        m_login->setProductCode(m_productCode, m_codeRead);
    }
    m_login->show();
    m_login->raise();
}

void TalkWidget::receiveExam(int index)
{
    if (m_login)
        m_login->close();
    NewTalkExamForm *window = NewTalkExamForm::openWindow(m_colour, m_box);
    // If no window opens, m_exam keeps the previous window, and no exam starts.
    if (!window)
        return;
    m_exam = window;
    // m_kind is the kind fixed by the last openWelcome; m_exam, a QPointer, becomes null once this
    // window is destroyed.
    window->startTalkExam(index, m_kind);
}
