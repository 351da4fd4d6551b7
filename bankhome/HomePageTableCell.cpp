/*
 * Builds one row of the continue-learning list in code: a column of two text lines (path with
 * question, and answer time) beside a fixed-size button. setData composes the full "parent >
 * chapter > question" line, keeps it as the tool tip and the source for eliding, and fitText cuts
 * it to the label's current width. An event filter on the text label calls fitText again on each
 * resize, so the shown line follows the row's width. The button emits the row index given to
 * setData, and its colour follows the theme through applySkin.
 */
#include "bankhome/HomePageTableCell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cells/QuestionHtml.h"
#include "core/PublicData.h"
#include "widgets/ElidedText.h"
#include "widgets/Theme.h"

HomePageTableCell::HomePageTableCell(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePageTableCell"));
    resize(676, 60);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(3);
    row->setContentsMargins(0, 9, 40, 9);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->setContentsMargins(0, 0, 30, 0);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("label_text"));
    m_text->setStyleSheet(QStringLiteral("font: 75 11pt \"微软雅黑\";\nborder-image: none;\ncolor: rgb(91, 91, 91);"));
    m_text->setWordWrap(false);
    m_text->setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy lets the label shrink below its text's width, so the eliding,
    // not the label's size hint, decides what shows.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("label_time"));
    m_time->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150);\nfont: 75 9pt \"微软雅黑\";border-image: none;"));
    texts->addWidget(m_text);
    texts->addWidget(m_time);
    row->addLayout(texts, 1);
    // The line shows what fits of the path and question, ending in "…" (all of it in the tool
    // tip); both lines keep the height of their font.
    m_text->installEventFilter(this);
    for (QLabel *label : {m_text, m_time}) {
        // The label is polished first so that fontMetrics reflects the style sheet's font before
        // the minimum height is taken from it.
        label->ensurePolished();
        label->setMinimumHeight(label->fontMetrics().height());
    }
    m_learn = new QPushButton(QStringLiteral("继续学习"), this);
    m_learn->setObjectName(QStringLiteral("pushButton_learn"));
    m_learn->setFixedSize(90, 34);
    m_learn->setCursor(Qt::PointingHandCursor);
    m_learn->setStyleSheet(QStringLiteral("QPushButton{border-radius:5px;background-color: rgb(95, 183, 3);color: rgb(255, "
                                          "255, 255);font: 75 12pt \"微软雅黑\";}QPushButton:hover{background-color: "
                                          "rgb(115,203, 3);}"));
    row->addWidget(m_learn);
    // This finds on_pushButton_learn_clicked through the object name set on the button above, so
    // that name must stay as it is.
    QMetaObject::connectSlotsByName(this);
    Theme::follow(this, [this] { applySkin(); });
}

void HomePageTableCell::setData(int row, QString parentName, QString chapterName, QString questionText, QDateTime time)
{
    m_row = row;
    const QString question = QuestionHtml::previewText(questionText);
    m_fullText = QStringLiteral("%1 > %2 > %3").arg(parentName, chapterName, question);
    m_text->setToolTip(m_fullText);
    fitText();
    // The parts of the time are joined by dashes, like the date, not by colons.
    m_time->setText(time.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
}

QString HomePageTableCell::shownText() const
{
    return m_text->text();
}

void HomePageTableCell::fitText()
{
    m_text->ensurePolished();
    // The margins are taken off so the text is cut to the drawable area: a 300-pixel label with
    // 2-pixel margins on each side elides to 296 pixels.
    const int width = m_text->width() - m_text->contentsMargins().left() - m_text->contentsMargins().right();
    // (Not laid out yet: the whole text until the row has its width.)
    m_text->setText(width > 0 ? ElidedText::elide(m_text->font(), m_fullText, width) : m_fullText);
}

bool HomePageTableCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::Resize)
        fitText();
    // The event is passed on and never consumed, so the label still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void HomePageTableCell::applySkin()
{
    const QString colour = Theme::current().color();
    // The theme colour replaces the fixed green set in the constructor, with a lightened form of
    // the colour for hover.
    m_learn->setStyleSheet(QStringLiteral("QPushButton{border-image: none;border-radius:5px;background-color: "
                                          "rgba(%1);color: rgb(255, 255, 255);font: 75 12pt "
                                          "\"微软雅黑\";}QPushButton:hover{background-color: rgba(%2);}")
                               .arg(colour, PublicData::lightenColor(colour)));
}

void HomePageTableCell::on_pushButton_learn_clicked()
{
    emit sendTableCellData(m_row);
}
