/*
 * Builds the skin-coloured style sheets of cell labels, buttons and drop-downs, caches resource
 * pictures, and wraps the bank writer's answer, favourite and note saves so that each result or
 * failure calls back to the cell. Failures go through tellNotSaved, which logs them and tells the
 * user once per page. The page is keyed by a number kept as a property on the nearest scroll area
 * or window. openNoteDialog opens a note dialog, fills it from a background read and places it
 * over the question's window, kept within the screen.
 */
#include "cells/CellCommon.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include "cells/Logging.h"
#include "cells/NoteDialog.h"
#include "core/BankReader.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

namespace CellCommon {

namespace {
// The shared box of every action button: a fixed 90×25 size, rounded corners and the font. Both
// button looks start from it.
const QString kButtonBox = QStringLiteral(
    "border-radius:5px;min-height:25px;min-width:90px;max-height:25px;max-width:90px;font: 75 11pt \"微软雅黑\";");
}

// The colour fills the inside of rgba(...), so it is given as comma-separated components.
QString numberStyle(const QString &colour)
{
    return QStringLiteral("font: 75 28pt \"微软雅黑\";color: rgba(%1);").arg(colour);
}

QString typeNameStyle(const QString &colour)
{
    return QStringLiteral("font: 75 14pt \"微软雅黑\";color: rgba(%1);").arg(colour);
}

QString normalButtonStyle(const QString &colour)
{
    return QStringLiteral("QPushButton{") + kButtonBox
           + QStringLiteral("border:1px solid  rgb(120, 120, 120);color: rgb(120, 120, 120);}"
                            "QPushButton:hover{color: rgb(255, 255, 255);background-color: rgba(%1);border:1px solid  rgba(%1); }")
                 .arg(colour);
}

QString markedButtonStyle(const QString &colour, MarkedHover hover)
{
    const QString base = QStringLiteral("QPushButton{") + kButtonBox
                         + QStringLiteral("color: rgb(255, 255, 255);background-color: rgba(%1);border:1px solid  rgba(%1);}")
                               .arg(colour);
    // GreyOnWhite also turns the fill white under the mouse; the other hover keeps the filled
    // background from base and greys only the text and border.
    if (hover == MarkedHover::GreyOnWhite)
        return base
               + QStringLiteral("QPushButton:hover{border:1px solid  rgb(120, 120, 120);background-color:rgb(255,255,255);"
                                "color: rgb(120, 120, 120);}");
    return base + QStringLiteral("QPushButton:hover{border:1px solid  rgb(120, 120, 120);color: rgb(120, 120, 120);}");
}

QString comboStyle(const QString &colour)
{
    return QStringLiteral(
               "QComboBox{border:1px solid gray;border-radius:3px;padding:1px 18px 1px 3px;font: 75 12pt \"微软雅黑\";}"
               "QComboBox:editable{background:white;}"
               "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;"
               "border-left-width:1px;border-left-color:darkgray;border-left-style:solid;"
               "border-top-right-radius:3px;border-bottom-right-radius:3px;background-color: rgba(%1);}"
               "QComboBox::down-arrow{image: url(:/icon/images/icon/sewlectoff.png);}"
               "QComboBox QAbstractItemView{border:1px solid darkgray;selection-background-color:lightgray;}")
        .arg(colour);
}

void setOwnStyleSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void showFavourite(QPushButton *button, bool favourite, const QString &colour, MarkedHover hover)
{
    if (favourite) {
        button->setText(QStringLiteral("已收藏"));
        setOwnStyleSheet(button, markedButtonStyle(colour, hover));
    } else {
        button->setText(QStringLiteral("未收藏"));
        setOwnStyleSheet(button, normalButtonStyle(colour));
    }
}

void showNote(QPushButton *button, bool hasNote, const QString &colour, MarkedHover hover)
{
    if (hasNote) {
        button->setText(QStringLiteral("已有笔记"));
        setOwnStyleSheet(button, markedButtonStyle(colour, hover));
    } else {
        button->setText(QStringLiteral("添加笔记"));
        setOwnStyleSheet(button, normalButtonStyle(colour));
    }
}

QPixmap picture(const QString &path)
{
    // The prefix keeps the cells' pictures apart from other keys in the application-wide cache.
    const QString key = QStringLiteral("cells:") + path;
    QPixmap pixmap;
    // On a cache miss the file is loaded, and it is cached only when the load succeeded; a failed
    // load returns a null pixmap and is tried again on the next call.
    if (!QPixmapCache::find(key, &pixmap) && pixmap.load(path))
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

BankRequest<SavedAnswer> saveAnswer(QWidget *cell, int queId, const QString &answer, AnswerState state,
                                    std::function<void(bool)> ended)
{
    // The request goes back to the caller so the cell can keep the token; both callbacks are bound
    // to the cell as their context.
    BankRequest<SavedAnswer> request = BankWriter::instance().saveAnswer(queId, answer, state);
    request.then(cell, [ended](const SavedAnswer &) { ended(true); })
        .orElse(cell, [cell, ended](const BankError &error) {
            tellNotSaved(cell, error);
            ended(false);
        });
    return request;
}

BankRequest<SavedFavourite> saveFavourite(QWidget *cell, int queId, bool favourite, std::function<void(bool)> show)
{
    BankRequest<SavedFavourite> request = BankWriter::instance().saveFavourite(queId, favourite);
    request.then(cell, [show](const SavedFavourite &saved) { show(saved.favourite); })
        .orElse(cell, [cell, show, favourite](const BankError &error) {
            tellNotSaved(cell, error);
            show(!favourite); // the bank keeps what it had
        });
    return request;
}

BankRequest<SavedNote> saveNote(QWidget *cell, int queId, const QString &note, std::function<void(const QString &)> saved)
{
    BankRequest<SavedNote> request = BankWriter::instance().saveNote(queId, note);
    // The callback receives the note as the bank stored it, not as it was asked.
    request.then(cell, [saved](const SavedNote &stored) { saved(stored.note); })
        .orElse(cell, [cell](const BankError &error) { tellNotSaved(cell, error); });
    return request;
}

namespace {
// Walks up from the cell to the first scroll area; a cell outside any scroll area falls back to
// its top-level window.
QWidget *pageOf(QWidget *cell)
{
    for (QWidget *w = cell; w; w = w->parentWidget()) {
        if (qobject_cast<QScrollArea *>(w))
            return w;
    }
    return cell->window();
}
}

QString notSavedKey(QWidget *cell)
{
    // The counter is shared by all pages for the whole run. A page takes the next number the first
    // time one of its cells fails, so the first failing page gets 1 and the key
    // answers-not-saved/1.
    static int pages = 0;
    const char *property = "notSavedPage";
    QWidget *page = pageOf(cell);
    // Checking validity rather than value means a page, once numbered, keeps that number for every
    // later failure.
    if (!page->property(property).isValid())
        page->setProperty(property, ++pages);
    return QStringLiteral("answers-not-saved/%1").arg(page->property(property).toInt());
}

QString notSavedMessage(const BankError &error, const QString &dataFolder)
{
    // The cause is judged against the bank file DarezedAD.db in the given data folder.
    return FailureWords::text(FailureWords::Step::SaveAnswer,
                              FailureCauses::ofBankError(error, dataFolder + QStringLiteral("/DarezedAD.db")));
}

void tellNotSaved(QWidget *cell, const BankError &error)
{
    qCWarning(lcCells) << error.text;
    // A damaged bank is told once for every page, with the offer of 数据修复.
    if (FailureWords::causeOf(error).cause == FailureCause::Damaged) {
        FailureWords::RepairOffer::instance().offer(cell, FailureWords::Step::SaveAnswer);
        return;
    }
    // Other causes are shown once per key, so further failures on the same page stay silent.
    UserNotice::showOnce(notSavedKey(cell), cell->window(), notSavedMessage(error, BankReader::dataDir()));
}

namespace {
// The read of a note dialog's note, dropped with the dialog.
class NoteRead : public QObject
{
public:
    using QObject::QObject;
    BankRequest<std::optional<QString>> request;
};
} // namespace

NoteDialog *openNoteDialog(int queId, QString &note, QWidget *over)
{
    // Created without a parent, so the dialog is a window of its own; it is placed by hand below.
    auto *dialog = new NoteDialog(nullptr);
    // The stored note is read afresh in the background; the dialog shows the note the cell
    // holds and takes no edit until it arrives. The request goes with the dialog, which goes
    // before the cell that holds note.
    dialog->setLoading(true);
    auto *read = new NoteRead(dialog);
    read->request = BankReader::instance().note(queId);
    read->request
        .then(dialog,
              [dialog, &note](const std::optional<QString> &stored) {
                  // An empty optional leaves both the cell's note and the text box as they were;
                  // loading ends in either case.
                  if (stored) {
                      note = *stored;
                      dialog->setText(note);
                  }
                  dialog->setLoading(false);
              })
        .orElse(dialog, [dialog](const BankError &error) {
            // A failed read is only logged; the dialog keeps the note it already shows and becomes
            // editable.
            qCWarning(lcCells) << error.text;
            dialog->setLoading(false);
        });
    dialog->show();

    // Centred over the window of the question, as the program places its other dialogs (the
    // pointer is nowhere in particular when the button was pressed by keys); moved back onto
    // the screen where that window stands partly off it.
    const QPoint middle = over ? over->window()->frameGeometry().center() : QCursor::pos();
    // This puts the dialog's middle on middle: a 400×300 dialog over the centre (960,540) starts
    // at (760,390).
    QPoint topLeft(middle.x() - dialog->width() / 2, middle.y() - dialog->height() / 2);
    // Takes the screen under that point, else the primary screen; with no screen at all the
    // position is left unclamped.
    QScreen *screen = QGuiApplication::screenAt(middle);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Clamps to the available area. The qMax keeps the upper bound from falling below the left
        // edge, so a dialog wider than the area sits at its left edge. With an area of 0..1919 and
        // a width of 400, x stays in 0..1520.
        topLeft.setX(qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() + 1 - dialog->width())));
        topLeft.setY(qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() + 1 - dialog->height())));
    }
    dialog->move(topLeft);
    // The cell's current note fills the box for now; setText also records it as the put-in text,
    // so it closes without a question while unchanged.
    if (!note.isEmpty())
        dialog->setText(note);
    return dialog;
}

} // namespace CellCommon
