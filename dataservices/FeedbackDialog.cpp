#include "dataservices/FeedbackDialog.h"
#include "ui_FeedbackDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QRegularExpressionValidator>

#include <utility>

#include "core/PublicData.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "dataservices/LoginBaseClass.h"
#include "dataservices/Logging.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/FramelessDialog.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

namespace {
// The phone number that stands for "none given".
const QString kPlaceholderPhone = QStringLiteral("13111111111");
} // namespace

FeedbackDialog::FeedbackDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FeedbackDialog)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);
    // Return (in the phone box, on a reason) submits, as 提交 does. Without a default of its own
    // the dialog took its first button for it, 重新输入, which empties what was typed.
    ui->pushButton_submit->setDefault(true);

    ui->lineEdit_userphonenumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*[1-9][0-9]*$")), this));
    // A key the number refuses (a letter, a space, a sign) is told beside the box, not dropped
    // without a word; the hint goes with the next key the box takes. (A digit past the box's
    // length is refused too, and is no case for the hint.)
    ui->label_phoneHint->hide();
    connect(ui->lineEdit_userphonenumber, &QLineEdit::inputRejected, this, [this] {
        if (ui->lineEdit_userphonenumber->text().size() < ui->lineEdit_userphonenumber->maxLength())
            ui->label_phoneHint->show();
    });
    connect(ui->lineEdit_userphonenumber, &QLineEdit::textEdited, ui->label_phoneHint, &QWidget::hide);

    // The stored number fills the field unless the user has typed one meanwhile.
    m_phoneRead = BankReader::instance().userRecords();
    m_phoneRead
        .then(this, [this](const QVector<UserRecord> &users) {
            if (!users.isEmpty() && users.first().phone != kPlaceholderPhone
                && ui->lineEdit_userphonenumber->text().isEmpty())
                ui->lineEdit_userphonenumber->setText(users.first().phone);
            submitIfAsked();
        })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcServices).noquote() << "FeedbackDialog: stored phone not read:" << error.text;
            submitIfAsked();
        });
    Theme::follow(this, [this] { applySkin(); });
}

void FeedbackDialog::submitIfAsked()
{
    if (std::exchange(m_submitAsked, false))
        on_pushButton_submit_clicked();
}

FeedbackDialog::~FeedbackDialog()
{
    delete m_client;
    delete m_messageBox;
    delete ui;
}

FeedbackDialog *FeedbackDialog::openQuestionReport(QuestionOrigin origin, int queId, const QString &queText,
                                                   QWidget *over)
{
    auto *dialog = new FeedbackDialog(nullptr);
    dialog->setFeedbackType(1);
    dialog->setQuestion(origin, queId, queText);
    // Placed by the program, as the main window places its dialogs: a window left for the
    // window manager to place was put where it chose while Qt still took it for the screen's
    // corner, so the question asked over it (closing with something typed) came up there.
    if (over)
        dialog->move(over->window()->frameGeometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->show();
    return dialog;
}

void FeedbackDialog::setFeedbackType(int type)
{
    m_type = type;
    if (type == 1) {
        ui->widget_changeerrorquestion->show();
        setWindowTitle(QStringLiteral("题目纠错"));
        ui->label_title->setText(
            QStringLiteral("<html><head/><body><p><span style=\" font-size:14pt; font-weight:600;\">题目纠错</span></p></body></html>"));
    } else if (type == 0) {
        ui->widget_changeerrorquestion->hide();
        ui->textEdit->setPlaceholderText(
            QStringLiteral("我们非常感谢您的支持，请在此处填写您的宝贵意见和建议，以便我们更好地完善对您的服务。"));
    }
}

void FeedbackDialog::setQuestion(QuestionOrigin origin, int queId, const QString &queText)
{
    m_questionFlag = origin;
    m_queId = queId;
    m_queText = queText;
}

void FeedbackDialog::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    const QString style =
        QStringLiteral("QPushButton{border-image: none;border-radius:5px;font: 10pt \"微软雅黑\";color: rgb(255, 255, 255);"
                       "background-color: rgba(%1);}QPushButton:hover{background-color: rgba(%2);}")
            .arg(colour, PublicData::lightenColor(colour));
    for (QPushButton *button : {ui->pushButton_clear, ui->pushButton_cancel, ui->pushButton_submit})
        button->setStyleSheet(style);
}

