#include "exam/QuestionTypeTipDialogs.h"
#include "ui_QuestionTypeTipDialog.h"
#include "ui_QuestionTypeTipDialog2.h"
#include "ui_QuestionTypeTipDialog3.h"
#include "ui_QuestionTypeTipDialog4.h"
#include "ui_QuestionTypeTipDialog5.h"

#include <QIcon>

ExamTipDialog::ExamTipDialog(QWidget *parent)
    : QDialog(parent)
{
}

void ExamTipDialog::setUp(bool onTop, QLabel *content)
{
    m_content = content;
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint | (onTop ? Qt::WindowStaysOnTopHint : Qt::WindowSystemMenuHint));
    setWindowTitle(QStringLiteral("提示"));
}

void ExamTipDialog::setContent(const QString &text)
{
    m_content->setText(text);
}

QString ExamTipDialog::contentText() const
{
    return m_content->text();
}

// --- paper and section description -----------------------------------------------------------

QuestionTypeTipDialog::QuestionTypeTipDialog(QWidget *parent)
    : ExamTipDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog)
{
    ui->setupUi(this);
    setUp(true, ui->content);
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
    ExamTipDialog::setContent(lines.join(QStringLiteral("\r\n")));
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

void QuestionTypeTipDialog::clickConfirm()
{
    if (m_step == 0) {
        ui->title->setText(QStringLiteral("题型描述"));
        ExamTipDialog::setContent(m_descriptions.value(0));
        m_step = 1;
        return;
    }
    close();
}

// --- next-section confirmation ---------------------------------------------------------------

QuestionTypeTipDialog2::QuestionTypeTipDialog2(QWidget *parent)
    : ExamTipDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog2)
{
    ui->setupUi(this);
    setUp(false, ui->content);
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
    ExamTipDialog::setContent(QStringLiteral("进入[%1]后，[%2]部分已答题目无法修改。\n\n%3\n\n是否进[%4]答题？")
                             .arg(nextName, leavingName, description, nextName));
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
    : ExamTipDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog3)
{
    ui->setupUi(this);
    setUp(false, ui->content);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog3::clickConfirm);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QuestionTypeTipDialog3::clickCancel);
}

QuestionTypeTipDialog3::~QuestionTypeTipDialog3()
{
    delete ui;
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
    : ExamTipDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog4)
{
    ui->setupUi(this);
    setUp(false, ui->content);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog4::clickConfirm);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QuestionTypeTipDialog4::clickCancel);
}

QuestionTypeTipDialog4::~QuestionTypeTipDialog4()
{
    delete ui;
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
    : ExamTipDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog5)
{
    ui->setupUi(this);
    setUp(false, ui->content);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &QuestionTypeTipDialog5::clickConfirm);
}

QuestionTypeTipDialog5::~QuestionTypeTipDialog5()
{
    delete ui;
}

void QuestionTypeTipDialog5::clickConfirm()
{
    close();
}
