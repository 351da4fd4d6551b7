#include "exam/QuestionTypeTipDialogs.h"
#include "ui_QuestionTypeTipDialog.h"
#include "ui_QuestionTypeTipDialog2.h"
#include "ui_QuestionTypeTipDialog3.h"
#include "ui_QuestionTypeTipDialog4.h"
#include "ui_QuestionTypeTipDialog5.h"

#include <QIcon>

namespace {
// Modal, self-destroying, frameless; the description dialog stays on top, the others carry
// the system-menu hint.
void setUpTipDialog(QDialog *dialog, bool onTop)
{
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlags(Qt::FramelessWindowHint | (onTop ? Qt::WindowStaysOnTopHint : Qt::WindowSystemMenuHint));
    dialog->setWindowTitle(QStringLiteral("提示"));
}
} // namespace

// --- paper and section description -----------------------------------------------------------

QuestionTypeTipDialog::QuestionTypeTipDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog)
{
    ui->setupUi(this);
    setUpTipDialog(this, true);
    setWindowIcon(QIcon(QStringLiteral(":/logo/images/logo/ic_icon.png")));
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog::clickConfirm);
}

QuestionTypeTipDialog::~QuestionTypeTipDialog()
{
    delete ui;
}

void QuestionTypeTipDialog::setPaperSections(const QStringList &names)
{
    m_names = names;
    QStringList lines;
    for (int i = 0; i < names.size(); ++i)
        lines << QStringLiteral("第%1部分：%2").arg(i + 1).arg(names.at(i));
    ui->content->setText(lines.join(QStringLiteral("\r\n")));
    ui->title->setText(QStringLiteral("试卷描述"));
}

void QuestionTypeTipDialog::setTypeDescriptions(const QStringList &descriptions)
{
    m_descriptions = descriptions;
}

QString QuestionTypeTipDialog::titleText() const
{
    return ui->title->text();
}

QString QuestionTypeTipDialog::contentText() const
{
    return ui->content->text();
}

void QuestionTypeTipDialog::clickConfirm()
{
    if (m_step == 0) {
        ui->title->setText(QStringLiteral("题型描述"));
        ui->content->setText(m_descriptions.value(0));
        m_step = 1;
        return;
    }
    close();
}

// --- next-section confirmation ---------------------------------------------------------------

QuestionTypeTipDialog2::QuestionTypeTipDialog2(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog2)
{
    ui->setupUi(this);
    setUpTipDialog(this, false);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog2::clickConfirm);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QuestionTypeTipDialog2::clickCancel);
}

QuestionTypeTipDialog2::~QuestionTypeTipDialog2()
{
    delete ui;
}

void QuestionTypeTipDialog2::setIndex(int index)
{
    m_index = index;
}

void QuestionTypeTipDialog2::setContent(const QString &description, const QString &leavingName,
                                        const QString &nextName)
{
    ui->content->setText(QStringLiteral("进入[%1]后，[%2]部分已答题目无法修改。\n\n%3\n\n是否进[%4]答题？")
                             .arg(nextName, leavingName, description, nextName));
}

QString QuestionTypeTipDialog2::contentText() const
{
    return ui->content->text();
}

void QuestionTypeTipDialog2::clickConfirm()
{
    emit sendNextSignal(m_index);
    close();
}

void QuestionTypeTipDialog2::clickCancel()
{
    close();
}

// --- submit confirmation ---------------------------------------------------------------------

QuestionTypeTipDialog3::QuestionTypeTipDialog3(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog3)
{
    ui->setupUi(this);
    setUpTipDialog(this, false);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog3::clickConfirm);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QuestionTypeTipDialog3::clickCancel);
}

QuestionTypeTipDialog3::~QuestionTypeTipDialog3()
{
    delete ui;
}

void QuestionTypeTipDialog3::setContent(const QString &text)
{
    ui->content->setText(text);
}

QString QuestionTypeTipDialog3::contentText() const
{
    return ui->content->text();
}

void QuestionTypeTipDialog3::clickConfirm()
{
    emit sendSignal(m_index);
    close();
}

void QuestionTypeTipDialog3::clickCancel()
{
    close();
}

// --- score -----------------------------------------------------------------------------------

QuestionTypeTipDialog4::QuestionTypeTipDialog4(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog4)
{
    ui->setupUi(this);
    setUpTipDialog(this, false);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog4::clickConfirm);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QuestionTypeTipDialog4::clickCancel);
}

QuestionTypeTipDialog4::~QuestionTypeTipDialog4()
{
    delete ui;
}

void QuestionTypeTipDialog4::setContent(const QString &text)
{
    ui->content->setText(text);
}

QString QuestionTypeTipDialog4::contentText() const
{
    return ui->content->text();
}

void QuestionTypeTipDialog4::clickConfirm()
{
    close();
}

void QuestionTypeTipDialog4::clickCancel()
{
    close();
}

// --- refused move ----------------------------------------------------------------------------

QuestionTypeTipDialog5::QuestionTypeTipDialog5(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog5)
{
    ui->setupUi(this);
    setUpTipDialog(this, false);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog5::clickConfirm);
}

QuestionTypeTipDialog5::~QuestionTypeTipDialog5()
{
    delete ui;
}

void QuestionTypeTipDialog5::setContent(const QString &text)
{
    ui->content->setText(text);
}

QString QuestionTypeTipDialog5::contentText() const
{
    return ui->content->text();
}

void QuestionTypeTipDialog5::clickConfirm()
{
    close();
}
