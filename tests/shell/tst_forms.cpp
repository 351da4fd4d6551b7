// The designer forms: object names, sizes and texts the classes rely on, and the compiled-in
// pictures every form and shell source names.

#include <QtTest>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include "widgets/NavigateButton.h"
#include "widgets/PushButton.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "ui_AboutApp.h"
#include "ui_AddDataCell.h"
#include "ui_AddNormalCell.h"
#include "ui_ChoiceDialog.h"
#include "ui_HomePageDownUi.h"
#include "ui_HomePageUpUi.h"
#include "ui_MainWidget.h"
#include "ui_MoreFuntionsUi.h"
#include "ui_MyMessageBox.h"
#include "ui_NormalAppForm.h"
#include "ui_SkinDialog.h"
#include "ui_WaitingForm.h"
#include "ui_WelcomeWidget.h"

namespace {
bool fixedAt(const QWidget *w, int width, int height)
{
    return w->minimumSize() == QSize(width, height) && w->maximumSize() == QSize(width, height);
}
int countSpacers(QLayout *layout)
{
    int n = 0;
    for (int i = 0; i < layout->count(); ++i)
        n += layout->itemAt(i)->spacerItem() ? 1 : 0;
    return n;
}
} // namespace

class tst_Forms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }

    void mainWindowForm()
    {
        QWidget window;
        Ui::MainWidget ui;
        ui.setupUi(&window);
        QCOMPARE(window.size(), QSize(1078, 700));
        QCOMPARE(window.windowTitle(), QStringLiteral("明题灯"));
        QCOMPARE(ui.widget_title->minimumHeight(), 100);
        QCOMPARE(ui.widget_title->maximumHeight(), 100);
        QCOMPARE(ui.widget_user->minimumWidth(), 180);
        QCOMPARE(ui.widget_user->maximumWidth(), 180);
        QCOMPARE(ui.label_onlymylogo->geometry(), QRect(40, 10, 128, 44));
        QCOMPARE(ui.label_proxy->geometry(), QRect(40, 50, 110, 32));
        QCOMPARE(ui.label_mylogo->geometry(), QRect(40, 10, 110, 32));

        const QList<QPair<NavigateButton *, QString>> buttons = {
            {ui.button_HomePage, "首页"}, {ui.button_Questions, "题库"}, {ui.button_YaTi, "押题"},
            {ui.button_QuanTi, "圈题"}, {ui.button_Video, "视频"}, {ui.button_MiJuan, "密卷"},
            {ui.button_ReadTestSites, "考点阅读"}, {ui.button_movefuntions, "更多功能"}};
        for (int i = 0; i < buttons.size(); ++i) {
            NavigateButton *b = buttons.at(i).first;
            QCOMPARE(b->text(), buttons.at(i).second);
            QCOMPARE(b->minimumSize(), QSize(106, 100));
            if (i > 0)
                QCOMPARE(b->maximumSize(), QSize(106, 100));
            QCOMPARE(ui.horizontalLayout->indexOf(b), i + 1);
        }
        QVERIFY(ui.button_HomePage->maximumWidth() > 106);

        const QList<QPushButton *> windowButtons = {ui.pushButton_skin, ui.pushButton_config, ui.pushButton_min,
                                                    ui.pushButton_max, ui.pushButton_exit};
        for (int i = 0; i < windowButtons.size(); ++i) {
            QVERIFY(fixedAt(windowButtons.at(i), 30, 20));
            QCOMPARE(ui.horizontalLayout_2->indexOf(windowButtons.at(i)), i);
        }
        QCOMPARE(ui.pushButton_exit->shortcut(), QKeySequence(Qt::Key_Escape));
        QVERIFY(ui.pushButton_config->styleSheet().contains("menu-indicator"));

        QVERIFY(fixedAt(ui.widget_2, 152, 70));
        QCOMPARE(ui.checkBox->geometry(), QRect(50, 10, 91, 20));
        QCOMPARE(ui.checkBox->text(), QStringLiteral("自动同步"));
        QVERIFY(!ui.checkBox->isChecked());
        for (const char *line : {"自动同步会在每次", "打开和关闭的同时", "自动备份答题记录"})
            QVERIFY(ui.checkBox->toolTip().contains(QString::fromUtf8(line)));
        QCOMPARE(ui.pushButton->geometry(), QRect(40, 30, 101, 31));
        QCOMPARE(ui.pushButton->text(), QStringLiteral("数据同步"));
        QCOMPARE(ui.pushButton->iconSize(), QSize(22, 22));
        QCOMPARE(ui.pushButton->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ui.verticalLayout_Main->spacing(), 0);
        QCOMPARE(ui.verticalLayout_2->indexOf(ui.widget_title), 0);
    }

    void choiceDialogForm()
    {
        QDialog dialog;
        Ui::ChoiceDialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.size(), QSize(501, 235));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("提示"));
        QCOMPARE(ui.pushButton_save->geometry(), QRect(80, 140, 141, 51));
        QCOMPARE(ui.pushButton_save_2->geometry(), QRect(290, 140, 141, 51));
        QCOMPARE(ui.pushButton_exit->geometry(), QRect(440, 20, 28, 24));
        QCOMPARE(ui.label_10->geometry(), QRect(41, 24, 3, 18));
        QCOMPARE(ui.label_title->geometry(), QRect(50, 20, 41, 26));
        QCOMPARE(ui.label_message->geometry(), QRect(50, 70, 411, 61));
        QCOMPARE(ui.label_message->alignment(), Qt::AlignCenter);
        QCOMPARE(ui.pushButton_save->text(), QStringLiteral("确  定"));
        QCOMPARE(ui.pushButton_save_2->text(), QStringLiteral("取消"));
        QVERIFY(ui.label_title->text().contains("提示"));
        QVERIFY(qobject_cast<PushButton *>(ui.pushButton_exit));
    }

    void messageBoxForm()
    {
        QDialog dialog;
        Ui::MyMessageBox ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.size(), QSize(501, 235));
        QCOMPARE(ui.verticalLayout_3->contentsMargins(), QMargins(40, 30, 40, 40));
        QCOMPARE(ui.pushButton_save->minimumSize(), QSize(400, 45));
        QVERIFY(fixedAt(ui.pushButton_exit, 24, 20));
        QVERIFY(fixedAt(ui.label_10, 3, 18));
        QVERIFY(ui.label_message->wordWrap());
        QCOMPARE(ui.label_message->text(), QStringLiteral("提醒"));
        QCOMPARE(countSpacers(ui.horizontalLayout_3), 2);
    }

    void waitingForm()
    {
        QWidget w;
        Ui::WaitingForm ui;
        ui.setupUi(&w);
        QCOMPARE(w.size(), QSize(517, 245));
        QVERIFY(fixedAt(ui.label_gif, 40, 40));
        QCOMPARE(ui.label_text->text(), QStringLiteral("正在加载请稍候..."));
        QCOMPARE(ui.widget->styleSheet(), QStringLiteral("background-color: rgba(0, 0, 0, 80);"));
    }

    void skinDialogForm()
    {
        QDialog dialog;
        Ui::SkinDialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.size(), QSize(357, 173));
        const QList<QPair<QPushButton *, QPoint>> presets = {
            {ui.pushButton_1, {20, 30}}, {ui.pushButton_2, {100, 30}}, {ui.pushButton_5, {180, 30}}, {ui.pushButton_7, {260, 30}},
            {ui.pushButton_3, {20, 90}}, {ui.pushButton_4, {100, 90}}, {ui.pushButton_6, {180, 90}}, {ui.pushButton_8, {260, 90}}};
        for (const auto &preset : presets) {
            QCOMPARE(preset.first->geometry(), QRect(preset.second, QSize(71, 51)));
            QVERIFY(preset.first->styleSheet().contains("border:1px solid  rgb(255, 85, 127);"));
        }
        QCOMPARE(ui.pushButton_custom->geometry(), QRect(20, 20, 71, 23));
        QCOMPARE(ui.pushButton_custom->text(), QStringLiteral("自定义"));
    }

    void aboutForm()
    {
        QDialog dialog;
        Ui::AboutApp ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.size(), QSize(626, 329));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("关于软件"));
        QCOMPARE(ui.verticalLayout_2->contentsMargins(), QMargins(30, 30, 30, 30));
        QVERIFY(fixedAt(ui.pushButton_exit, 24, 22));
        QVERIFY(fixedAt(ui.label_logo, 290, 78));
        QCOMPARE(ui.stackedWidget->currentIndex(), 1);
        QCOMPARE(ui.stackedWidget->widget(0), ui.page);
        QCOMPARE(ui.stackedWidget->widget(1), ui.page_2);
        QCOMPARE(ui.label_V->text(), QStringLiteral("版本号:V13.055"));
        QVERIFY(ui.label_message->wordWrap());
        QVERIFY(ui.label_message->text().contains("题库"));
        QVERIFY(ui.label->parentWidget() == ui.page_2);
    }

    void moreFunctionsForm()
    {
        QWidget page;
        Ui::MoreFuntionsUi ui;
        ui.setupUi(&page);
        QCOMPARE(page.size(), QSize(767, 404));
        QCOMPARE(ui.verticalLayout_2->contentsMargins(), QMargins(1, 0, 1, 0));
        QCOMPARE(ui.verticalLayout_Form->indexOf(ui.widget_Normal), 0);
        QCOMPARE(ui.verticalLayout_3->contentsMargins().left(), 70);
        QCOMPARE(ui.verticalLayout_3->contentsMargins().top(), 60);
        QCOMPARE(ui.verticalLayout_3->contentsMargins().right(), 70);
        QVERIFY(ui.scrollArea->widgetResizable());
        QCOMPARE(ui.verticalLayout_Cell->spacing(), 1);
        QCOMPARE(ui.verticalLayout_Cell->contentsMargins().bottom(), 0);
        QCOMPARE(countSpacers(ui.verticalLayout), 9);
        QCOMPARE(ui.widget_2->minimumHeight(), 24);
        QCOMPARE(ui.widget_2->maximumHeight(), 24);
        QVERIFY(ui.label_Contactus);
    }

    void homeUpperForm()
    {
        QWidget w;
        Ui::HomePageUpUi ui;
        ui.setupUi(&w);
        QCOMPARE(w.size(), QSize(1504, 578));
        for (QPushButton *b : {ui.pushButton_skin, ui.pushButton_config, ui.pushButton_min, ui.pushButton_max, ui.pushButton_exit}) {
            QVERIFY(fixedAt(b, 30, 20));
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        QVERIFY(ui.pushButton_config->styleSheet().contains("QPushButton::menu-indicator"));
        QVERIFY(fixedAt(ui.widget_2, 400, 100));
        QCOMPARE(ui.stackedWidget->currentIndex(), 1);
        QCOMPARE(ui.label_proxy->geometry(), QRect(70, 40, 110, 32));
        QCOMPARE(ui.label_mylogo->geometry(), QRect(70, 0, 110, 32));
        QCOMPARE(ui.label_onlymylogo->geometry(), QRect(70, 0, 128, 44));
        QCOMPARE(ui.label_proxy_new->geometry(), QRect(60, 20, 155, 55));
        QCOMPARE(ui.label_kestra_new->geometry(), QRect(230, 30, 101, 38));
        QCOMPARE(ui.verticalLayout_2->contentsMargins().left(), 140);
        QCOMPARE(ui.horizontalLayout_8->spacing(), 15);
        QCOMPARE(ui.label_3->text(), QStringLiteral("您当前选择的是:"));
        QCOMPARE(ui.pushButton_setExamTime->text(), QStringLiteral("设置考试时间"));
        QCOMPARE(ui.pushButton_setExamTime->iconSize(), QSize(17, 22));
        const QList<QPushButton *> pictures{ui.pushButton, ui.pushButton_2, ui.pushButton_7, ui.pushButton_3, ui.pushButton_4,
                                            ui.pushButton_6, ui.pushButton_website, ui.pushButton_about, ui.pushButton_beifen,
                                            ui.pushButton_5};
        const QStringList names{"tiku", "yati", "quanTi", "video", "mijuan", "readtestsites", "shujuxiufu_2", "about", "beifeng", "morefuntions"};
        for (int i = 0; i < pictures.size(); ++i) {
            QVERIFY(fixedAt(pictures.at(i), 160, 214));
            QCOMPARE(ui.horizontalLayout_3->indexOf(pictures.at(i)), i);
            QVERIFY(pictures.at(i)->styleSheet().contains(names.at(i) + "_normal.png"));
            QVERIFY(pictures.at(i)->styleSheet().contains(names.at(i) + "_hover.png"));
        }
        QVERIFY(fixedAt(ui.pushButton_yijianfankui, 104, 85));
        QCOMPARE(ui.horizontalLayout_5->contentsMargins().left(), 59);
    }

    void homeLowerForm()
    {
        QWidget w;
        Ui::HomePageDownUi ui;
        ui.setupUi(&w);
        QCOMPARE(w.size(), QSize(1120, 194));
        QCOMPARE(ui.verticalLayout_7->contentsMargins(), QMargins(50, 0, 50, 0));
        QCOMPARE(ui.horizontalLayout->spacing(), 30);
        QCOMPARE(ui.stackedWidget->count(), 3);
        QCOMPARE(ui.widget_url->maximumWidth(), 600);
        const QList<QToolButton *> links{ui.toolButton, ui.toolButton_2, ui.toolButton_3, ui.toolButton_4,
                                         ui.toolButton_5, ui.toolButton_6, ui.toolButton_7, ui.toolButton_8};
        const QStringList captions{"中国卫计委", "国家医学考试网", "世界卫生组织", "丁香园", "中华医学会", "中国卫生人才网", "中国药学会", "万方医学网"};
        for (int i = 0; i < links.size(); ++i)
            QCOMPARE(links.at(i)->text(), captions.at(i));
        QCOMPARE(ui.horizontalLayout_form->contentsMargins(), QMargins(15, 25, 0, 0));
        QVERIFY(fixedAt(ui.pushButton, 110, 141));
        QVERIFY(fixedAt(ui.label_2, 110, 141));
        QCOMPARE(ui.widget_2->maximumHeight(), 24);
        QCOMPARE(ui.label_3->text(), QStringLiteral("精彩课程推荐："));
    }

    void tileForms()
    {
        QWidget grid;
        Ui::NormalAppForm g;
        g.setupUi(&grid);
        QCOMPARE(grid.size(), QSize(688, 131));
        QCOMPARE(g.widget_Stretch->maximumHeight(), 32);
        QCOMPARE(g.horizontalLayout->contentsMargins(), QMargins(30, 1, 30, 1));
        QCOMPARE(g.horizontalLayout->spacing(), 12);
        QVERIFY(fixedAt(g.label_icon, 26, 26));
        QVERIFY(fixedAt(g.label_Stretch, 22, 16));
        QCOMPARE(g.label_label->minimumHeight(), 30);
        QVERIFY(!g.tableWidget->showGrid());

        QWidget tile;
        Ui::AddDataCell t;
        t.setupUi(&tile);
        QCOMPARE(tile.size(), QSize(100, 102));
        QVERIFY(tile.acceptDrops());
        QVERIFY(fixedAt(t.widget, 100, 100));
        QVERIFY(fixedAt(t.widget_2, 70, 70));
        QCOMPARE(t.label_addicon->geometry(), QRect(10, 5, 53, 53));
        QCOMPARE(t.pushButton_delete->geometry(), QRect(50, 0, 20, 20));
        QCOMPARE(t.label_addname->text(), QStringLiteral("添加"));

        QWidget add;
        Ui::AddNormalCell a;
        a.setupUi(&add);
        QCOMPARE(add.size(), QSize(100, 100));
        QCOMPARE(a.pushButton->geometry(), QRect(12, 7, 45, 45));
        QVERIFY(a.pushButton->styleSheet().contains("addData_hover.png"));
    }

    void welcomeForm()
    {
        QWidget w;
        Ui::WelcomeWidget ui;
        ui.setupUi(&w);
        QCOMPARE(w.size(), QSize(1024, 700));
        QCOMPARE(ui.pushButton_exit->geometry(), QRect(990, 20, 9, 11));
        QCOMPARE(ui.label_logo->geometry(), QRect(210, 190, 602, 163));
        QCOMPARE(ui.label_title->geometry(), QRect(20, 10, 721, 25));
        QCOMPARE(ui.label_ContactUs->geometry(), QRect(0, 660, 1021, 31));
        QCOMPARE(ui.label_text->geometry(), QRect(410, 580, 221, 51));
        QCOMPARE(ui.label_text->text(), QStringLiteral("正在加载..."));
        QVERIFY(ui.widget->styleSheet().contains(":/Welcome/images/Welcome/beijing.jpg"));
    }

    // Every compiled-in file that a form or a shell source names is there.
    void namedResourcesExist()
    {
        const QString source = TestSupport::sourceDir();
        QVERIFY(!source.isEmpty());
        const QRegularExpression named(QStringLiteral(":/[A-Za-z0-9_/]+\\.(png|jpg|gif|qm)"));
        QStringList missing;
        int checked = 0;
        for (const char *folder : {"forms", "shell", "core", "practice", "papers", "video", "bankhome", "dataservices"}) {
            QDirIterator it(source + "/" + QLatin1String(folder), {"*.ui", "*.cpp", "*.h"}, QDir::Files);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                auto matches = named.globalMatch(text);
                while (matches.hasNext()) {
                    const QString name = matches.next().captured(0);
                    ++checked;
                    if (!QFile::exists(name))
                        missing << QFileInfo(file).fileName() + ": " + name;
                }
            }
        }
        for (int i = 1; i <= 8; ++i) {
            const QString strip = QStringLiteral(":/images/NavigationLabel/OneNavigation_%1_Animation.png").arg(i);
            QImage image(strip);
            QVERIFY2(!image.isNull(), qPrintable(strip));
            QCOMPARE(image.width() % 25, 0);
        }
        QVERIFY(checked > 30);
        QCOMPARE(missing, QStringList());
    }
};

QTEST_MAIN(tst_Forms)
#include "tst_forms.moc"
