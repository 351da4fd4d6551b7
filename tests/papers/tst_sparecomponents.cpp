// The spare components of the paper-set modules: the knowledge-point row, the report rows, the
// calendar frames and the text-book dialog.

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "ExamFixture.h"
#include "SeenColours.h"
#include "TestSupport.h"
#include "cells/CellCommon.h"
#include "papers/CalendarCell.h"
#include "papers/MyCalendarWidget.h"
#include "papers/MyTxtBook.h"
#include "papers/CircledReportCell.h"
#include "papers/ReadTestSitesCell.h"
#include "papers/PredictedReportCell.h"
#include "reports/ViewReport.h"
#include "widgets/Theme.h"
#include "EventWait.h"

namespace {
// Checks the smaller widgets of the paper modules one at a time, each built on its own without a
// page around it. ReadTestSitesCell is checked for its tag list, its reading window and its skin
// colours. The two report rows and the two calendar forms are checked for their names, texts,
// sizes and layout. The MyTxtBook dialog is checked for its pictures, geometry, dragging and
// closing. Most colour checks go through SeenColours on grabbed images, so they test what is
// drawn. The skin is set through Theme::current().useColor before a widget is checked, and
// screenshots are saved under TestSupport::shotPath.
const QString kColour = QStringLiteral("31,159,249,255");

// findChild searches all descendants by object name and returns null when none matches.
template <typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

// Lists the texts in index order, item 0 included.
QStringList entries(QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// ".png" is appended to the name. A failed save fails the test through QVERIFY.
void saveShot(QWidget *w, const QString &name)
{
    QVERIFY(w->grab().save(TestSupport::shotPath(name + QStringLiteral(".png"))));
}

// The local position comes from mapFromGlobal and the global position is used as given, so drag
// code that works in screen coordinates sees real ones. button is the one that changed and buttons
// are the ones held. sendEvent delivers the event synchronously.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint &screen)
{
    QMouseEvent event(type, QPointF(w->mapFromGlobal(screen)), QPointF(screen), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// True when any visible QLabel under the widget has exactly this text.
bool showsLabel(QWidget *w, const QString &text)
{
    for (QLabel *label : w->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisible())
            return true;
    }
    return false;
}
} // namespace

class TestSpareComponents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ExamFixture::initExamTest(); }
    void cleanup() { ExamFixture::closeAll(); }

    void pointRow_data();
    void pointRow();
    void pointRowShownAgainOffersOnlyTheNewTags();
    void pointRowReadingWindow();
    void pointRowSkin();
    void reportRows_data();
    void reportRows();
    void calendarFrames();
    void txtBookForm();
    void txtBookDragsWithTheLeftButtonOnly();
    void txtBookCloseButtonDeletesIt();
};

// names and ids are parallel lists: the i-th tag asks for the i-th id. The three-tag row uses ids
// out of order, so the test can tell a mapping by position from one that sorts.
void TestSpareComponents::pointRow_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("no tags") << QStringList() << QList<int>();
    QTest::newRow("one tag") << QStringList{QStringLiteral("阴阳学说")} << QList<int>{41};
    QTest::newRow("three tags") << QStringList{QStringLiteral("阴阳学说"), QStringLiteral("五行学说"), QStringLiteral("藏象")}
                                << QList<int>{7, 3, 12};
}

