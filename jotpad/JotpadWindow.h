#pragma once
#include "jotpad/CellData.h"
#include "jotpad/NoteBookWidget.h"
#include "jotpad/NoteStore.h"
#include "platform/WindowMove.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

namespace jotpad {

namespace Ui {
class JotpadWindow;
}
class CustomizeCalendarWidget;


// Jotpad's frameless main window: title bar with the start-at-log-on box, and either the month calendar
// or the note book of one day. It tells the user every failure of the note store, whichever page
// asked (a write may end after its note book has gone).
class JotpadWindow : public QWidget
{
    Q_OBJECT
public:
    explicit JotpadWindow(QWidget *parent = nullptr);
    ~JotpadWindow() override;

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
    // A failure of the store told in Jotpad's words: the open at once; the others once, and again
    // only after an operation of the same kind has succeeded in between.
    void tellStoreFailure(NoteOperation operation, const NoteError &error, const QString &key);
    void storeSucceeded(NoteOperation operation);

    Ui::JotpadWindow *ui;
    QPointer<NoteBookWidget> m_noteBook;
    QSet<int> m_failuresTold; // NoteOperation
    WindowMove m_move;
};

} // namespace jotpad
