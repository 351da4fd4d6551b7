// Offscreen pictures of every cell type over questions of the demo bank, answered and with
// answer and analysis shown, and of the note dialog. The PNGs go to the program's picture
// folder (TestSupport::shotFolder()); the test checks that pictures are inline, that the Chinese texts are
// drawn in a font that has their glyphs and that the grabs are not blank.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "widgets/AnswerCell_QLabel.h"
#include "cells/B1CellForm.h"
#include "cells/B1CellOptionForm.h"
#include "cells/BLANKCellForm.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "cells/NoteDialog.h"
#include "cells/QuestionAnswerCellForm.h"
#include "cells/QuestionCellForm.h"
#include "core/Records.h"
#include "cells/WrittenAnswerCellForm.h"
#include "core/SqliteClass.h"
#include "cells/YNCellForm.h"
#include "core/QuestionTypes.h"
#include "widgets/Theme.h"

using namespace CellFixture;

namespace {
// Skin colour handed to Theme::current().useColor before every fill, so that all pictures are
// drawn in one skin.
const QString kSkin = QStringLiteral("39,153,250,255");

// Adds ".png" and lets TestSupport::shotPath place the file, so "choice-multiple" becomes
// choice-multiple.png in the shot folder.
QString shotPath(const QString &name)
{
    return TestSupport::shotPath(name + QStringLiteral(".png"));
}

// The group of the given type whose question (or option) text contains the fragment.
int findGroup(int type, const QString &fragment = QString())
{
    // The query runs on the shared database object while the SqlLock is held, so no other user of
    // the connection can interleave with it.
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    // The fragment is wrapped in % on both sides, so it may sit anywhere in the question text or
    // in any option text of that question.
    const QString pattern = QLatin1Char('%') + fragment + QLatin1Char('%');
    // Ordering by cateListId with limit 1 makes the choice repeatable: the lowest matching group
    // id wins each run.
    BankResult<BankStatement> q = db->run(
                 QStringLiteral("select l.cateListId from tCateList l join tQue q on q.cateListId = l.cateListId "
                                "where l.queTypeId = ? and (q.queText like ? or exists (select 1 from tQueOpt o "
                                "where o.queId = q.queId and o.optText like ?)) order by l.cateListId limit 1"),
                 {type, pattern, pattern});
    // Gives -1 when the query failed or found no row; choiceCells checks for this with groupId >
    // 0, while the other tests pass the id straight to loadGroup.
    return q && q->next() ? q->value(0).toInt() : -1;
}

// Resolves the widget's actual font into a QRawFont; an invalid raw font counts as not drawing the
// text.
bool drawsGlyphs(const QWidget *w, const QString &text)
{
    const QRawFont raw = QRawFont::fromFont(w->font());
    if (!raw.isValid())
        return false;
    for (const QChar c : text) {
        // Only code points strictly between U+2E80 and U+FF00 (the CJK blocks) are tested, so
        // Latin letters, digits and fullwidth punctuation such as "，" (U+FF0C) never fail the
        // check.
        if (c.unicode() > 0x2e80 && c.unicode() < 0xff00 && !raw.supportsCharacter(c))
            return false;
    }
    return true;
}

// Samples every second pixel in both directions, a quarter of the image, and counts distinct QRgb
// values; a blank or single-colour grab gives 1, which is far below the thresholds of 10 and 20
// the tests require.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}
} // namespace

