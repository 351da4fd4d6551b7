/*
 * Builds a modal dialog that deletes itself on close, filled by StandIn::fillDialog; the setters
 * only keep their values, and setSkinColor also restyles a child button found by object name.
 */
#include "dataservices/FeedBaceDialog.h"

#include <QPushButton>

#include "widgets/StandIn.h"

FeedBaceDialog::FeedBaceDialog(QWidget *parent)
    : QDialog(parent)
{
    StandIn::fillDialog(this, QStringLiteral("意见反馈"), QStringLiteral("意见反馈功能正在建设中。"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

void FeedBaceDialog::setSkinColor(QString colour)
{
    m_colour = colour;
    // When no child button has this object name, only the colour is kept.
    if (auto *close = findChild<QPushButton *>(QStringLiteral("standInClose")))
        close->setStyleSheet(StandIn::buttonStyle(colour));
}

void FeedBaceDialog::setFeedbackType(int type)
{
    m_type = type;
}

void FeedBaceDialog::setQuestion(int flag, int queId, QString queText)
{
    m_questionFlag = flag;
    m_queId = queId;
    m_queText = queText;
}
