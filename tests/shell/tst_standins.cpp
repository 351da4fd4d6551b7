// The reader of MoreData.xml, and the contact lines of the question-bank page and the home
// screen.

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/AddDataItem.h"
#include "shell/HomePageDownUi.h"
#include "questionbank/QuestionsMainUI.h"
#include "dataservices/ReadAndWriteAddDataXML.h"
#include "ShellFixtures.h"

class tst_StandIns : public QObject
{
    Q_OBJECT

private:
    // Holds one XML file per data row, named from the row's tag with spaces turned into
    // underscores. For example, "not xml" becomes not_xml.xml. The folder lasts for the whole test
    // case.
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }

    void readMoreData_data()
    {
        QTest::addColumn<QString>("content"); // "<none>": no file; "<noname>": empty file name
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("items");
        QTest::newRow("empty name") << "<noname>" << -1 << "xml file name is empty" << 0;
        QTest::newRow("missing file") << "<none>" << -1 << "Not a root file" << 0;
        QTest::newRow("not xml") << "<root><AddData" << -1 << "Parse error at line" << 0;
        QTest::newRow("other root") << "<items><AddData Id=\"1\"/></items>" << -1 << "Not a root file" << 0;
        QTest::newRow("no items") << "<root/>" << 0 << "" << 0;
        // A first AddData with every attribute set, an Other element, and a second AddData whose
        // IsUrl and Id are not numbers and which holds a nested AddData. Only two items are
        // expected, so Other and the nested element give none.
        QTest::newRow("two items, others ignored")
            << "<root><AddData IsUrl=\"1\" Id=\"7\" UrlPath=\"http://example.org\" AddIconPath=\"a.png\" AddName=\"网站\""
               " AddLoadPath=\"x\" AddType=\"1\"/><Other Id=\"9\"/><AddData IsUrl=\"yes\" Id=\"x\"><AddData Id=\"5\"/></AddData></root>"
            << 0 << "" << 2;
    }
    void readMoreData()
    {
        QFETCH(QString, content);
        QFETCH(int, result);
        QFETCH(QString, error);
        QFETCH(int, items);
        // For "missing file" nothing is written, so this path names a file that does not exist.
        QString name = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".xml");
        if (content == "<noname>") {
            name.clear();
        } else if (content != "<none>") {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        ReadAndWriteAddDataXML reader;
        QVector<AddDataItem> list;
        // readAddDataXml returns -1 when it fails and 0 otherwise, with the items it read appended
        // to list.
        QCOMPARE(reader.readAddDataXml(name, list), result);
        // Only the start of a message is fixed. For example, "Parse error at line" is followed by
        // details, so a failure is matched by prefix and printed when it differs.
        if (error.isEmpty())
            QVERIFY(reader.getErrorString().isEmpty());
        else
            QVERIFY2(reader.getErrorString().startsWith(error), qPrintable(reader.getErrorString()));
        QCOMPARE(list.size(), items);
        if (items == 2) {
            QVERIFY(list[0].isUrl);
            QCOMPARE(list[0].id, 7);
            QCOMPARE(list[0].type, 1);
            QCOMPARE(list[0].urlPath, QStringLiteral("http://example.org"));
            QCOMPARE(list[0].iconPath, QStringLiteral("a.png"));
            QCOMPARE(list[0].name, QStringLiteral("网站"));
            QCOMPARE(list[0].loadPath, QStringLiteral("x"));
            // IsUrl="yes" and Id="x" read as false and 0, and the missing AddName gives a null
            // string.
            QVERIFY(!list[1].isUrl);
            QCOMPARE(list[1].id, 0);
            QCOMPARE(list[1].name, QString());
        }
    }

    // Both pages show a newline in the contact text as a tab in label_Contactus.
    void contactLines()
    {
        QuestionsMainUI page;
        page.setContactText("电话\n时间");
        QCOMPARE(page.findChild<QLabel *>("label_Contactus")->text(), QStringLiteral("电话\t时间"));
        HomePageDownUi down;
        down.setContactText("电话\n时间");
        QCOMPARE(down.findChild<QLabel *>("label_Contactus")->text(), QStringLiteral("电话\t时间"));
    }
};

QTEST_MAIN(tst_StandIns)
#include "tst_standins.moc"
