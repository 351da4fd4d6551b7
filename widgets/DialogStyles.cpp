#include "widgets/DialogStyles.h"

#include "core/PublicData.h"
#include "widgets/FocusFrame.h"

namespace DialogStyles {

QString largeButtonStyle(const QString &color)
{
    return QStringLiteral("QPushButton{background-color: rgba(%1);border-radius:5px;color: rgb(255, 255, 255);font: 16pt "
                          "\"微软雅黑\";}QPushButton:hover{background-color: rgba(%2);}")
        .arg(color, PublicData::lightenColor(color));
}

QString textButtonStyle(const QString &color)
{
    return QStringLiteral("QPushButton{border-image: none;border-radius:5px;font: 14pt \"微软雅黑\";color: rgb(255, 255, 255);"
                          "background-color: rgba(%1);}QPushButton:hover{background-color: rgba(%2);}")
        .arg(color, PublicData::lightenColor(color));
}

void applyFocusFrame()
{
    FocusFrame::install();
}

}
