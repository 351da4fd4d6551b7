#include "jotpad/JotpadWindow.h"
#include "ui_JotpadWindow.h"

#include "jotpad/CustomizeCalendarWidget.h"
#include "jotpad/Logging.h"
#include "jotpad/NoteBookWidget.h"
#include "jotpad/JotpadState.h"
#include "jotpad/NoteStore.h"
#include "jotpad/StoreNotice.h"
#include "platform/FocusFrame.h"
#include "platform/FramelessWindow.h"
#include "platform/ScreenRoom.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>

namespace jotpad {

JotpadWindow::JotpadWindow(QWidget *parent)
    : QWidget(parent), ui(new Ui::JotpadWindow), m_move(this)
{
    // Its flags, then its form: each widget of the form polished once.
    FramelessWindow::setUp(this, FramelessWindow::Type::Window, FramelessWindow::Hint::MinMaxButtons,
                           [this] { ui->setupUi(this); });
    // Opens centred in the screen's room, at most that size.
    ScreenRoom::keepInside(this, ScreenRoom::Centre);
    ui->widget_title->setAttribute(Qt::WA_StyledBackground, true);
    // The title's 便签 is the window's name drawn as a button: no control. A click goes through
    // it to the title bar (which moves the window) and the keys pass it by.
    ui->pushButton_about->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->pushButton_about->setFocusPolicy(Qt::NoFocus);
    JotpadState::instance()->themeColor = JotpadState::stringToColor(QStringLiteral("0,159,168,255"));
    JotpadState::instance()->lightColor = JotpadState::stringToColor(QStringLiteral("236,245,246,255"));
    ui->widget_calendar->initMonthMenu();
    ui->widget_calendar->initCalendar();
    // The calendar opens the note store; its failures, and those of every later operation, are
    // told here.
    connect(&NoteStore::instance(), &NoteStore::failed, this, &JotpadWindow::tellStoreFailure);
    connect(&NoteStore::instance(), &NoteStore::succeeded, this, &JotpadWindow::storeSucceeded);
    connect(ui->widget_calendar, &CustomizeCalendarWidget::sendCheckedTableView, this,
            &JotpadWindow::receiveCheckTableView);
    ui->pushButton_skin->hide();
    ui->pushButton_menu->hide();
    const QString value = JotpadState::readConfig(QStringLiteral("AutoRun/Jotpad"));
    qCDebug(lcJotpad) << "value:" << value;
    if (value == QLatin1String("1"))
        ui->checkBox_startrun->setCheckState(Qt::Checked);
}

JotpadWindow::~JotpadWindow()
{
    if (m_noteBook)
        m_noteBook->close();
    delete ui;
}

CustomizeCalendarWidget *JotpadWindow::calendar() const
{
    return ui->widget_calendar;
}

void JotpadWindow::receiveCheckTableView(const CellData &cell)
{
    showNoteBookWidget(Page::NoteBook);
    if (m_noteBook)
        m_noteBook->loadDayNotes(cell);
}

void JotpadWindow::receiveNoteBookWidgetReturn()
{
    ui->widget_calendar->updateCurrentCellNoteCount();
    showNoteBookWidget(Page::Calendar);
}

void JotpadWindow::showNoteBookWidget(Page page)
{
    m_noteBook = nullptr;
    QList<QWidget *> widgets;
    bool keysInPage = !focusWidget();
    while (QLayoutItem *item = ui->verticalLayout_Main->takeAt(0)) {
        if (item->widget()) {
            widgets << item->widget();
            keysInPage = keysInPage || item->widget()->isAncestorOf(focusWidget());
        }
        delete item;
    }
    for (QWidget *widget : widgets)
        widget->close();  // hides the calendar; a note book deletes itself later

    // The keys that were in the page that goes go on to the page that comes.
    if (page == Page::Calendar) {
        ui->verticalLayout_Main->addWidget(ui->widget_calendar);
        ui->widget_calendar->initCalendar();
        ui->widget_calendar->show();
        if (keysInPage)
            FocusFrame::focusFirstIn(ui->widget_calendar);
    } else {
        auto *book = new NoteBookWidget(this);
        m_noteBook = book;
        // The close inside showNoteBookWidget reports a second return of a note book that is no
        // longer the shown one: it is ignored.
        connect(book, &NoteBookWidget::sendReturn, this, [this, book] {
            if (book == m_noteBook.data())
                receiveNoteBookWidgetReturn();
        });
        ui->verticalLayout_Main->addWidget(book);
        book->show();
        if (keysInPage)
            FocusFrame::focusFirstIn(book);
    }
}

void JotpadWindow::tellStoreFailure(NoteOperation operation, const NoteError &error, const QString &key)
{
    QString text;
    switch (operation) {
    case NoteOperation::Open:
        StoreNotice::show(this, StoreNotice::startText(error));
        return;
    case NoteOperation::Read:
        // A store that did not open was told at start.
        if (error.kind == NoteFailure::NotOpen && NoteStore::instance().openFailure())
            return;
        text = StoreNotice::readText(error);
        break;
    case NoteOperation::Store: {
        const std::optional<NoteRecord> open = m_noteBook ? m_noteBook->openNote() : std::nullopt;
        text = StoreNotice::storeText(error, open && open->key == key);
        break;
    }
    case NoteOperation::Delete:
        text = StoreNotice::deleteText(error);
        break;
    case NoteOperation::Order:
        text = StoreNotice::orderText(error);
        break;
    }
    if (m_failuresTold.contains(int(operation)))
        return;
    m_failuresTold.insert(int(operation));
    StoreNotice::show(this, text);
}

void JotpadWindow::storeSucceeded(NoteOperation operation)
{
    m_failuresTold.remove(int(operation));
}

void JotpadWindow::setMaxButtonPictures(bool maximised)
{
    const QString base = QStringLiteral(":/MainImages/MainHomePage/MainImages/MainHomePage/");
    const QString normal = base + (maximised ? "zuidahua_max_normal.png" : "zuidahua_normal.png");
    const QString hover = base + (maximised ? "zuidahua_max_hover.png" : "zuidahua_hover.png");
    ui->pushButton_max->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);}"
                                                     "QPushButton:hover{border-image:url(%2);}"
                                                     "QPushButton:pressed{border-image:url(%1);}")
                                          .arg(normal, hover));
}

void JotpadWindow::on_pushButton_min_clicked()
{
    showMinimized();
}

void JotpadWindow::on_pushButton_max_clicked()
{
    if (isMaximized()) {
        setMaxButtonPictures(false);
        showNormal();
    } else {
        showMaximized();
        setMaxButtonPictures(true);
    }
}

void JotpadWindow::on_pushButton_exit_clicked()
{
    QApplication::quit();
}

void JotpadWindow::on_checkBox_startrun_clicked()
{
    QString failure;
    const bool on = ui->checkBox_startrun->isChecked();
    if (!JotpadState::instance()->setAutoRun(on, &failure)) {
        ui->checkBox_startrun->setChecked(!on); // nothing changed: the box says so
        StoreNotice::show(this, failure);
    }
}

void JotpadWindow::mousePressEvent(QMouseEvent *event)
{
    m_move.press(event);
    QWidget::mousePressEvent(event);
}

void JotpadWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_move.move(event);
    QWidget::mouseMoveEvent(event);
}

void JotpadWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_move.release(event);
    QWidget::mouseReleaseEvent(event);
}

void JotpadWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QRect title(0, 0, ui->widget_title->width(), ui->widget_title->height());
    if (title.contains(event->localPos().toPoint()))
        on_pushButton_max_clicked();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace jotpad
