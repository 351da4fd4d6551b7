// Offscreen pictures of the main window over the demo bank (with the home overlay, with the
// question-bank page, with the more-functions page and the skin chooser), of the about box and
// of the confirmation dialog. The PNGs go to the program's picture folder
// (TestSupport::shotFolder()); the test checks that the Chinese texts are set in a font that has
// their glyphs.

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QTest>

#include "widgets/Theme.h"
#include "core/InstalledEdition.h"
#include "EventWait.h"
#include "shell/AboutApp.h"
#include "shell/AddDataCell.h"
#include "BankFixture.h"
#include "widgets/ChoiceDialog.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainWidget.h"
#include "shell/MoreFunctionsPage.h"
#include "widgets/NavigateButton.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "shell/SkinDialog.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/SqliteClass.h"
#include "TestSupport.h"

using ShellFixtures::ProgramFolder;

namespace {
QString shotPath(const QString &name)
{
    return TestSupport::shotPath(name);
}

// The font the widget's text is really drawn in has the glyphs of text.
bool drawsGlyphs(const QWidget *w, const QString &text)
{
    const QRawFont raw = QRawFont::fromFont(w->font());
    if (!raw.isValid())
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0x2e80 && !raw.supportsCharacter(c))
            return false;
    }
    return true;
}

// Distinct colours in the picture: a blank or failed grab has very few.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}
} // namespace

