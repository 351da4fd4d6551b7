// The theme the pages are painted in (widgets/Theme): a change of skin is told once; a page made
// after a change is made in the new skin, and a page that exists takes a new skin, without any
// code of the host that made it; the skin controller sets the theme.

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "bankhome/SetExamTime.h"
#include "SeenColours.h"
#include "cells/NoteDialog.h"
#include "core/PublicData.h"
#include "dataservices/DataRecoveryWidget.h"
#include "papers/YtRadioExamForm.h"
#include "practice/ClearQuestionsRecord.h"
#include "practice/ReturnQuestionsDialog.h"
#include "reports/ViewReport.h"
#include "shell/SkinController.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "widgets/MyMessageBox.h"
#include "widgets/RoundProgressBar.h"
#include "widgets/Theme.h"
#include "widgets/UserNotice.h"

namespace {
const Skin kBlue{QStringLiteral("blue"), QStringLiteral("95,182,2,255"), QStringLiteral("239,245,233,255")};
const Skin kRed{QStringLiteral("skin_6"), QStringLiteral("251,65,65,255"), QStringLiteral("250,245,245,255")};

using Make = std::function<QWidget *()>;

// True when the page shows the colour: in a style sheet of it or of a widget inside it, or, for
// a painted ring, in its pixels.
bool shows(QWidget *page, const QString &colour)
{
    if (auto *ring = qobject_cast<RoundProgressBar *>(page)) {
        const QColor pixel = ring->grab().toImage().pixelColor(25 + 15, 25);
        const QStringList parts = colour.split(QLatin1Char(','));
        return qAbs(pixel.red() - parts.value(0).toInt()) < 8 && qAbs(pixel.green() - parts.value(1).toInt()) < 8
            && qAbs(pixel.blue() - parts.value(2).toInt()) < 8;
    }
    return ShellTestTools::styledWith(page, colour);
}
} // namespace

Q_DECLARE_METATYPE(Make)

class tst_Theme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init() { Theme::current().use(kBlue); }

    void changeIsToldOnce()
    {
        QSignalSpy changed(&Theme::current(), &Theme::changed);
        Theme::current().use(kBlue);
        QCOMPARE(changed.count(), 0); // the same skin again
        Theme::current().use(kRed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Theme::current().name(), kRed.name);
        QCOMPARE(Theme::current().mainColor(), QColor(251, 65, 65));
        QCOMPARE(Theme::current().lightColor(), QColor(250, 245, 245));
        // A colour alone keeps the name and the light colour.
        Theme::current().useColor(QStringLiteral("0, 159, 168,255"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(Theme::current().name(), kRed.name);
        QCOMPARE(Theme::current().light(), kRed.light);
        QCOMPARE(Theme::current().mainColor(), QColor(0, 159, 168));
    }

    void followingEndsWithItsObject()
    {
        int calls = 0;
        auto context = std::make_unique<QObject>();
        Theme::follow(context.get(), [&calls] { ++calls; });
        QCOMPARE(calls, 1); // at once
        Theme::current().use(kRed);
        QCOMPARE(calls, 2);
        context.reset();
        Theme::current().use(kBlue);
        QCOMPARE(calls, 2);
    }

    void controllerSetsTheTheme()
    {
        ShellFixtures::ProgramFolder program;
        QVERIFY(program.writeConfig({{"QuestionCell/SkinImage", "pink"}}));
        SkinController skins;
        skins.load();
        QCOMPARE(Theme::current().name(), QStringLiteral("pink"));
        QCOMPARE(Theme::current().color(), Theme::skinNamed("pink")->color);
        skins.choose(kRed);
        QCOMPARE(Theme::current().color(), kRed.color);
        QCOMPARE(Theme::current().light(), kRed.light);
    }

    // The message box a group of pages shares takes the skin of the moment it is shown in.
    void sharedNoticeTakesTheSkinOfTheMoment()
    {
        UserNotice::resetForTests();
        Theme::current().use(kRed);
        MyMessageBox *box = UserNotice::showShared(QStringLiteral("theme"), QStringLiteral("提示"));
        QVERIFY(box);
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("pushButton_save"));
        QVERIFY(SeenColours::mostly(SeenColours::grab(ok), SeenColours::colour(kRed.color)));
        UserNotice::dismissShared(QStringLiteral("theme"));
    }

    // Pages of several kinds: style sheets set by the page, and a ring painted in the colour.
    void pagesTakeTheSkin_data()
    {
        QTest::addColumn<Make>("make");
        QTest::newRow("note dialog") << Make([] { return new NoteDialog; });
        QTest::newRow("exam date dialog") << Make([] { return new SetExamTime; });
        QTest::newRow("paper title choice") << Make([] { return new YtRadioExamForm; });
        QTest::newRow("clear records") << Make([] { return new ClearQuestionsRecord; });
        QTest::newRow("chapter report") << Make([] { return new ReturnQuestionsDialog; });
        QTest::newRow("data repair") << Make([] { return new DataRecoveryWidget; });
        QTest::newRow("report window") << Make([] { return new ViewReport; });
        QTest::newRow("progress ring") << Make([] {
            auto *ring = new RoundProgressBar;
            ring->setValueText(QStringLiteral("100"));
            return ring;
        });
    }
    void pagesTakeTheSkin()
    {
        QFETCH(Make, make);
        std::unique_ptr<QWidget> before(make());
        QVERIFY(shows(before.get(), kBlue.color));
        QVERIFY(!shows(before.get(), kRed.color));
        Theme::current().use(kRed);
        // The page that exists takes the new skin, and one made now is made in it.
        QVERIFY(shows(before.get(), kRed.color));
        QVERIFY(!shows(before.get(), kBlue.color));
        std::unique_ptr<QWidget> after(make());
        QVERIFY(shows(after.get(), kRed.color));
        QVERIFY(!shows(after.get(), kBlue.color));
        Theme::current().use(kBlue);
        QVERIFY(shows(before.get(), kBlue.color) && shows(after.get(), kBlue.color));
    }
};

QTEST_MAIN(tst_Theme)
#include "tst_theme.moc"
