/*
 * Draws and drives one tile. setItem copies the item and puts its picture and name on the form,
 * and the type and id kept from it go out with every press or delete signal. A click counts only
 * as a left press followed by a release, with m_pressed carrying the press across. Pointer entry
 * and exit toggle a thin frame on the inner widget. A dropped file's system icon and base name
 * replace what the tile shows, while the stored item, id and type stay as they were.
 */
#include "shell/AddDataCell.h"
#include "ui_AddDataCell.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "shell/Logging.h"

namespace {
const QString kFrame = QStringLiteral("QWidget{border:1px solid rgba(142,142,142,150);}");
const QString kNoFrame = QStringLiteral("QWidget{border:0px;}");
}

AddDataCell::AddDataCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AddDataCell)
{
    ui->setupUi(this);
    ui->pushButton_delete->hide();
    // A tile opens with Space or Return as with a click.
    setFocusPolicy(Qt::StrongFocus);
    // The delete button takes no focus, so Tab lands only on the tile itself and Space or Return
    // press the tile, never delete.
    ui->pushButton_delete->setFocusPolicy(Qt::NoFocus);
}

AddDataCell::~AddDataCell()
{
    delete ui;
}

void AddDataCell::setItem(const AddDataItem &item)
{
    m_item = item;
    m_id = item.id;
    m_type = item.type;
    // The item's picture replaces the form's "add" picture.
    ui->label_addicon->setStyleSheet(QStringLiteral("border:0px;"));
    ui->label_addicon->setPixmap(QPixmap(item.iconPath));
    ui->label_addname->setText(item.name);
}

void AddDataCell::on_pushButton_delete_clicked()
{
    emit sendDeleteSignal(m_type, m_id);
}

void AddDataCell::enterEvent(QEvent *event)
{
    // m_hover keeps the style sheet from being set again on repeated enter events; a leave always
    // clears both.
    if (!m_hover) {
        ui->widget->setStyleSheet(kFrame);
        m_hover = true;
    }
    QWidget::enterEvent(event);
}

void AddDataCell::leaveEvent(QEvent *event)
{
    m_hover = false;
    ui->widget->setStyleSheet(kNoFrame);
    QWidget::leaveEvent(event);
}

void AddDataCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Taken here, so the release comes back to this tile wherever the pointer goes.
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AddDataCell::keyPressEvent(QKeyEvent *event)
{
    // Only an unmodified, non-repeating Space, Return or keypad Enter counts: holding the key
    // sends one press, and modified keys go to the base class.
    if (!event->isAutoRepeat() && event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        emit sendPressSignal(m_type, m_id);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AddDataCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A release with no left press before it, such as after a right press, falls through to the
    // base class.
    if (m_pressed) {
        m_pressed = false;
        event->accept();
        emit sendPressSignal(m_type, m_id);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AddDataCell::dragEnterEvent(QDragEnterEvent *event)
{
    // Anything carrying neither text nor URLs is passed on, so no drop follows for it.
    if (event->mimeData()->hasText() || event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QWidget::dragEnterEvent(event);
}

void AddDataCell::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls)
        qCDebug(lcShell).noquote() << "url:" + url.toString();
    const QString text = data->text();
    if (!text.isEmpty()) {
        qCDebug(lcShell).noquote() << "text:" + text;
        // A dropped file arrives as its "file://" address; the first line names the file.
        const QString first = text.split(QLatin1Char('\n')).value(0).trimmed();
        const QUrl url(first);
        const QString path = url.isLocalFile() ? url.toLocalFile() : first.mid(8);
        qCDebug(lcShell).noquote() << "temppath:" + path;
        const QPixmap icon = QFileIconProvider().icon(QFileInfo(path)).pixmap(32, 32);
        if (!icon.isNull()) {
            ui->label_addicon->setStyleSheet(QStringLiteral("border:0px;"));
            ui->label_addicon->setPixmap(icon.scaled(ui->label_addicon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        QString name = path;
        // Backslashes become slashes so the last part is the name with either separator:
        // "C:\docs\a.txt" shows "a.txt".
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        ui->label_addname->setText(name.split(QLatin1Char('/')).last());
    }
    event->acceptProposedAction();
}
