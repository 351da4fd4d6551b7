/*
 * A widget for one file row, built from a form: setFileInfo fills it, and the enter and leave
 * handlers swap its style and delete button unless the row is marked as playing. It keeps the item
 * and index it was given, and hands the item back through sendDeleteCell.
 */
#include "video/TreeCell.h"

#include "core/PublicData.h"

#include "ui_TreeCell.h"

TreeCell::TreeCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TreeCell)
{
    ui->setupUi(this);
    // The button stays hidden until the pointer enters.
    ui->pushButton_delete->hide();
}

TreeCell::~TreeCell()
{
    // ui is allocated in the constructor and owned by this widget alone.
    delete ui;
}

void TreeCell::setFileInfo(const QFileInfo &info, int index, QTreeWidgetItem *item)
{
    const QString name = PublicData::elideText(ui->label_text->font(), info.fileName(), 200);
    ui->label_text->setText(name);
    ui->label_text->setToolTip(name);
    m_index = index;
    m_info = info;
    m_item = item;
    // Existence is checked only here; the row does not notice later changes until setFileInfo runs
    // again.
    m_valid = info.exists();
    ui->label_type->setVisible(!m_valid);
}

QString TreeCell::shownText() const
{
    return ui->label_text->text();
}

bool TreeCell::isMarkedInvalid() const
{
    // Reads the label's visibility, not m_valid, so the result reflects what is on screen.
    return !ui->label_type->isHidden();
}

void TreeCell::setEnterStyle()
{
    // setIsPlaying only stores the flag, so whatever style was last set stays while playing.
    if (m_playing)
        return;
    ui->widget->setStyleSheet(QStringLiteral("QWidget{background-color:rgb(0,0,0);border:0;color: rgba(210,210,210,150);}"));
    ui->pushButton_delete->show();
}

void TreeCell::setLeaveStyle()
{
    if (m_playing)
        return;
    ui->widget->setStyleSheet(QStringLiteral("QWidget{background-color:0px;border:0px;color:none;}"));
    ui->pushButton_delete->hide();
}

void TreeCell::on_pushButton_delete_clicked()
{
    emit sendDeleteCell(m_item);
}

void TreeCell::enterEvent(QEvent *event)
{
    setEnterStyle();
    QWidget::enterEvent(event);
}

void TreeCell::leaveEvent(QEvent *event)
{
    setLeaveStyle();
    QWidget::leaveEvent(event);
}