// The demo bank is opened once for the whole run in a temporary folder, and one host widget is
// rebuilt for each picture; every cell is added to the host's layout and lives only as long as the
// host.
class tst_CellScreenshots : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built by BankFixture::buildDemo and opened as a copy inside m_dir in initTestCase.
    BankFixture::TemplateBank m_bank{BankFixture::buildDemo};
    // Owns the host, and through the layout the cell inside it; resetting it destroys both.
    std::unique_ptr<QWidget> m_host;
    // Non-owning pointer into m_host; it is valid only after newHost and until the next reset.
    QVBoxLayout *m_layout = nullptr;

    // A host like the chapter page's list: white, 12 pt, 760 px wide.
    void newHost()
    {
        // Resetting deletes the previous host together with its cell before the new one is made.
        m_host.reset(new QWidget);
        m_host->setObjectName(QStringLiteral("host"));
        // The #host selector limits the white background to the host itself, while the QWidget
        // rule gives every descendant the 12 pt font named in the sheet.
        m_host->setStyleSheet(QStringLiteral("#host{background-color: rgb(255,255,255);}QWidget{font: 75 12pt \"微软雅黑\";}"));
        // A plain QWidget paints no style-sheet background unless this attribute is set; without
        // it the grab would not show the white page.
        m_host->setAttribute(Qt::WA_StyledBackground);
        // The layout is parented to the host, so widgets added to it become the host's children.
        m_layout = new QVBoxLayout(m_host.get());
    }
    QImage grabHost(const QString &name)
    {
        // The width is fixed at 760 before adjustSize, so the size the layout computes is the one
        // for that width.
        m_host->resize(760, 10);
        m_host->adjustSize();
        // The height is then set to the size hint, so the grab holds the whole cell with no
        // stretched space under it.
        m_host->resize(760, m_host->sizeHint().height());
        m_host->show();
        // Lets the show, polish and layout events run before the grab; without this the picture
        // could show an unlaid-out widget.
        QCoreApplication::processEvents();
        const QImage image = m_host->grab().toImage();
        // The result of save is not checked, so a failed write of the PNG does not fail the test;
        // the image is returned for the colour check.
        image.save(shotPath(name));
        return image;
    }
    void checkTexts(QWidget *root)
    {
        // Every visible label with text under root is checked, and a failure names the label's
        // objectName.
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                QVERIFY2(drawsGlyphs(label, label->text()), qPrintable(label->objectName()));
        }
    }

