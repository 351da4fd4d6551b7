/*
 * Each call builds a message box of its own and returns without waiting for it to close.
 */
#include "reports/ReportMessage.h"

#include "widgets/MyMessageBox.h"

namespace ReportMessage {

void show(const QString &text, const QString &skinColour)
{
    auto *box = new MyMessageBox(nullptr);
    // The box has no parent and is kept nowhere, so it is freed on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(QStringLiteral("提示"));
    if (!skinColour.isEmpty())
        box->setButtonColor(skinColour);
    box->setMessage(text);
    box->show();
}

} // namespace ReportMessage
