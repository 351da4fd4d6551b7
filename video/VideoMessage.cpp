/*
 * Shows each message in one reused box that is made when first needed. Each text is logged and
 * kept for last(), and the box is centred again on the primary screen every time it is shown.
 */
#include "video/VideoMessage.h"

#include "core/PublicData.h"
#include "widgets/MyMessageBox.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
QPointer<MyMessageBox> s_box;
QString s_last;
}

namespace VideoMessage {

void show(const QString &text)
{
    qDebug() << "video message:" << text;
    s_last = text;
    if (!s_box) {
        s_box = new MyMessageBox;
        // Closing the box keeps it for later messages; dismiss deletes it, and the next show makes
        // a new one.
        s_box->setAttribute(Qt::WA_DeleteOnClose, false);
        s_box->setTitle(QStringLiteral("提示"));
    }
    s_box->setButtonColor(PublicData::getPublicData()->mainColor);
    s_box->setMessage(text);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        s_box->move(screen->availableGeometry().center() - s_box->rect().center());
    s_box->show();
    s_box->raise();
}

QString last()
{
    return s_last;
}

void dismiss()
{
    delete s_box;
}

} // namespace VideoMessage