private slots:
    void initTestCase()
    {
        // initCellTest runs before anything touches the bank or the widgets.
        initCellTest();
        QVERIFY(m_dir.isValid());
        // A demo bank of its own, as makebank writes it: the program folder's bank changes once
        // the program has been used there.
        QVERIFY2(m_bank.openCopy(m_dir.filePath(QStringLiteral("ZYYS"))), qPrintable(m_bank.error()));
    }
    // Runs after each test function: any NoteDialog left open is closed, pending deleteLater
    // deletions are flushed, and then the host and its cell are destroyed.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<NoteDialog *>(w))
                w->close();
        }
        // Flushes widgets queued with deleteLater now, so they do not outlive this test and appear
        // in the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_host.reset();
    }
    void cleanupTestCase() { m_bank.close(); }

    void choiceCells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("picture");
        // Each number in clicks is a row passed to receiveclicked; picture=true requires the title
        // to contain an inline <img.
        QTest::newRow("single with picture, answered wrong") << "choice-single-picture" << 1 << "wuxing1" << QList<int>{0} << true;
        // An empty clicks list makes choiceCells answer by pressing the letter of the right answer
        // instead.
        QTest::newRow("tongue picture, answered right") << "choice-single-tongue" << 1 << "shezhen1" << QList<int>{} << true;
        QTest::newRow("multiple") << "choice-multiple" << 6 << "" << QList<int>{0, 1, 2} << false;
        QTest::newRow("shared stem") << "choice-shared-stem" << 3 << "" << QList<int>{1} << false;
    }
    void choiceCells()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, fragment);
        QFETCH(QList<int>, clicks);
        QFETCH(bool, picture);
        // With no match findGroup gives -1, which the next check rejects before loadGroup is
        // called.
        const int groupId = findGroup(type, fragment);
        QVERIFY(groupId > 0);
        MainQuestion g = loadGroup(groupId);
        newHost();
        auto *cell = new QuestionCellForm;
        m_layout->addWidget(cell);
        // The skin and the checked flag are both set before setData, in the order the chapter page
        // uses.
        Theme::current().useColor(kSkin);
        cell->setIsChecked(true);
        QuestionData &q = g.questions.first();
        // The number 12 is the number shown for the question in this cell.
        cell->setData(12, g, q, q.options, CellMode::Practice);
        for (int row : clicks)
            cell->receiveclicked(row);
        // Letter keys follow each other in Qt::Key, so a stored answer of " C" is trimmed to "C"
        // and pressed as Key_A + 2 = Key_C; the answer must not be empty.
        if (clicks.isEmpty()) // answer it right by its letter
            cell->pressLetter(Qt::Key_A + q.answer.trimmed().at(0).unicode() - 'A');
        // Opens the answer and analysis area; the mark button is then clicked so the picture also
        // shows the favourite state.
        cell->showAnswer();
        cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->click();
        const QImage image = grabHost(name);
        // More than 20 sampled colours means the grab holds real drawing and not an empty page.
        QVERIFY(colourCount(image) > 20);
        if (picture)
            QVERIFY(cell->findChild<QLabel *>(QStringLiteral("textEdit_title"))->text().contains(QStringLiteral("<img")));
        checkTexts(cell);
        QVERIFY(cell->findChild<QWidget *>(QStringLiteral("widget_answer"))->isVisible());
    }

    void choiceExamHandedIn()
    {
        // The id of the first type-2 group goes straight to loadGroup without a check.
        MainQuestion g = loadGroup(findGroup(2));
        newHost();
        auto *cell = new QuestionCellForm;
        m_layout->addWidget(cell);
        Theme::current().useColor(kSkin);
        QuestionData &q = g.questions.first();
        // The kept answer uses the stored form, a space before each letter.
        q.userAnswer = QStringLiteral(" A");
        // Fills the cell as a predicted-paper exam question numbered 8; the following showAnswer
        // stands for handing the paper in.
        cell->setExamData(ExamKind::PredictedPaper, QStringLiteral("8"), 8, g, q, q.options);
        cell->showAnswer();
        const QImage image = grabHost(QStringLiteral("choice-exam-handed-in"));
        QVERIFY(colourCount(image) > 10);
        checkTexts(cell);
    }

    void choiceSearch()
    {
        MainQuestion g = loadGroup(findGroup(1, QStringLiteral("藏血")));
        newHost();
        auto *cell = new QuestionCellForm;
        m_layout->addWidget(cell);
        Theme::current().useColor(kSkin);
        // The search text must be set before setData, which highlights it in the title; the check
        // below looks for the red font colour in that title.
        cell->setFindText(QStringLiteral("藏血"));
        QuestionData &q = g.questions.first();
        cell->setData(1, g, q, q.options, CellMode::Search);
        QVERIFY(cell->findChild<QLabel *>(QStringLiteral("textEdit_title"))->text().contains(QStringLiteral("#FF0000")));
        grabHost(QStringLiteral("choice-search"));
    }

    void matchingCell()
    {
        MainQuestion g = loadGroup(findGroup(7, QStringLiteral("maixian")));
        newHost();
        auto *cell = new B1CellForm;
        m_layout->addWidget(cell);
        Theme::current().useColor(kSkin);
        cell->setIsChecked(true);
        // std::nullopt fills the cell with no exam kind; practice mode with the checked flag on.
        cell->setData(std::nullopt, QStringLiteral("21"), 21, g, CellMode::Practice);
        // The group found by the fragment must give exactly three answer rows for the selections
        // below.
        QCOMPARE(cell->rows().size(), 3);
        cell->rows().at(0)->answerBox()->setCurrentText(QStringLiteral("C")); // right
        cell->rows().at(1)->answerBox()->setCurrentText(QStringLiteral("B")); // wrong
        const QImage image = grabHost(QStringLiteral("matching"));
        QVERIFY(colourCount(image) > 20);
        auto *table = cell->findChild<QTableWidget *>(QStringLiteral("tableWidget_questions"));
        // The table cell at row 3, column 0 must hold a label whose text has an inline picture.
        QVERIFY(qobject_cast<QLabel *>(table->cellWidget(3, 0))->text().contains(QStringLiteral("<img")));
        checkTexts(cell);
    }

    void matchingExamHandedIn()
    {
        MainQuestion g = loadGroup(findGroup(7));
        newHost();
        auto *cell = new B1CellForm;
        m_layout->addWidget(cell);
        Theme::current().useColor(kSkin);
        // Fills the group as a predicted-paper exam question numbered 31; the row count must match
        // the group's question count.
        cell->setData(ExamKind::PredictedPaper, QStringLiteral("31"), 31, g, CellMode::Exam);
        QCOMPARE(cell->rows().size(), g.questions.size());
        // The first row answered wrongly: its right answer and the answer given differ.
        QComboBox *first = cell->rows().at(0)->answerBox();
        // Picks combo item 2 when item 1 is the right answer and item 1 otherwise, so the answer
        // given always differs; e.g. if the right answer is "A" at item 1, item 2 is chosen. The
        // combo needs at least three items.
        const int wrong = first->itemText(1) == g.questions.at(0).answer ? 2 : 1;
        first->setCurrentIndex(wrong);
        // The answer given is remembered so the check after the loop can prove the lock left it
        // alone.
        const QString given = first->currentText();
        QVERIFY(!given.isEmpty() && given != g.questions.at(0).answer);
        // Hands the paper in; from here on every row must show its answer and refuse new ones.
        cell->showAnswer();
        const QImage image = grabHost(QStringLiteral("matching-exam-handed-in"));
        QVERIFY(colourCount(image) > 10);
        checkTexts(cell);
        // Handed in: every row shows its right answer, keeps the answer given and takes no other,
        // by the mouse or by a letter.
        QVERIFY(!cell->rows().isEmpty());
        for (int i = 0; i < cell->rows().size(); ++i) {
            B1CellOptionForm *row = cell->rows().at(i);
            QVERIFY(row->isAnswerShown());
            auto *right = row->findChild<QLabel *>(QStringLiteral("label_rightAnswer"));
            QVERIFY(right && right->isVisible());
            QVERIFY(!g.questions.at(i).answer.isEmpty());
            // The right-answer label is the fixed prefix "正确答案：" followed by the stored answer
            // letters.
            QCOMPARE(right->text(), QStringLiteral("正确答案：") + g.questions.at(i).answer);
            QVERIFY(!row->acceptsAnswers());
            QVERIFY(!row->answerBox()->isEnabled());
            // pressLetter returns false when the row does not take the key.
            QVERIFY(!row->pressLetter(Qt::Key_B));
        }
        // Neither the index nor the text of the first row's answer has changed after the lock.
        QCOMPARE(first->currentIndex(), wrong);
        QCOMPARE(first->currentText(), given);
    }

    void yesNoCell()
    {
        MainQuestion g = loadGroup(findGroup(11));
        newHost();
        auto *cell = new YNCellForm;
        m_layout->addWidget(cell);
        cell->setIsChecked(true);
        Theme::current().useColor(kSkin);
        cell->setData(6, g, CellMode::Practice);
        // The slot is called directly to answer B, and the radio button is also checked so that
        // the picture shows the choice.
        cell->on_radioButton_optionB_clicked(true);
        cell->optionButton(1)->setChecked(true);
        const QImage image = grabHost(QStringLiteral("yesno"));
        QVERIFY(colourCount(image) > 10);
        checkTexts(cell);
    }

    void textCells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        // Each row gives the question type and the text typed into the answer box; the essay row
        // types nothing.
        QTest::newRow("blank") << "blank" << 10 << "相对";
        QTest::newRow("short answer") << "short-answer" << 12 << "调畅气机，促进运化。";
        QTest::newRow("essay") << "essay" << 14 << "";
        QTest::newRow("case") << "case" << 16 << "心脾两虚证，归脾汤。";
    }
    void textCells()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, typed);
        MainQuestion g = loadGroup(findGroup(type));
        // A type with no group gives -1 from findGroup, and this checks that loadGroup then
        // returned no usable group.
        QVERIFY(g.cateListId > 0);
        newHost();
        // Only types whose cell kind is QuestionTypes::Cell::Blank get a BLANKCellForm; every
        // other type gets a WrittenAnswerCellForm, and both are used through TextAnswerCell.
        TextAnswerCell *cell = QuestionTypes::cellOf(type) == QuestionTypes::Cell::Blank
                                   ? static_cast<TextAnswerCell *>(new BLANKCellForm)
                                   : static_cast<TextAnswerCell *>(new WrittenAnswerCellForm);
        m_layout->addWidget(cell);
        Theme::current().useColor(kSkin);
        cell->setData(9, g, CellMode::Practice);
        cell->answerBox()->setPlainText(typed);
        // The show-answer slot is called directly rather than through a button click.
        cell->on_pushButton_showanswer_clicked();
        const QImage image = grabHost(name);
        QVERIFY(colourCount(image) > 10);
        checkTexts(cell);
    }

    void noteDialog()
    {
        // The dialog is a top-level window rather than a child of the host, so it is grabbed
        // itself; cleanup closes any NoteDialog still open.
        auto *dialog = new NoteDialog;
        Theme::current().useColor(kSkin);
        // Rich text with a bold span, so the grab shows formatted note text.
        dialog->setText(QStringLiteral("<b>剂量</b>：归脾汤中龙眼肉、酸枣仁养心安神。"));
        dialog->show();
        QCoreApplication::processEvents();
        const QImage image = dialog->grab().toImage();
        image.save(shotPath(QStringLiteral("note-dialog")));
        QVERIFY(colourCount(image) > 10);
        dialog->close();
    }
};

QTEST_MAIN(tst_CellScreenshots)
#include "tst_cellscreenshots.moc"
