/*
 * Two dialogs of the exam window. QuestionTypeTipDialog goes in two steps: it first lists the
 * paper's sections, its first OK swaps in the first type description, and its second OK closes it.
 * ExamTipDialog is one of four kinds, each placed by a row of kLayouts; confirm emits confirmed
 * with the index given through setIndex and then closes, and cancel only closes. Both are modal
 * and delete themselves on close.
 */
#include "exam/QuestionTypeTipDialogs.h"
#include "ui_ExamTipDialog.h"
#include "ui_QuestionTypeTipDialog.h"

#include <QIcon>

#include "widgets/FramelessDialog.h"

// --- paper and section description -----------------------------------------------------------

QuestionTypeTipDialog::QuestionTypeTipDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestionTypeTipDialog)
{
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog,
                           FramelessDialog::Option::Modal | FramelessDialog::Option::StaysOnTop
                               | FramelessDialog::Option::DeleteOnClose,
                           [this] { ui->setupUi(this); });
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
    // Parts are numbered from 1: the first name becomes "第1部分：" and that name.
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
        // Only the first description is shown, and an empty list shows an empty text.
        ui->content->setText(m_descriptions.value(0));
        m_step = 1;
        return;
    }
    close();
}

// --- the other questions and messages --------------------------------------------------------

namespace {

// Where each kind has its title, message and buttons in the 497 x 362 panel.
struct TipLayout {
    ExamTipDialog::Kind kind;
    int titleWidth;
    QRect content;
    QPoint confirm;
    QPoint cancel; // null: no cancel button
};

// Each row gives a kind its title width, its message rectangle and its button positions; a null
// cancel point (QPoint()) means a single button.
const TipLayout kLayouts[] = {
    {ExamTipDialog::Kind::NextSection, 31, QRect(20, 90, 461, 221), QPoint(120, 320), QPoint(310, 320)},
    {ExamTipDialog::Kind::Submit, 61, QRect(20, 70, 451, 241), QPoint(110, 330), QPoint(290, 330)},
    {ExamTipDialog::Kind::Score, 32, QRect(30, 90, 421, 211), QPoint(130, 320), QPoint(280, 320)},
    {ExamTipDialog::Kind::RefusedMove, 331, QRect(20, 80, 451, 221), QPoint(210, 330), QPoint()},
};

const TipLayout &layoutOf(ExamTipDialog::Kind kind)
{
    for (const TipLayout &layout : kLayouts) {
        if (layout.kind == kind)
            return layout;
    }
    // A kind with no row is laid out like NextSection.
    return kLayouts[0];
}

} // namespace

ExamTipDialog::ExamTipDialog(Kind kind, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ExamTipDialog)
    , m_kind(kind)
{
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog,
                           FramelessDialog::Option::Modal | FramelessDialog::Option::DeleteOnClose,
                           [this] { ui->setupUi(this); });
    const TipLayout &layout = layoutOf(kind);
    ui->title->resize(layout.titleWidth, ui->title->height());
    ui->content->setGeometry(layout.content);
    ui->btn_confirm->move(layout.confirm);
    // Both buttons take Tab and show the focus; Return and Space press the focused one. A
    // question starts on the answer that loses nothing: cancel before entering the next section,
    // handing in or leaving; the score (either button only closes it) and a message on OK.
    const bool oneButton = layout.cancel.isNull();
    if (oneButton)
        ui->btn_cancel->hide();
    else
        ui->btn_cancel->move(layout.cancel);
    // The cancel button gets the first focus, except for the score and single-button messages,
    // which start on OK.
    QPushButton *first = oneButton || kind == Kind::Score ? ui->btn_confirm : ui->btn_cancel;
    for (QPushButton *button : {ui->btn_confirm, ui->btn_cancel}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
        // Only the starting button is the default, so Return presses it until the focus moves.
        button->setDefault(button == first);
    }
    first->setFocus(Qt::OtherFocusReason);
    connect(ui->btn_confirm, &QPushButton::clicked, this, &ExamTipDialog::clickConfirm);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &ExamTipDialog::clickCancel);
}

ExamTipDialog::~ExamTipDialog()
{
    delete ui;
}

void ExamTipDialog::setIndex(int index)
{
    m_index = index;
}

void ExamTipDialog::setContent(const QString &text)
{
    ui->content->setText(text);
}

void ExamTipDialog::setNextSection(const QString &description, const QString &leavingName, const QString &nextName)
{
    // The four-string arg fills every placeholder in one pass; nextName fills both %1 and %4.
    setContent(QStringLiteral("进入“%1”后，“%2”部分已答题目无法修改。\n\n%3\n\n是否进入“%4”答题？")
                   .arg(nextName, leavingName, description, nextName));
}

QString ExamTipDialog::contentText() const
{
    return ui->content->text();
}

void ExamTipDialog::clickConfirm()
{
    // Emitted before close, so receivers get the index while the dialog still stands.
    emit confirmed(m_index);
    close();
}

void ExamTipDialog::clickCancel()
{
    close();
}
