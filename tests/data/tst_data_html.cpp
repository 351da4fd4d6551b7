// Question text to HTML: picture tags, line breaks, keyword highlighting, previews.

#include <QtTest>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "DataFixture.h"
#include "core/SqliteClass.h"

// Checks how SqliteClass turns question text into HTML, against a bank copy opened from a template
// built in a temporary folder. Picture tags become img elements in the data folder's images
// directory, line breaks are kept or dropped, and angle brackets become full-width characters. The
// height of the last picture is kept as state and read back through imageHeight. Keyword
// highlighting and previews are compared between the member forms and the static forms, including
// several threads at once; expected strings write "IMG/" for the images folder, and expand
// replaces it.
class tst_DataHtml : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SqliteClass *db = nullptr;
    QString m_images; // data folder + "/images/"

    QString expand(QString text) const { return text.replace(QStringLiteral("IMG/"), m_images); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(DataFixture::buildTemplate(m_dir.filePath(QStringLiteral("template"))));
        db = SqliteClass::getSqliteClass();
        QCOMPARE(DataFixture::openCopy(m_dir.filePath(QStringLiteral("template")), m_dir.filePath(QStringLiteral("bank"))), 2);
        // Ends in a slash, so expand turns "IMG/tall.png" into the folder plus "/images/tall.png".
        m_images = db->getDataDir() + QStringLiteral("/images/");
    }

    void cleanupTestCase() { db->closeDatabase(); }

    void questionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("height");

        // With no picture, an escaped "\n" becomes a real newline; compare the row where a picture
        // is present and line breaks are dropped.
        QTest::newRow("escaped newline kept without picture") << "一\\n二" << "一\n二" << 0;
        QTest::newRow("escaped CRLF") << "一\\r\\n二" << "一\n二" << 0;
        QTest::newRow("angle brackets") << "a<b>c" << "a＜b＞c" << 0;
        // A picture taller than 100 px gets "<br><br/>" before it; the 100 and 101 px rows fix the
        // boundary. The height column is imageHeight after the call.
        QTest::newRow("tall picture on own line")
            << "看[tall.png]图" << "看<br><br/><img src=\"IMG/tall.png\" />图" << 120;
        QTest::newRow("small picture inline") << "[small.png]" << "<img src=\"IMG/small.png\" />" << 80;
        QTest::newRow("100 px inline") << "[edge.png]" << "<img src=\"IMG/edge.png\" />" << 100;
        QTest::newRow("101 px own line") << "[edge101.png]" << "<br><br/><img src=\"IMG/edge101.png\" />" << 101;
        QTest::newRow("missing picture inline, height 0") << "缺[none.png]图" << "缺<img src=\"IMG/none.png\" />图" << 0;
        QTest::newRow("newlines dropped with a picture")
            << "a\\nb\nc[small.png]" << "abc<img src=\"IMG/small.png\" />" << 80;
        // A mixed-case extension such as ".Png" stays text, while an all-capital ".JPG" is taken
        // as a tag.
        QTest::newRow("mixed-case extension is text") << "[X.Png]\\n" << "[X.Png]\n" << 0;
        QTest::newRow("parentheses are not a tag") << "[a(1).png]" << "[a(1).png]" << 0;
        QTest::newRow("same tag twice") << "[small.png]与[small.png]"
                                        << "<img src=\"IMG/small.png\" />与<img src=\"IMG/small.png\" />" << 80;
        QTest::newRow("height of the last picture") << "[small.png][tall.png]"
                                                    << "<img src=\"IMG/small.png\" /><br><br/><img src=\"IMG/tall.png\" />"
                                                    << 120;
        // The tag runs to the last closing bracket, so "x.png] y.png" becomes one file name.
        QTest::newRow("greedy tag") << "[x.png] y.png]" << "<img src=\"IMG/x.png] y.png\" />" << 0;
        QTest::newRow("capital extension") << "[A.JPG]" << "<img src=\"IMG/A.JPG\" />" << 0;
        // A name that resolves outside the images folder gives an empty src; ".." that stays
        // inside is resolved, as in the subfolder row.
        QTest::newRow("name climbing out of the folder") << "[../../secret.png]" << "<img src=\"\" />" << 0;
        QTest::newRow("name climbing out through a subfolder") << "[sub/../../x.png]" << "<img src=\"\" />" << 0;
        QTest::newRow("subfolder inside the folder") << "[sub/../small.png]" << "<img src=\"IMG/small.png\" />" << 80;
        // A quote and an ampersand in a name are written as entities inside the src attribute.
        QTest::newRow("quote and ampersand in a name")
            << "[a\"&b.png]" << "<img src=\"IMG/a&quot;&amp;b.png\" />" << 0;
    }

    // Both converters must give the same HTML and leave the same height.
    void questionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QFETCH(int, height);
        QCOMPARE(db->questionTextToHtml(text), expand(html));
        QCOMPARE(db->imageHeight(), height);
        QCOMPARE(db->questionTextToHtmlCell(text), expand(html));
        QCOMPARE(db->imageHeight(), height);
    }

    void reportText()
    {
        // Sets the height to 80 first, so the checks below show that reportTextToHtml leaves it
        // alone.
        db->questionTextToHtml(QStringLiteral("[small.png]"));
        QCOMPARE(db->imageHeight(), 80);
        // Markup and escaped breaks stay; only the pictures change; the height is untouched.
        QCOMPARE(db->reportTextToHtml(QStringLiteral("<b>x</b>[tall.png]\\n[small.png]")),
                 expand(QStringLiteral("<b>x</b><br><br/><img src=\"IMG/tall.png\" />\\n<img src=\"IMG/small.png\" />")));
        QCOMPARE(db->imageHeight(), 80);
        // With no picture, the text comes back unchanged, real newline included.
        QCOMPARE(db->reportTextToHtml(QStringLiteral("纯文本\n")), QStringLiteral("纯文本\n"));
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("html");

        const QString on = QStringLiteral("<font color=\"#FF0000\">");
        const QString off = QStringLiteral("</font>");
        // An empty keyword returns the text untouched, and "\r\n" is not converted.
        QTest::newRow("empty keyword") << "a\r\nb" << "" << "a\r\nb";
        QTest::newRow("twice") << "脾主运化，脾统血" << "脾" << on + "脾" + off + "主运化，" + on + "脾" + off + "统血";
        QTest::newRow("dot is literal") << "a.b-c" << "." << "a" + on + "." + off + "b-c";
        QTest::newRow("parenthesis is literal") << "f(x)" << "(" << "f" + on + "(" + off + "x)";
        QTest::newRow("star is literal") << "a*b" << "*" << "a" + on + "*" + off + "b";
        QTest::newRow("case-sensitive") << "Abc abc" << "abc" << "Abc " + on + "abc" + off;
        QTest::newRow("line breaks") << "脾\r\n胃" << "胃" << "脾<br><br/>" + on + "胃" + off;
        // Matches inside tags, paths and entities are left alone; only text outside markup is
        // marked.
        QTest::newRow("picture path untouched")
            << "<img src=\"/d/images/a.png\" />images" << "images"
            << "<img src=\"/d/images/a.png\" />" + on + "images" + off;
        QTest::newRow("tag name untouched") << "<br><br/>br" << "br" << "<br><br/>" + on + "br" + off;
        QTest::newRow("entity untouched") << "&amp; amp" << "amp" << "&amp; " + on + "amp" + off;
        QTest::newRow("lone less-than is text") << "a<b" << "b" << "a<" + on + "b" + off;
        QTest::newRow("no match") << "脾胃\n" << "肝" << "脾胃<br><br/>";
    }

    void highlight()
    {
        QFETCH(QString, text);
        QFETCH(QString, keyword);
        QFETCH(QString, html);
        // Resets the height to 80, so the next check can tell that a non-empty keyword sets it to
        // 0 and an empty one leaves it.
        db->questionTextToHtml(QStringLiteral("[small.png]"));
        QCOMPARE(db->highlightKeyword(text, keyword), html);
        QCOMPARE(db->imageHeight(), keyword.isEmpty() ? 80 : 0);
        // The pure form marks alike and leaves the image height alone.
        db->questionTextToHtml(QStringLiteral("[small.png]"));
        QCOMPARE(SqliteClass::markKeyword(text, keyword), html);
        QCOMPARE(db->imageHeight(), 80);
    }

    void markingOnWorkerThreads()
    {
        // The search worker marks its rows while the GUI thread converts texts of its own:
        // several threads at once get what one thread alone gets.
        const QString text = QStringLiteral("<img src=\"/d/脾.png\" />脾主运化 &amp; 脾统血[p.png]\\n");
        // The member preview is the value every worker's static previewText must match.
        const QString plain = db->escapeQuestionText(text);
        const QString marked = db->highlightKeyword(plain, QStringLiteral("脾"));
        // Ensures the marked text really contains marks, so the comparison in the threads tests
        // something.
        QVERIFY(marked.count(QStringLiteral("<font")) >= 2);
        std::atomic<int> wrong{0};
        // Joined threads: a finished QThread's wait() orders nothing that ThreadSanitizer sees.
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Four threads of 500 rounds each; mismatches are counted atomically.
            threads.emplace_back([&] {
                for (int i = 0; i < 500; ++i) {
                    const QString p = SqliteClass::previewText(text);
                    if (p != plain || SqliteClass::markKeyword(p, QStringLiteral("脾")) != marked)
                        ++wrong;
                }
            });
        }
        // Meanwhile the main thread changes its picture-height state 200 times through the member
        // converter.
        for (int i = 0; i < 200; ++i)
            db->questionTextToHtml(QStringLiteral("脾[small.png]"));
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        // The height is the one from the main thread's last conversion and is not disturbed by the
        // workers.
        QCOMPARE(db->imageHeight(), 80);
    }

    void highlightConvertedText()
    {
        const QString html = db->questionTextToHtml(QStringLiteral("脾[tall.png]脾"));
        // "tall" occurs only in the img path, so nothing is marked.
        const QString marked = db->highlightKeyword(html, QStringLiteral("tall"));
        QCOMPARE(marked, html); // only the picture's path holds the keyword
        // Both "脾" outside the tag are marked.
        QCOMPARE(db->highlightKeyword(html, QStringLiteral("脾")).count(QStringLiteral("<font")), 2);
    }

    void preview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        // "<" becomes "＜", the escaped newline and the picture tag vanish, and the space before
        // the tag stays.
        QTest::newRow("example") << "A<B\\nC [p.jpg]" << "A＜BC ";
        QTest::newRow("breaks of every kind") << "a\\r\\nb\r\nc\\rd" << "abcd";
        QTest::newRow("every occurrence of a tag") << "[p.png]x[p.png]y[q.gif]" << "xy";
        QTest::newRow("not a tag") << "[p.Png]" << "[p.Png]";
    }

    void preview()
    {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(db->escapeQuestionText(text), preview);
        QCOMPARE(SqliteClass::previewText(text), preview);
    }
};

QTEST_MAIN(tst_DataHtml)
#include "tst_data_html.moc"
