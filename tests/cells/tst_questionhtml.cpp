// Bank texts as the cells show them: picture tags, line breaks, keyword marking, previews.

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "BankFixture.h"
#include "DataFixture.h"
#include "cells/QuestionHtml.h"
#include "core/SqliteClass.h"

using QuestionHtml::TextUse;

// Checks QuestionHtml against a bank copy whose data folder holds test pictures. convert turns
// [name.ext] tags into img elements: pictures taller than 100 px go on their own line, and it
// reports the height of the last picture. questionHtml, reportHtml, markKeyword and previewText
// give the other forms a cell needs. Expected strings use an IMG/ placeholder that expand() swaps
// for the images path, read once in initTestCase. One test runs previewText and markKeyword on
// four threads while the main thread calls convert.
class tst_QuestionHtml : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    // The shared SqliteClass instance; its getDataDir gives the folder the pictures are looked up
    // in.
    SqliteClass *db = nullptr;
    QString m_images; // data folder + "/images/"

    // Replaces every IMG/: "IMG/tall.png" becomes the data folder + "/images/tall.png".
    QString expand(QString text) const { return text.replace(QStringLiteral("IMG/"), m_images); }

private slots:
    void initTestCase()
    {
        db = SqliteClass::getSqliteClass();
        // Opened once for the whole run; no test here writes to the bank.
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        m_images = db->getDataDir() + QStringLiteral("/images/");
    }

    void cleanupTestCase() { m_bank.close(); }

    void questionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        // The pictureHeight convert must report; 0 when there is no picture or the file is
        // missing.
        QTest::addColumn<int>("height");

        // "\\n" in the source is a backslash followed by n in the text; with no picture it becomes
        // a real newline.
        QTest::newRow("escaped newline kept without picture") << "一\\n二" << "一\n二" << 0;
        QTest::newRow("escaped CRLF") << "一\\r\\n二" << "一\n二" << 0;
        // Angle brackets become full-width ＜ and ＞, so typed text is not read as markup.
        QTest::newRow("angle brackets") << "a<b>c" << "a＜b＞c" << 0;
        QTest::newRow("tall picture on own line")
            << "看[tall.png]图" << "看<br><br/><img src=\"IMG/tall.png\" />图" << 120;
        QTest::newRow("small picture inline") << "[small.png]" << "<img src=\"IMG/small.png\" />" << 80;
        // 100 px stays inline and 101 px goes on its own line: the line break starts above 100.
        QTest::newRow("100 px inline") << "[edge.png]" << "<img src=\"IMG/edge.png\" />" << 100;
        QTest::newRow("101 px own line") << "[edge101.png]" << "<br><br/><img src=\"IMG/edge101.png\" />" << 101;
        // A missing file keeps its tag inline and gives height 0.
        QTest::newRow("missing picture inline, height 0") << "缺[none.png]图" << "缺<img src=\"IMG/none.png\" />图" << 0;
        // With a picture present, escaped and real newlines are both dropped: "a\\nb\nc" gives
        // "abc".
        QTest::newRow("newlines dropped with a picture")
            << "a\\nb\nc[small.png]" << "abc<img src=\"IMG/small.png\" />" << 80;
        // A mixed-case extension such as .Png is not a tag, so the text stays and its \\n still
        // becomes a newline.
        QTest::newRow("mixed-case extension is text") << "[X.Png]\\n" << "[X.Png]\n" << 0;
        QTest::newRow("parentheses are not a tag") << "[a(1).png]" << "[a(1).png]" << 0;
        QTest::newRow("same tag twice") << "[small.png]与[small.png]"
                                        << "<img src=\"IMG/small.png\" />与<img src=\"IMG/small.png\" />" << 80;
        // The reported height is the last picture's, 120, not the first one's 80.
        QTest::newRow("height of the last picture") << "[small.png][tall.png]"
                                                    << "<img src=\"IMG/small.png\" /><br><br/><img src=\"IMG/tall.png\" />"
                                                    << 120;
        // The tag runs from the first [ to the last ], so the name is "x.png] y.png"; no such
        // file, so height 0.
        QTest::newRow("greedy tag") << "[x.png] y.png]" << "<img src=\"IMG/x.png] y.png\" />" << 0;
        QTest::newRow("capital extension") << "[A.JPG]" << "<img src=\"IMG/A.JPG\" />" << 0;
        // A name that resolves outside the images folder gets an empty src; sub/../small.png stays
        // inside and resolves to small.png.
        QTest::newRow("name climbing out of the folder") << "[../../secret.png]" << "<img src=\"\" />" << 0;
        QTest::newRow("name climbing out through a subfolder") << "[sub/../../x.png]" << "<img src=\"\" />" << 0;
        QTest::newRow("subfolder inside the folder") << "[sub/../small.png]" << "<img src=\"IMG/small.png\" />" << 80;
        // A quote and an ampersand in a name are written as entities inside src.
        QTest::newRow("quote and ampersand in a name")
            << "[a\"&b.png]" << "<img src=\"IMG/a&quot;&amp;b.png\" />" << 0;
    }

    void questionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QFETCH(int, height);
        // Each row is checked through convert, questionHtml, the OptionRow use and an explicit
        // data folder; all must give the same html and height.
        const QuestionHtml::Converted question = QuestionHtml::convert(text);
        QCOMPARE(question.html, expand(html));
        QCOMPARE(question.pictureHeight, height);
        QCOMPARE(QuestionHtml::questionHtml(text), expand(html));
        const QuestionHtml::Converted row = QuestionHtml::convert(text, TextUse::OptionRow);
        QCOMPARE(row.html, expand(html));
        QCOMPARE(row.pictureHeight, height);
        // A folder given by the caller is the one looked in.
        QCOMPARE(QuestionHtml::convert(text, TextUse::Question, db->getDataDir()).html, expand(html));
    }

    void reportText()
    {
        // Markup and escaped breaks stay; only the pictures change.
        const QString text = QStringLiteral("<b>x</b>[tall.png]\\n[small.png]");
        // Report text keeps the <b> markup and the escaped \\n; only the tags change, and the tall
        // picture still gets its line break.
        const QString html =
            expand(QStringLiteral("<b>x</b><br><br/><img src=\"IMG/tall.png\" />\\n<img src=\"IMG/small.png\" />"));
        QCOMPARE(QuestionHtml::reportHtml(text), html);
        QCOMPARE(QuestionHtml::convert(text, TextUse::Report).html, html);
        // Plain text with a real newline comes back unchanged.
        QCOMPARE(QuestionHtml::reportHtml(QStringLiteral("纯文本\n")), QStringLiteral("纯文本\n"));
    }

    void otherFolder()
    {
        // The pictures of another folder: none there, so no height, and paths of that folder.
        QTemporaryDir other;
        QVERIFY(other.isValid());
        // The other folder has no images, so the height is 0 and the path is built from that
        // folder + "/images/".
        const QuestionHtml::Converted converted =
            QuestionHtml::convert(QStringLiteral("[small.png]"), TextUse::Question, other.path());
        QCOMPARE(converted.html, QStringLiteral("<img src=\"%1/images/small.png\" />").arg(other.path()));
        QCOMPARE(converted.pictureHeight, 0);
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("html");

        // Each match is wrapped in this red font pair.
        const QString on = QStringLiteral("<font color=\"#FF0000\">");
        const QString off = QStringLiteral("</font>");
        // An empty keyword returns the text untouched, CRLF included; in the "line breaks" row
        // below, CRLF becomes <br><br/>.
        QTest::newRow("empty keyword") << "a\r\nb" << "" << "a\r\nb";
        QTest::newRow("twice") << "脾主运化，脾统血" << "脾" << on + "脾" + off + "主运化，" + on + "脾" + off + "统血";
        // These keywords are matched literally, not as patterns.
        QTest::newRow("dot is literal") << "a.b-c" << "." << "a" + on + "." + off + "b-c";
        QTest::newRow("parenthesis is literal") << "f(x)" << "(" << "f" + on + "(" + off + "x)";
        QTest::newRow("star is literal") << "a*b" << "*" << "a" + on + "*" + off + "b";
        QTest::newRow("case-sensitive") << "Abc abc" << "abc" << "Abc " + on + "abc" + off;
        QTest::newRow("line breaks") << "脾\r\n胃" << "胃" << "脾<br><br/>" + on + "胃" + off;
        // Matches inside tags, attribute values and entities are skipped; only text outside markup
        // is marked.
        QTest::newRow("picture path untouched")
            << "<img src=\"/d/images/a.png\" />images" << "images"
            << "<img src=\"/d/images/a.png\" />" + on + "images" + off;
        QTest::newRow("tag name untouched") << "<br><br/>br" << "br" << "<br><br/>" + on + "br" + off;
        QTest::newRow("entity untouched") << "&amp; amp" << "amp" << "&amp; " + on + "amp" + off;
        // A < with no closing > is treated as text, so the b after it is marked.
        QTest::newRow("lone less-than is text") << "a<b" << "b" << "a<" + on + "b" + off;
        // With no match the newline is still converted.
        QTest::newRow("no match") << "脾胃\n" << "肝" << "脾胃<br><br/>";
    }

    void highlight()
    {
        QFETCH(QString, text);
        QFETCH(QString, keyword);
        QFETCH(QString, html);
        QCOMPARE(QuestionHtml::markKeyword(text, keyword), html);
    }

    void markingOnWorkerThreads()
    {
        // The search worker marks its rows while the GUI thread converts texts of its own:
        // several threads at once get what one thread alone gets.
        const QString text = QStringLiteral("<img src=\"/d/脾.png\" />脾主运化 &amp; 脾统血[p.png]\\n");
        const QString plain = QuestionHtml::previewText(text);
        // The single-thread results that every concurrent call must equal.
        const QString marked = QuestionHtml::markKeyword(plain, QStringLiteral("脾"));
        QVERIFY(marked.count(QStringLiteral("<font")) >= 2);
        // Atomic so all the threads can count mismatches without a data race.
        std::atomic<int> wrong{0};
        // Joined threads: a finished QThread's wait() orders nothing that ThreadSanitizer sees.
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Captures by reference; every thread is joined before text, plain, marked and wrong
            // go out of scope.
            threads.emplace_back([&] {
                for (int i = 0; i < 500; ++i) {
                    const QString p = QuestionHtml::previewText(text);
                    if (p != plain || QuestionHtml::markKeyword(p, QStringLiteral("脾")) != marked)
                        ++wrong;
                }
            });
        }
        // The main thread converts at the same time; small.png must keep its 80 px height
        // throughout.
        for (int i = 0; i < 200; ++i) {
            if (QuestionHtml::convert(QStringLiteral("脾[small.png]")).pictureHeight != 80)
                ++wrong;
        }
        for (auto &thread : threads)
            thread.join();
        // Any mismatch on any thread fails here.
        QCOMPARE(wrong.load(), 0);
    }

    void highlightConvertedText()
    {
        const QString html = QuestionHtml::questionHtml(QStringLiteral("脾[tall.png]脾"));
        const QString marked = QuestionHtml::markKeyword(html, QStringLiteral("tall"));
        // Only the img src holds "tall", so marking leaves the converted html unchanged.
        QCOMPARE(marked, html); // only the picture's path holds the keyword
        // The two 脾 outside the tag are both marked.
        QCOMPARE(QuestionHtml::markKeyword(html, QStringLiteral("脾")).count(QStringLiteral("<font")), 2);
    }

    void preview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        // < becomes ＜, \\n is dropped and [p.jpg] is removed, leaving "A＜BC " with its trailing
        // space.
        QTest::newRow("example") << "A<B\\nC [p.jpg]" << "A＜BC ";
        // Escaped and real breaks of each form are all removed.
        QTest::newRow("breaks of every kind") << "a\\r\\nb\r\nc\\rd" << "abcd";
        QTest::newRow("every occurrence of a tag") << "[p.png]x[p.png]y[q.gif]" << "xy";
        QTest::newRow("not a tag") << "[p.Png]" << "[p.Png]";
    }

    void preview()
    {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(QuestionHtml::previewText(text), preview);
    }
};

QTEST_MAIN(tst_QuestionHtml)
#include "tst_questionhtml.moc"