void TestSpareComponents::pointRow()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, ids);
    ReadTestSitesCell cell;
    // Size and the fixed label width come from the form and are checked before any data or skin is
    // set.
    QCOMPARE(cell.size(), QSize(475, 41));
    auto *combo = child<QComboBox>(&cell, "comboBox_questions");
    auto *blank = child<QLabel>(&cell, "label_noTags");
    QCOMPARE(child<QPushButton>(&cell, "pushButton_readsite")->text(), QStringLiteral("考点阅读"));
    QCOMPARE(blank->minimumWidth(), 105);
    QCOMPARE(blank->maximumWidth(), 105);

    Theme::current().useColor(kColour);
    // The arguments are the point id, name, reading text, tag names and tag ids.
    cell.setCellData(104, QStringLiteral("对立制约"), QStringLiteral("阴阳对立制约的内容"), names, ids);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QCOMPARE(cell.pointId(), 104);
    QCOMPARE(child<QLabel>(&cell, "label")->text(), QStringLiteral("对立制约"));
    // Exactly one of the blank label and the tag list is visible.
    QCOMPARE(blank->isVisible(), names.isEmpty());
    QCOMPARE(combo->isVisible(), !names.isEmpty());
    // Item 0 is always the caption, even with no tags, so combo index i stands for tag i - 1.
    QCOMPARE(entries(combo), QStringList{QStringLiteral("考点试题")} + names);
    saveShot(&cell, QStringLiteral("ReadTestSitesCell-%1").arg(names.size()));

    // Each tag asks for its own id; the caption entry asks for nothing.
    QSignalSpy asked(&cell, &ReadTestSitesCell::sigReadTestSitesCell);
    // Example with three tags: index 2 must emit once with arguments 0 and 3. takeFirst empties
    // the spy for the next step.
    for (int i = 1; i <= names.size(); ++i) {
        combo->setCurrentIndex(i);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.takeFirst(), (QVariantList{0, ids.at(i - 1)}));
    }
    // Going back to the caption, and calling the slot with 0 by hand, emits nothing.
    combo->setCurrentIndex(0);
    cell.receiveCurrentIndexChanged(0);
    QCOMPARE(asked.count(), 0);
}

