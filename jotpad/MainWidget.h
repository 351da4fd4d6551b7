#pragma once
#include "jotpad/CellData.h"
#include "jotpad/NoteBookWidget.h"
#include "platform/WindowMove.h"

#include <QPointer>
#include <QWidget>

namespace jotpad {

namespace Ui {
class MainWidget;
}
class CustomizeCalendarWidget;


// Jotpad's frameless main window: title bar with the start-at-log-on box, and either the month calendar
// or the note book of one day.
class MainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    CustomizeCalendarWidget *calendar() const;
    NoteBookWidget *noteBook() const { return m_noteBook; }
    // The page the window shows: the month calendar, or a new note book of the day.
    enum class Page { Calendar, NoteBook };
    void showNoteBookWidget(Page page);

public slots:
    void receiveCheckTableView(const jotpad::CellData &cell);
    void receiveNoteBookWidgetReturn();

private slots:
    void on_pushButton_min_clicked();
    void on_pushButton_max_clicked();
    void on_pushButton_exit_clicked();
    void on_checkBox_startrun_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setMaxButtonPictures(bool maximised);

    Ui::MainWidget *ui;
    QPointer<NoteBookWidget> m_noteBook;
    WindowMove m_move;
};

} // namespace jotpad