QString FeedbackDialog::tickedReasons() const
{
    const QList<QCheckBox *> boxes{ui->checkBox_missingPicture, ui->checkBox_answerMismatch, ui->checkBox_typo,
                                   ui->checkBox_duplicate, ui->checkBox_otherSubject, ui->checkBox_outsideSyllabus};
    QStringList codes;
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i)->isChecked())
            codes << QString::number(i + 1);
    }
    return codes.join(QLatin1Char(','));
}

void FeedbackDialog::tell(const QString &text, bool wait)
{
    UserNotice::Notice notice{text, nullptr, m_colour};
    if (wait)
        UserNotice::showAndWait(notice);
    else
        UserNotice::showIn(m_messageBox, notice);
}

QString FeedbackDialog::closeQuestionText()
{
    return QStringLiteral("您填写的内容还没有提交，关闭后将不再保留。确定要关闭吗？");
}

bool FeedbackDialog::hasTypedWork() const
{
    if (!ui->textEdit->toPlainText().trimmed().isEmpty())
        return true;
    // A number the user typed (the stored one put in the field is not the user's work).
    if (ui->lineEdit_userphonenumber->isModified() && !ui->lineEdit_userphonenumber->text().isEmpty())
        return true;
    return m_type == 1 && !tickedReasons().isEmpty();
}

void FeedbackDialog::reject()
{
    if (m_closeConfirmed || !hasTypedWork()) {
        QDialog::reject();
        return;
    }
    // What was typed would be gone: the user confirms, or stays with it (取消, close, Esc).
    ChoiceDialog::askBeforeClosing(this, m_closeQuestion, closeQuestionText(), m_colour, [this] {
        m_closeConfirmed = true;
        close();
    });
}

void FeedbackDialog::on_pushButton_clear_clicked()
{
    ui->textEdit->clear();
}

void FeedbackDialog::on_pushButton_cancel_clicked()
{
    close();
}

void FeedbackDialog::on_pushButton_exit_clicked()
{
    close();
}

void FeedbackDialog::on_pushButton_submit_clicked()
{
    // A press before the stored number is in the field is answered once it is.
    if (m_phoneRead.isPending()) {
        m_submitAsked = true;
        return;
    }
    // Reasons count only where they are offered (error reports).
    const QString reasons = m_type == 1 ? tickedReasons() : QString();
    const QString text = ui->textEdit->toPlainText();
    if (text.isEmpty() && reasons.isEmpty()) {
        tell(QStringLiteral("提交的信息不能为空"), true);
        return;
    }
    const QString phone = ui->lineEdit_userphonenumber->text();
    if (phone.isEmpty()) {
        tell(QStringLiteral("联系方式不能为空"), true);
        return;
    }

    if (!m_client) {
        m_client = new LoginBaseClass;
        connect(m_client, &LoginBaseClass::sendUserFinish, this, &FeedbackDialog::receiveUserFinish);
    }
    m_addTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_text = text;

    m_reasons = reasons;
    // The typed number is kept in the stored record, from which the upload takes it; the
    // upload starts once it is stored. When it cannot be stored, the user is told (and
    // acknowledges it before the upload starts, so that its answer cannot cover the notice);
    // the upload then carries the number stored before.
    m_phoneStore = BankWriter::instance().saveUserPhone(phone);
    m_phoneStore
        .then(this, [this](bool) { upload(); })
        .orElse(this, [this](const BankError &error) {
            tell(FailureWords::meet(this, FailureWords::Step::SavePhone, error), true);
            upload();
        });
}

void FeedbackDialog::upload()
{
    // A subject that cannot be read is told through receiveUserFinish.
    if (m_type == 0)
        m_client->UserFeedBack(m_text, m_addTime);
    else
        m_client->UserQuestionError(m_text, m_questionFlag, m_reasons, m_queId, m_queText);
}

void FeedbackDialog::receiveUserFinish(FeedbackAnswer answer, const QString &msg)
{
    if (answer == FeedbackAnswer::Accepted) {
        m_closeConfirmed = true; // the service has it: nothing typed is lost by closing
        tell(QStringLiteral("提交成功"), true);
        close();
        return;
    }
    // A refusal or a failure: the dialog stays with everything typed, for another attempt.
    tell(msg.isEmpty() ? QStringLiteral("提交失败，请稍后重试。") : msg, false);
}



