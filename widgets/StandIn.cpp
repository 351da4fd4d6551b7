/*
 * Builds the look of StandIn pages and dialogs in code. fillPage and fillDialog parent each layout
 * and label to the widget they are given, so that widget owns and deletes them. Each returns its
 * text label so the caller can change it later. buttonStyle makes a button style sheet from a
 * colour text.
 */
#include "widgets/StandIn.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/PublicData.h"

namespace StandIn {

QLabel *fillPage(QWidget *page, const QString &title)
{
    // Installs the layout on page, so page must not already have a layout.
    auto *layout = new QVBoxLayout(page);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("standInTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font: 75 20pt \"微软雅黑\";color: rgb(91, 91, 91);"));
    auto *note = new QLabel(QStringLiteral("本模块正在建设中"), page);
    note->setObjectName(QStringLiteral("standInNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font: 12pt \"微软雅黑\";color: rgb(150, 150, 150);"));
    // Equal stretches above and below keep the two labels vertically centred at any page height.
    layout->addStretch(1);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch(1);
    return note;
}

QLabel *fillDialog(QDialog *dialog, const QString &title, const QString &message)
{
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dialog->setWindowTitle(title);
    dialog->setObjectName(dialog->metaObject()->className());
    // The QDialog type selector keeps the white background and border on the dialog rather than on
    // its labels and button.
    dialog->setStyleSheet(QStringLiteral("QDialog{background-color: rgb(255, 255, 255);border:1px solid rgb(200, 200, 200);}"));
    dialog->resize(420, 200);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(30, 20, 30, 20);
    auto *heading = new QLabel(title, dialog);
    heading->setStyleSheet(QStringLiteral("font: 75 14pt \"微软雅黑\";color: rgb(34, 34, 34);"));
    auto *text = new QLabel(message, dialog);
    text->setObjectName(QStringLiteral("standInMessage"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font: 12pt \"微软雅黑\";color: rgb(91, 91, 91);"));
    auto *close = new QPushButton(QStringLiteral("关闭"), dialog);
    close->setObjectName(QStringLiteral("standInClose"));
    close->setMinimumSize(120, 36);
    // The colour is read from PublicData once, while the dialog is filled; a later colour change
    // does not restyle this button.
    close->setStyleSheet(buttonStyle(PublicData::getPublicData()->mainColor));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    layout->addWidget(heading);
    // Stretch factor 1 gives the message all spare height, so the heading and button keep their
    // natural size.
    layout->addWidget(text, 1);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    return text;
}

QString buttonStyle(const QString &color)
{
    // An empty colour falls back to the main colour of Theme's first skin; the hover colour is
    // PublicData::lightenColor of whichever base is used.
    const QString base = color.isEmpty() ? QStringLiteral("95,182,2,255") : color;
    return QStringLiteral("QPushButton{border:0px;border-radius:5px;font: 12pt \"微软雅黑\";color: rgb(255, 255, 255);"
                          "background-color: rgba(%1);}QPushButton:hover{background-color: rgba(%2);}")
        .arg(base, PublicData::lightenColor(base));
}

}