void TestSpareComponents::pointRowShownAgainOffersOnlyTheNewTags()
{
    ReadTestSitesCell cell;
    Theme::current().useColor(kColour);
    cell.setCellData(1, QStringLiteral("甲"), QString(), {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}, {1, 2, 3});
    auto *combo = child<QComboBox>(&cell, "comboBox_questions");
    // The third tag is selected before the row is refilled, so the refill changes the index.
    combo->setCurrentIndex(3);
    QSignalSpy asked(&cell, &ReadTestSitesCell::sigReadTestSitesCell);
    // Refilling replaces the tags and resets the list to the caption, without emitting even though
    // the index moved from 3 to 0.
    cell.setCellData(2, QStringLiteral("乙"), QString(), {QStringLiteral("四")}, {4});
    QCOMPARE(asked.count(), 0);
    QCOMPARE(entries(combo), (QStringList{QStringLiteral("考点试题"), QStringLiteral("四")}));
    QCOMPARE(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    QCOMPARE(asked.count(), 1); // one connection, however often the row is filled
    QCOMPARE(asked.takeFirst(), (QVariantList{0, 4}));
    // Without tags the list goes and the blank takes its place.
    cell.setCellData(3, QStringLiteral("丙"), QString(), {}, {});
    // The row is shown only now, so isVisible tells the hidden list from a never-shown one.
    cell.show();
    QVERIFY(!combo->isVisible());
    QVERIFY(child<QLabel>(&cell, "label_noTags")->isVisible());
    QCOMPARE(asked.count(), 0);
}

void TestSpareComponents::pointRowReadingWindow()
{
    ExamFixture::DemoBank bank; // Config.ini of a program folder of its own
    QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
    auto cell = std::make_unique<ReadTestSitesCell>();
    Theme::current().useColor(kColour);
    cell->setCellData(104, QStringLiteral("对立制约"), QStringLiteral("阴阳对立制约的内容"), {}, {});
    // No reading window exists until the button is clicked.
    QVERIFY(!cell->readingWindow());
    auto *button = child<QPushButton>(cell.get(), "pushButton_readsite");
    QTest::mouseClick(button, Qt::LeftButton);
    // QPointer lets the test see the window deleted together with the row at the end.
    QPointer<ViewReport> reading = cell->readingWindow();
    QVERIFY(reading);
    // It is a window of its own, not a child placed inside the row.
    QVERIFY(reading->isWindow());
    QVERIFY(reading->isVisible());
    QVERIFY(showsLabel(reading, QStringLiteral("考点阅读")));
    auto *text = child<QTextEdit>(reading, "textEdit");
    // The text arrives after the click, so it is polled.
    QTRY_COMPARE_WITH_TIMEOUT(text->toPlainText(), QStringLiteral("阴阳对立制约的内容"), TestSupport::kWaitGuardMs);
    // Its title band in the skin colour.
    QVERIFY(SeenColours::mostly(SeenColours::grab(child<QWidget>(reading, "widget")), SeenColours::colour(kColour)));
    saveShot(reading, QStringLiteral("ReadTestSitesCell-reading"));

    // Closed and opened again for another point: the same window with the new text.
    reading->close();
    cell->setCellData(106, QStringLiteral("互根互用"), QStringLiteral("阴阳互根互用的内容"), {}, {});
    QTest::mouseClick(button, Qt::LeftButton);
    // Closing only hides the window; the next click reuses it with the new point's text.
    QCOMPARE(cell->readingWindow(), reading.data());
    QVERIFY(reading->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(text->toPlainText(), QStringLiteral("阴阳互根互用的内容"), TestSupport::kWaitGuardMs);

    // The row takes its window with it.
    cell.reset();
    // Destroying the row deletes its reading window.
    QVERIFY(!reading);
}

void TestSpareComponents::pointRowSkin()
{
    ReadTestSitesCell cell;
    cell.setCellData(1, QStringLiteral("甲"), QString(), {QStringLiteral("一")}, {1});
    // The skin is set after the data, so the colours must follow the theme, not the moment of
    // filling.
    Theme::current().useColor(kColour);
    cell.resize(600, 60);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    // The point's name in grey 12 pt, whatever the skin.
    auto *name = child<QLabel>(&cell, "label");
    QVERIFY(SeenColours::count(SeenColours::grab(name), QColor(91, 91, 91), 8) > 0);
    // The point size is checked as well as the drawn grey.
    QCOMPARE(name->font().pointSize(), 12);
    // The drop-down part of the question list in the skin colour.
    const auto dropDown = [&cell] {
        auto *box = child<QComboBox>(&cell, "comboBox_questions");
        const QImage seen = SeenColours::grab(box);
        // The sampled pixel is near the right edge at the top, inside the drop-down part.
        return seen.pixelColor(seen.width() - 8, 4);
    };
    // The reading button framed and written in the skin colour; under the pointer filled with
    // it, its words white.
    auto *read = child<QPushButton>(&cell, "pushButton_readsite");
    const auto framedIn = [read](const QColor &colour) {
        const QImage seen = SeenColours::grab(read);
        const int w = seen.width(), h = seen.height();
        // The frame is checked at the middle pixel of each of the four edges.
        const bool frame = SeenColours::alike(seen.pixelColor(w / 2, 0), colour) && SeenColours::alike(seen.pixelColor(w / 2, h - 1), colour)
                           && SeenColours::alike(seen.pixelColor(0, h / 2), colour) && SeenColours::alike(seen.pixelColor(w - 1, h / 2), colour);
        // The words: pixels of the colour inside the frame.
        return frame && SeenColours::count(seen, colour, 8, seen.rect().adjusted(2, 2, -2, -2)) > 0
               && !SeenColours::mostly(seen, colour);
    };
    const auto filledUnderPointer = [read](const QColor &colour) {
        // SeenColours::hovered grabs the button as drawn under the pointer.
        const QImage seen = SeenColours::hovered(read);
        return SeenColours::mostly(seen, colour) && SeenColours::count(seen, Qt::white, 40) > 0;
    };
    QVERIFY(framedIn(SeenColours::colour(kColour)));
    QVERIFY(filledUnderPointer(SeenColours::colour(kColour)));
    QVERIFY2(SeenColours::alike(dropDown(), SeenColours::colour(kColour), 2), qPrintable(dropDown().name()));
    // A new skin replaces the old colour everywhere.
    const QString green = QStringLiteral("85,170,0,255");
    Theme::current().useColor(green);
    // No pixel of the old colour may remain, either normally or under the pointer.
    QCOMPARE(SeenColours::count(SeenColours::grab(read), SeenColours::colour(kColour), 8), 0);
    QCOMPARE(SeenColours::count(SeenColours::hovered(read), SeenColours::colour(kColour), 8), 0);
    QVERIFY(framedIn(SeenColours::colour(green)));
    QVERIFY(filledUnderPointer(SeenColours::colour(green)));
    QVERIFY2(SeenColours::alike(dropDown(), SeenColours::colour(green), 2), qPrintable(dropDown().name()));
}

void TestSpareComponents::reportRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("PredictedReportCell") << QStringLiteral("PredictedReportCell");
    QTest::newRow("CircledReportCell") << QStringLiteral("CircledReportCell");
}

// Both row types must match the same object name pattern, texts, size and layout.
void TestSpareComponents::reportRows()
{
    QFETCH(QString, kind);
    std::unique_ptr<QWidget> row;
    if (kind == QLatin1String("PredictedReportCell"))
        row = std::make_unique<PredictedReportCell>();
    else
        row = std::make_unique<CircledReportCell>();
    QCOMPARE(row->objectName(), kind);
    QCOMPARE(row->size(), QSize(538, 78));
    QCOMPARE(row->windowTitle(), QStringLiteral("Form"));
    // Caption labels and their value labels; the value labels keep the form's default "TextLabel"
    // until filled.
    const QList<QPair<const char *, QString>> labels{{"label", QStringLiteral("试卷名称：")},
                                                     {"label_3", QStringLiteral("做题时间：")},
                                                     {"label_2", QStringLiteral("做题详细信息：")},
                                                     {"label_ExamName", QStringLiteral("TextLabel")},
                                                     {"label_Time", QStringLiteral("TextLabel")},
                                                     {"label_ExamDetail", QStringLiteral("TextLabel")}};
    for (const auto &label : labels) {
        QLabel *l = child<QLabel>(row.get(), label.first);
        QVERIFY2(l, label.first);
        QCOMPARE(l->text(), label.second);
    }
    // Captions beside their values, in three rows.
    auto *form = row->findChild<QFormLayout *>();
    QVERIFY(form);
    QCOMPARE(form->rowCount(), 3);
    // Row 1's caption is label_3 and row 2's field is label_ExamDetail, so the form does not
    // follow object-name order.
    QCOMPARE(form->itemAt(1, QFormLayout::LabelRole)->widget(), child<QLabel>(row.get(), "label_3"));
    QCOMPARE(form->itemAt(2, QFormLayout::FieldRole)->widget(), child<QLabel>(row.get(), "label_ExamDetail"));
    QVERIFY(row->findChild<QLayout *>(QStringLiteral("verticalLayout_2")));
    auto *look = child<QPushButton>(row.get(), "pushButton_LookExamQuestions");
    QCOMPARE(look->text(), QStringLiteral("查看试卷"));
    QCOMPARE(child<QPushButton>(row.get(), "pushButton_delete")->text(), QStringLiteral("删除"));

    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    saveShot(row.get(), kind);
    // "查看试卷" opens nothing and changes nothing.
    const int windows = QApplication::topLevelWidgets().size();
    QTest::mouseClick(look, Qt::LeftButton);
    // processEvents lets any queued window creation happen before the windows are counted again.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QVERIFY(row->isVisible());
    QCOMPARE(child<QLabel>(row.get(), "label_ExamName")->text(), QStringLiteral("TextLabel"));
}

void TestSpareComponents::calendarFrames()
{
    // Both calendar forms are bare: default button texts, empty combo boxes and a table with no
    // rows or columns.
    MyCalendarWidget calendar;
    QCOMPARE(calendar.objectName(), QStringLiteral("MyCalendarWidget"));
    QCOMPARE(calendar.size(), QSize(354, 257));
    QCOMPARE(calendar.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(child<QPushButton>(&calendar, "pushButton")->text(), QStringLiteral("PushButton"));
    QCOMPARE(child<QPushButton>(&calendar, "pushButton_2")->text(), QStringLiteral("PushButton"));
    QCOMPARE(child<QComboBox>(&calendar, "comboBox")->count(), 0);
    QCOMPARE(child<QComboBox>(&calendar, "comboBox_2")->count(), 0);
    auto *table = child<QTableWidget>(&calendar, "tableWidget");
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->columnCount(), 0);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    // The top row: previous button, the two lists, next button, all above the table.
    QVERIFY(child<QPushButton>(&calendar, "pushButton_2")->x() < child<QComboBox>(&calendar, "comboBox")->x());
    QVERIFY(child<QComboBox>(&calendar, "comboBox_2")->x() < child<QPushButton>(&calendar, "pushButton")->x());
    QVERIFY(child<QComboBox>(&calendar, "comboBox")->geometry().bottom() < table->y());
    saveShot(&calendar, QStringLiteral("MyCalendarWidget"));

    CalendarCell day;
    QCOMPARE(day.objectName(), QStringLiteral("CalendarCell"));
    QCOMPARE(day.size(), QSize(71, 58));
    QCOMPARE(day.windowTitle(), QStringLiteral("Form"));
    auto *label = child<QLabel>(&day, "label");
    QCOMPARE(label->text(), QStringLiteral("TextLabel"));
    // The day label keeps its exact place in the form.
    QCOMPARE(label->geometry(), QRect(10, 10, 51, 31));
    day.show();
    QVERIFY(QTest::qWaitForWindowExposed(&day));
    saveShot(&day, QStringLiteral("CalendarCell"));
}

void TestSpareComponents::txtBookForm()
{
    // The pictures are checked first, so a missing resource fails with its path and not as a
    // failed picture comparison.
    for (const char *picture : {":/QMessage/images/QMessage/subjectbk.png", ":/MenuIcon/images/MenuIcon/guanbi_normal.png",
                                ":/MenuIcon/images/MenuIcon/guanbi_hover.png"})
        QVERIFY2(!QPixmap(QString::fromLatin1(picture)).isNull(), picture);

    QPointer<MyTxtBook> book = new MyTxtBook;
    QCOMPARE(book->objectName(), QStringLiteral("MyTxtBook"));
    QCOMPARE(book->size(), QSize(885, 575));
    QCOMPARE(book->windowTitle(), QStringLiteral("数据备份还原"));
    QVERIFY(book->isModal());
    // The dialog deletes itself on close, which is why each test holds it in a QPointer.
    QVERIFY(book->testAttribute(Qt::WA_DeleteOnClose));
    const Qt::WindowFlags flags = book->windowFlags();
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(book->styleSheet().contains(QStringLiteral("width:9px")));
    QVERIFY(book->styleSheet().contains(QStringLiteral("rgb(195,195,195)")));

    auto *background = child<QWidget>(book, "widget");
    QVERIFY(SeenColours::showsPicture(SeenColours::grab(background), QImage(QStringLiteral(":/QMessage/images/QMessage/subjectbk.png"))));
    auto *close = child<QPushButton>(book, "pushButton");
    QCOMPARE(close->geometry(), QRect(810, 30, 28, 24));
    QVERIFY(close->text().isEmpty());
    const QImage closeNormal(QStringLiteral(":/MenuIcon/images/MenuIcon/guanbi_normal.png"));
    const QImage closeHover(QStringLiteral(":/MenuIcon/images/MenuIcon/guanbi_hover.png"));
    QVERIFY(SeenColours::showsPictureExactly(SeenColours::grab(close), closeNormal));
    QVERIFY(!SeenColours::showsPictureExactly(SeenColours::grab(close), closeHover));
    // Under the pointer, its hover picture. (Shown on the test screen, 800 px wide, the window
    // is cut to the screen: it is given its own width back, and the look under the pointer is
    // taken with the window moved to where the button lies on the screen.)
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    // Given back its own size after being shown, as the comment above explains.
    book->resize(885, 575);
    QVERIFY(SeenColours::showsPictureExactly(SeenColours::hovered(close), closeHover));
    QCOMPARE(child<QTableView>(book, "tableView")->geometry(), QRect(40, 70, 341, 451));
    auto *edit = child<QTextEdit>(book, "textEdit");
    QCOMPARE(edit->geometry(), QRect(400, 100, 431, 411));
    auto *editButton = child<QPushButton>(book, "pushButton_2");
    QCOMPARE(editButton->geometry(), QRect(750, 70, 75, 23));
    QCOMPARE(editButton->text(), QStringLiteral("编辑"));

    // The kept text is not shown.
    book->setText(QStringLiteral("不显示的文字"));
    QCOMPARE(book->text(), QStringLiteral("不显示的文字"));
    // setText only keeps the text; textEdit stays empty.
    QVERIFY(edit->toPlainText().isEmpty());

    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    // See-through around the artwork: translucent, or cut to it where nothing composites.
    QVERIFY(book->testAttribute(Qt::WA_TranslucentBackground) || !book->mask().isEmpty());
    // The edit button keeps the dialog open.
    QTest::mouseClick(editButton, Qt::LeftButton);
    QVERIFY(book && book->isVisible());
    saveShot(book, QStringLiteral("MyTxtBook"));
    // Deleting through the QPointer does nothing if the dialog is already gone.
    delete book;
}

void TestSpareComponents::txtBookDragsWithTheLeftButtonOnly()
{
    QPointer<MyTxtBook> book = new MyTxtBook;
    book->move(100, 100);
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    const QPoint start = book->pos();
    // A press on the artwork (the background leaves the mouse to the dialog).
    const QPoint press = book->mapToGlobal(QPoint(420, 40));
    // The press point lies on "widget", checked so the drag below starts on the background and not
    // on a control.
    QCOMPARE(book->childAt(QPoint(420, 40)), child<QWidget>(book, "widget"));

    // A right-button drag must leave the window where it was.
    sendMouse(book, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, press);
    sendMouse(book, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, press + QPoint(60, 45));
    QCOMPARE(book->pos(), start);
    sendMouse(book, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, press + QPoint(60, 45));

    // Each move puts the window at the start position plus the pointer's whole offset from the
    // press, not the step since the last move: a move to press + (-30, 12) gives start + (-30,
    // 12).
    sendMouse(book, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, press);
    sendMouse(book, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(25, 40));
    QCOMPARE(book->pos(), start + QPoint(25, 40));
    sendMouse(book, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, press + QPoint(-30, 12));
    QCOMPARE(book->pos(), start + QPoint(-30, 12));
    sendMouse(book, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, press + QPoint(-30, 12));

    // After release, moving with no button held moves nothing.
    sendMouse(book, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, press + QPoint(80, 80));
    QCOMPARE(book->pos(), start + QPoint(-30, 12));
    delete book;
}

void TestSpareComponents::txtBookCloseButtonDeletesIt()
{
    QPointer<MyTxtBook> book = new MyTxtBook;
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    // The close button closes the dialog; with WA_DeleteOnClose, the deletion is posted rather
    // than done at once.
    QTest::mouseClick(child<QPushButton>(book, "pushButton"), Qt::LeftButton);
    // Either already deleted or at least hidden.
    QVERIFY(!book || !book->isVisible());
    // Delivering the posted DeferredDelete events runs the deletion, so the QPointer must now be
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!book);
}

QTEST_MAIN(TestSpareComponents)
#include "tst_sparecomponents.moc"
