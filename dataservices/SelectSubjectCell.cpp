/*
 * Builds one catalogue row: a label and two buttons in a horizontal layout, whose texts, tooltips
 * and visibility setCellData sets from the state number it is given. A click on the action button
 * emits sendLocalSubject with that state and either the download link or the local path. The
 * delete button opens a confirmation dialog, created on first use, whose OK puts the row back to
 * the download state and emits sendDeleteSubject with the local path. Button colours follow the
 * theme through applySkin, with a fixed green while no skin colour is known.
 */
#include "dataservices/SelectSubjectCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/PublicData.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/Theme.h"

namespace {
// The default colour as the four components that buttonStyle places inside "rgba(%1)"; the hover
// shade is kept separately.
const char kGreen[] = "95,183,3,255";
const char kGreenHover[] = "115,203,3,255";
}

SelectSubjectCell::SelectSubjectCell(QWidget *parent)
    : QWidget(parent)
{
    resize(389, 33);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("SelectSubjectCell{background:transparent;}"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(29, 6, 9, 6);
    label_text = new QLabel(this);
    label_text->setObjectName(QStringLiteral("label_text"));
    label_text->setStyleSheet(QStringLiteral("color: rgb(91, 91, 91);font: 75 11pt \"微软雅黑\";background:transparent;"));
    pushButton_save = new QPushButton(QStringLiteral("下载"), this);
    pushButton_save->setObjectName(QStringLiteral("pushButton_save"));
    pushButton_deletesubject = new QPushButton(QStringLiteral("删除"), this);
    pushButton_deletesubject->setObjectName(QStringLiteral("pushButton_deletesubject"));
    pushButton_deletesubject->setToolTip(QStringLiteral("删除科目"));
    for (QPushButton *button : {pushButton_save, pushButton_deletesubject}) {
        button->setMinimumHeight(20);
        button->setMaximumWidth(60);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }
    row->addWidget(label_text, 1);
    row->addWidget(pushButton_save);
    row->addWidget(pushButton_deletesubject);
    pushButton_deletesubject->hide();
    const QString style = buttonStyle();
    pushButton_save->setStyleSheet(style);
    pushButton_deletesubject->setStyleSheet(style);
    // Connects on_pushButton_save_clicked and on_pushButton_deletesubject_clicked through the
    // object names set above, so renaming a button silently drops its slot.
    QMetaObject::connectSlotsByName(this);
    Theme::follow(this, [this] { applySkin(); });
}

SelectSubjectCell::~SelectSubjectCell()
{
    // The dialog is made without a parent, so nothing else deletes it; this is its only owner.
    delete m_confirm;
}

QString SelectSubjectCell::buttonStyle() const
{
    // m_skinColor goes into the same rgba() text, so it must hold the same comma-separated
    // components as kGreen.
    const QString colour = m_skinColor.isEmpty() ? QString::fromLatin1(kGreen) : m_skinColor;
    const QString hover = m_skinColor.isEmpty() ? QString::fromLatin1(kGreenHover) : PublicData::lightenColor(m_skinColor);
    return QStringLiteral("QPushButton{min-height:20px;max-width:60px;border-radius:5px;background-color: rgba(%1);"
                          "color: rgb(255, 255, 255);font: 10pt \"微软雅黑\";padding:0px 8px;}"
                          "QPushButton:hover{background-color: rgba(%2);}")
        .arg(colour, hover);
}

void SelectSubjectCell::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColor = colour;
    // An empty theme colour still clears m_skinColor, so the next buttonStyle call falls back to
    // green, but the buttons keep the style they already have.
    if (colour.isEmpty())
        return;
    const QString style = buttonStyle();
    pushButton_save->setStyleSheet(style);
    pushButton_deletesubject->setStyleSheet(style);
}

void SelectSubjectCell::setCellData(int cellid, QString localPath, QString name, QString downlink, int LocalStatus)
{
    m_cellid = cellid;
    m_localPath = localPath;
    m_name = name;
    m_downlink = downlink;
    m_localStatus = LocalStatus;
    // An unknown state still lands in m_localStatus but leaves texts and buttons untouched, and
    // clicks then emit nothing.
    switch (LocalStatus) {
    case 0:
        showDownloadState();
        break;
    case 1:
        pushButton_save->setText(QStringLiteral("学习"));
        pushButton_save->setToolTip(QStringLiteral("学习科目"));
        pushButton_deletesubject->show();
        break;
    case 2:
        pushButton_save->setText(QStringLiteral("当前科目"));
        pushButton_save->setToolTip(QStringLiteral("当前科目"));
        pushButton_deletesubject->hide();
        break;
    case 3:
        pushButton_save->setText(QStringLiteral("选择"));
        pushButton_save->setToolTip(QStringLiteral("选择这个科目"));
        pushButton_deletesubject->hide();
        break;
    default:
        break;
    }
    label_text->setText(name);
}

void SelectSubjectCell::setLabelText(QString text)
{
    label_text->setText(text);
}

void SelectSubjectCell::setButtonText(QString text)
{
    pushButton_save->setText(text);
}

void SelectSubjectCell::showDownloadState()
{
    // Resetting the state is what makes the next click of the action button ask for a download
    // rather than open the subject.
    m_localStatus = 0;
    pushButton_deletesubject->hide();
    pushButton_save->setToolTip(QStringLiteral("下载科目"));
    pushButton_save->setText(QStringLiteral("下载"));
}

void SelectSubjectCell::on_pushButton_save_clicked()
{
    // State 2, the current subject, and any unknown state fall through every branch: the click
    // emits nothing.
    if (m_localStatus == 0)
        emit sendLocalSubject(m_cellid, 0, m_downlink);
    else if (m_localStatus == 1)
        emit sendLocalSubject(m_cellid, 1, m_localPath);
    else if (m_localStatus == 3)
        emit sendLocalSubject(m_cellid, 3, m_downlink);
}

void SelectSubjectCell::on_pushButton_deletesubject_clicked()
{
    if (!m_confirm) {
        // Built and connected once; reusing it keeps OK from emitting sendDeleteSubject more than
        // once per confirmation.
        m_confirm = new ChoiceDialog(nullptr);
        connect(m_confirm, &ChoiceDialog::sendOk, this, &SelectSubjectCell::receiveChoiceDialogDeleteSubjectOk);
    }
    m_confirm->setTitle(QStringLiteral("提示"));
    m_confirm->setMessage(QStringLiteral("您确定要删除该科目吗？"));
    m_confirm->setButtonColor(m_skinColor);
    m_confirm->show();
}

void SelectSubjectCell::receiveChoiceDialogDeleteSubjectOk()
{
    // The row returns to the download state before the deletion signal is emitted, so receivers
    // see it already in state 0.
    showDownloadState();
    emit sendDeleteSubject(m_localPath);
}
