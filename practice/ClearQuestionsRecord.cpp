#include "practice/ClearQuestionsRecord.h"
#include "ui_ClearQuestionsRecord.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>

#include "widgets/DialogStyles.h"
#include "widgets/FailureWords.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

ClearQuestionsRecord::ClearQuestionsRecord(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ClearQuestionsRecord)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);
    ui->label_message->setWordWrap(true);
    ui->progressBar->hide();
    ui->label_tishi->hide();
    Theme::follow(this, [this] { applySkin(); });
}

ClearQuestionsRecord::~ClearQuestionsRecord()
{
    // The dialog closes only once its clearing has reported; a clearing still under way when it
    // is deleted (the program ending) is dropped: it rolls back at its next group.
    m_clear.drop();
    delete ui;
}

void ClearQuestionsRecord::applySkin()
{
    const QString colour = Theme::current().color();
    const QString buttons = DialogStyles::textButtonStyle(colour)
                            + QStringLiteral("QPushButton:disabled{background-color: rgb(190, 190, 190);}");
    ui->pushButton_save->setStyleSheet(buttons);
    ui->pushButton_cancel->setStyleSheet(buttons);
    ui->progressBar->setStyleSheet(
        QStringLiteral("QProgressBar{border:none;border-image: none;background-color: rgb(230, 230, 230);"
                       "border-radius:7px;text-align:center;min-height:15px;}"
                       "QProgressBar::chunk {background-color: rgba(%1);border-radius:7px;}")
            .arg(colour));
}

void ClearQuestionsRecord::setCateId(int cateId)
{
    m_cateId = cateId;
}

void ClearQuestionsRecord::setBusy(bool busy)
{
    m_clearing = busy;
    ui->pushButton_save->setEnabled(!busy);
    ui->pushButton_cancel->setEnabled(!busy);
    ui->pushButton_exit->setEnabled(!busy);
    ui->checkBox_question->setEnabled(!busy);
    ui->checkBox_fav->setEnabled(!busy);
    ui->checkBox_note->setEnabled(!busy);
}

void ClearQuestionsRecord::on_pushButton_save_clicked()
{
    if (m_clearing)
        return;
    const bool answers = ui->checkBox_question->isChecked();
    const bool favourites = ui->checkBox_fav->isChecked();
    const bool notes = ui->checkBox_note->isChecked();
    if (!answers && !favourites && !notes) {
        ui->label_tishi->setText(QStringLiteral("您未选择要清除的项！"));
        ui->label_tishi->show();
        return;
    }
    ui->label_tishi->hide();
    ui->progressBar->setValue(0);
    ui->progressBar->show();
    m_clear = BankWriter::instance().clearRecords(m_cateId, RecordsToClear{answers, favourites, notes});
    m_clear.onPart(this, [this](ClearProgress progress) { receiveClearQuestions(progress.total, progress.done); })
        .then(this, [this](int) {
            setBusy(false);
            close();
        })
        .orElse(this, [this](const BankError &error) {
            // Nothing of the section was cleared: the dialog stays for another try, and a box
            // above it says why (its line holds a few words only).
            setBusy(false);
            ui->label_tishi->setText(QStringLiteral("记录没有清除。"));
            FailureWords::tell(this, FailureWords::Step::ClearRecords, error);
            ui->progressBar->hide();
            ui->label_tishi->show();
        });
    setBusy(true);
}

void ClearQuestionsRecord::on_pushButton_cancel_clicked()
{
    close();
}

void ClearQuestionsRecord::on_pushButton_exit_clicked()
{
    close();
}

void ClearQuestionsRecord::receiveClearQuestions(int max, int value)
{
    ui->progressBar->setRange(0, max);
    ui->progressBar->setValue(value);
}

void ClearQuestionsRecord::closeEvent(QCloseEvent *event)
{
    // A running clear is never cut off: the dialog stays until its result.
    if (m_clearing) {
        event->ignore();
        return;
    }
    emit sendUpdateClear();
    QDialog::closeEvent(event);
}

void ClearQuestionsRecord::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog behind the close event's back while a clear runs.
    if (event->key() == Qt::Key_Escape) {
        if (!m_clearing)
            close();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ClearQuestionsRecord::paintEvent(QPaintEvent *)
{
}