class tst_Screenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void cleanup() { ShellFixtures::cleanUp(); }

    void cjkFont()
    {
        const QFont font(QStringLiteral("微软雅黑"), 12);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("WenQuanYi Micro Hei"));
        QVERIFY(QRawFont::fromFont(font).supportsCharacter(QChar(0x9898)));
    }

    void mainWindowOverDemoBank()
    {
        ProgramFolder program;
        const QString source = TestSupport::sourceDir();
        QFile shipped(source + "/tools/demo/Config.ini");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QFile config(program.path("Config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(shipped.readAll().replace("@SUBJECT@", "ZYYS"));
        config.close();
        {
            ConfigIni ini(program.path("Config.ini"));
            ini.setValue(ConfigKeys::ApiHost, ShellFixtures::closedHost());
        }
        QString error;
        QVERIFY2(BankFixture::copyTemplate(BankFixture::buildDemo, program.path("data/ZYYS"), &error), qPrintable(error));

        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *up = w.findChild<HomePageUpUi *>();
        QVERIFY(up);
        QTRY_COMPARE_WITH_TIMEOUT(up->geometry().top(), 0, TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(up->geometry(), QRect(0, 0, w.width(), static_cast<int>(0.7 * w.height())), TestSupport::kWaitGuardMs); // its slide ended
        TestSupport::drainEvents();
        const QImage home = w.grab().toImage();
        QVERIFY(home.save(shotPath("mainwindow-home.png")));
        qInfo() << "picture:" << shotPath("mainwindow-home.png");
        QVERIFY(colourCount(home) > 50);

        auto *subject = up->findChild<QPushButton *>("pushButton_subjectName");
        QVERIFY(subject->text().contains(QStringLiteral("中医执业医师")));
        QVERIFY(drawsGlyphs(subject, subject->text()));
        auto *countdown = up->findChild<QPushButton *>("pushButton_setExamTime");
        QVERIFY(drawsGlyphs(countdown, countdown->text()));

        // The question-bank page with the title bar and its module buttons.
        emit up->moduleChosen(ModuleId::Questions);
        QTRY_VERIFY_WITH_TIMEOUT(up->geometry().bottom() <= 20, TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(up->isHidden(), TestSupport::kWaitGuardMs); // its slide ended
        TestSupport::drainEvents();
        const QImage page = w.grab().toImage();
        QVERIFY(page.save(shotPath("mainwindow-questions.png")));
        qInfo() << "picture:" << shotPath("mainwindow-questions.png");
        QVERIFY(colourCount(page) > 20);
        // The title bar is in the skin colour.
        const QColor title = page.pixelColor(600, 5);
        QVERIFY2(title.green() > title.red() && title.green() > title.blue(), qPrintable(title.name()));
        auto *button = w.findChild<NavigateButton *>("button_Questions");
        QVERIFY(button->isVisible());
        QFont captionFont(QStringLiteral("Microsoft Yahei"), 11);
        QVERIFY(QRawFont::fromFont(captionFont).supportsCharacter(QChar(0x9898)));

        // The more-functions page with its tiles.
        w.showModule(ModuleId::MoreFunctions);
        auto *more = w.findChild<MoreFunctionsPage *>();
        QVERIFY(more && more->isVisible());
        TestSupport::drainEvents(); // laid out and its pictures in before the picture
        const QImage functions = w.grab().toImage();
        QVERIFY(functions.save(shotPath("mainwindow-morefunctions.png")));
        qInfo() << "picture:" << shotPath("mainwindow-morefunctions.png");
        QVERIFY(colourCount(functions) > 50);
        const auto tiles = more->findChildren<AddDataCell *>();
        QVERIFY(tiles.size() >= 5);
        for (AddDataCell *tile : tiles) {
            auto *name = tile->findChild<QLabel *>("label_addname");
            QVERIFY(drawsGlyphs(name, name->text()));
        }

        // The skin chooser under the skin button, over the page.
        QMetaObject::invokeMethod(&w, "on_pushButton_skin_clicked");
        auto *chooser = w.findChild<SkinDialog *>();
        QVERIFY(chooser && chooser->isVisible());
        TestSupport::drainEvents(); // laid out before the picture
        QVERIFY(w.grab().save(shotPath("mainwindow-skinchooser.png")));
        qInfo() << "picture:" << shotPath("mainwindow-skinchooser.png");
    }

    // The lower home part of an agent edition: the three application tiles.
    void homeTiles()
    {
        ProgramFolder program;
        InstalledEdition::current().setProxyType(1);
        HomePageDownUi down;
        down.setContactText(QStringLiteral("客服热线：400-000-0000"));
        down.resize(1078, 210);
        down.show();
        QVERIFY(QTest::qWaitForWindowExposed(&down));
        const QImage image = down.grab().toImage();
        QVERIFY(image.save(shotPath("home-tiles.png")));
        qInfo() << "picture:" << shotPath("home-tiles.png");
        QVERIFY(colourCount(image) > 20);
        InstalledEdition::current().setProxyType(0);
    }

    void aboutBox()
    {
        ProgramFolder program;
        AboutApp about;
        about.setVersionText(QStringLiteral("14.044"), QStringLiteral("0"));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QImage image = about.grab().toImage();
        QVERIFY(image.save(shotPath("aboutbox.png")));
        qInfo() << "picture:" << shotPath("aboutbox.png");
        QVERIFY(colourCount(image) > 10);
        auto *version = about.findChild<QLabel *>("label_V");
        QCOMPARE(version->text(), QStringLiteral("版本号：14.044-0"));
        QVERIFY(drawsGlyphs(version, version->text()));
    }

    void choiceDialog()
    {
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        ChoiceDialog dialog;
        dialog.setButtonColor(QStringLiteral("95,182,2,255"));
        dialog.setMessage(QStringLiteral("确定要退出程序吗？"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        QVERIFY(image.save(shotPath("choicedialog.png")));
        qInfo() << "picture:" << shotPath("choicedialog.png");
        QVERIFY(colourCount(image) > 10);
        // The panel's surroundings stay transparent; its middle is white.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(image.pixelColor(250, 110), QColor(Qt::white));
        for (const char *name : {"label_message", "label_title"}) {
            auto *label = dialog.findChild<QLabel *>(name);
            QVERIFY2(drawsGlyphs(label, label->text()), name);
        }
        auto *ok = dialog.findChild<QPushButton *>("pushButton_save");
        QVERIFY(drawsGlyphs(ok, ok->text()));
    }
};

QTEST_MAIN(tst_Screenshots)
#include "tst_screenshots.moc"
