/*
 * Builds one history row by hand: a grey plain-text date label, a stretching spacer and a small
 * delete button. setData fills the label and keeps the record's key; a click on the button emits
 * sendCellState with state 1, that key and the row number the list last gave through setRow.
 */
#include "reports/LearnReportCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>

#include "core/Records.h"
#include "platform/FocusFrame.h"

LearnReportCell::LearnReportCell(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LearnReportCell"));
    resize(321, 28);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QWidget{\n\tbackground-color:transparent;\n}"));
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 0, 9, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label_text"));
    m_label->setStyleSheet(QStringLiteral("color:rgb(100,100,100);\nfont: 75 11pt \"微软雅黑\";"));
    // Plain text, so a date is never read as markup.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("pushButton"));
    m_button->setFixedSize(11, 12);
    m_button->setToolTip(QStringLiteral("删除"));
    // Delete does what this does, on this row's record while this has the keys (the page's key).
    FocusFrame::keyInstead(m_button, QStringLiteral("Delete"));
    m_button->setStyleSheet(QStringLiteral("border-image: url(:/MenuIcon/images/MenuIcon/delete.png);"));
    layout->addWidget(m_button);
    // Links the button's clicked signal to on_pushButton_clicked through the object name
    // "pushButton" set above; renaming the button breaks the link.
    QMetaObject::connectSlotsByName(this);
}

QString LearnReportCell::dateTextOf(const LearningRecord &record)
{
    // The default locale formats "ddd", so the short weekday name follows that locale.
    return QLocale().toString(record.savedAt, QStringLiteral("yyyy-MM-dd hh:mm:ss ddd"));
}

void LearnReportCell::setData(const LearningRecord &record)
{
    m_dateText = dateTextOf(record);
    m_label->setText(m_dateText);
    m_key = record.key;
}

void LearnReportCell::on_pushButton_clicked()
{
    // The key comes from the last setData and the row from the last setRow.
    emit sendCellState(1, m_key, m_row);
}
