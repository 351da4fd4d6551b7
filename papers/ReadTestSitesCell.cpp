#include "papers/ReadTestSitesCell.h"
#include "ui_ReadTestSitesCell.h"

#include <QSignalBlocker>

#include "cells/CellCommon.h"
#include "papers/ReadingWindow.h"
#include "reports/ViewReport.h"
#include "widgets/Theme.h"

namespace {

// The reading button looks like the reading field of the knowledge tree: outlined and written
// in the skin colour, filled with it under the mouse.
QString readButtonStyle(const QString &colour)
{
    return QStringLiteral("QPushButton{border:1px solid rgba(%1);color:rgba(%1);font: 12pt \"微软雅黑\";background:none;}"
                          "QPushButton:hover{color:rgb(255,255,255);background-color:rgba(%1);}")
        .arg(colour);
}
} // namespace

ReadTestSitesCell::ReadTestSitesCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ReadTestSitesCell)
{
    ui->setupUi(this);
    Theme::follow(this, [this] { applySkin(); });
}

ReadTestSitesCell::~ReadTestSitesCell()
{
    delete m_reading;
    delete ui;
}

void ReadTestSitesCell::setCellData(int id, const QString &name, const QString &text, const QStringList &tagNames,
                                    const QList<int> &tIds)
{
    m_id = id;
    m_text = text;
    m_tIds = tIds;
    ui->label->setText(name);
    {
        // A cell shown again offers only the new point's tags; rebuilding the list asks for nothing.
        const QSignalBlocker quiet(ui->comboBox_questions);
        while (ui->comboBox_questions->count() > 1)
            ui->comboBox_questions->removeItem(ui->comboBox_questions->count() - 1);
        ui->comboBox_questions->setCurrentIndex(0);
    }
    if (tagNames.isEmpty()) {
        ui->label_noTags->show();
        ui->comboBox_questions->hide();
        return;
    }
    ui->label_noTags->hide();
    ui->comboBox_questions->show();
    ui->comboBox_questions->addItems(tagNames);
    connect(ui->comboBox_questions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReadTestSitesCell::receiveCurrentIndexChanged, Qt::UniqueConnection);
}

void ReadTestSitesCell::receiveCurrentIndexChanged(int index)
{
    // Entry 0 is the caption "考点试题"; a name without an id asks for nothing.
    if (index < 1 || index > m_tIds.size())
        return;
    emit sigReadTestSitesCell(0, m_tIds.at(index - 1));
}

void ReadTestSitesCell::applySkin()
{
    const QString colour = Theme::current().color();
    ui->label->setStyleSheet(QStringLiteral("color: rgb(91, 91, 91);font: 75 12pt \"微软雅黑\";"));
    ui->pushButton_readsite->setStyleSheet(readButtonStyle(colour));
    ui->comboBox_questions->setStyleSheet(CellCommon::comboStyle(colour));
}

void ReadTestSitesCell::on_pushButton_readsite_clicked()
{
    ReadingWindow::show(m_reading, m_text);
}
