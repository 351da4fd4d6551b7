/*
 * Caps a search field's length and warns in a tooltip below the field when the text reaches the
 * cap.
 */
#include "platform/KeywordLimit.h"

#include <QLineEdit>
#include <QToolTip>

namespace KeywordLimit {

void apply(QLineEdit *field)
{
    field->setMaxLength(kMaxKeyword);
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString &text) {
        // Equality counts, since an over-long paste is cut to exactly the limit.
        if (text.size() >= kMaxKeyword)
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())),
                               QStringLiteral("查找内容最多%1个字，多出的部分没有输入。").arg(kMaxKeyword), field);
    });
}

}
