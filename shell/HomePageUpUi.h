#pragma once
// The upper, larger part of the home screen: on the skin colour, its own window buttons (wired
// to the main window), the edition's logos, the installed subject, the exam countdown, one
// picture button per module of the bank (with fillers when there are few) and the feedback
// button. The exam date of the countdown comes from the bank reader; the first paint does not
// wait for it. It decides nothing itself: every button names the module it opens or the command
// it stands for (shell/MainCommands.h), and the main window acts on it.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/BankReader.h"
#include "shell/MainCommands.h"
#include "shell/ModuleId.h"
#include "widgets/GreyPicture.h"

class QMenu;

namespace Ui {
class HomePageUpUi;
}

class HomePageUpUi : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageUpUi(QWidget *parent = nullptr);
    ~HomePageUpUi() override;

    // The settings menu on the menu button: one action per name (MainCommands::menuTexts), its
    // index as data; choosing one sends the command of that entry. The integer is not used.
    void initConfigMenu(int, const QStringList &names);
    void setExamTimeText(const QString &text);
    // The tiles, in their order (shown or not): they take Tab and a click.
    QList<QWidget *> tiles() const;
    // The window buttons (skin, menu, minimise, maximise, exit), in their order: they take Tab
    // after the tiles.
    QList<QWidget *> windowButtons() const;
    // Starts decoding the home screen's background picture off the GUI thread (while a decoding
    // or its picture is there, later calls do nothing). A home screen in a window calls it once
    // the window has been painted, one of its own when it is made; the first paint of a home
    // screen waits for it if it is not done by then.
    static void prepareBackground();
    // While the home screen slides in or away its size changes from frame to frame: the decoded
    // background is then kept (each size is stretched from it, as the border image was), and let
    // go once the slide is over. The home overlay holds it for its slides.
    void holdBackground(bool hold);
    // How many times the background picture has been decoded in this process (for tests).
    static int backgroundDecodes();
    // Whether the background picture is being decoded or held decoded (for tests).
    static bool backgroundPrepared();
    // The size of the background stretched for the background widget, and the bytes it is kept
    // in (empty and 0 before its first paint; for tests).
    QSize shownBackgroundSize() const;
    int shownBackgroundBytes() const;

signals:
    // A module picture was clicked.
    void moduleChosen(ModuleId module);
    // A button past the modules or an entry of the settings menu was chosen.
    void commandChosen(MainCommand command);

private slots:
    void on_pushButton_questionBank_clicked();
    void on_pushButton_predictedPapers_clicked();
    void on_pushButton_video_clicked();
    void on_pushButton_secretPapers_clicked();
    void on_pushButton_moreFunctions_clicked();
    void on_pushButton_testSites_clicked();
    void on_pushButton_circledPapers_clicked();
    void on_pushButton_yijianfankui_clicked();
    void on_pushButton_subjectName_clicked();
    void on_pushButton_chooseSubject_clicked();
    void on_pushButton_setExamTime_clicked();
    void on_pushButton_about_clicked();
    void on_pushButton_beifen_clicked();
    void on_pushButton_website_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // Sizes the picture buttons and the feedback button to the room the widget has.
    void fitTiles();
    void applyLogos();
    void readExamCountdown();

    Ui::HomePageUpUi *ui;
    QMenu *m_menu = nullptr;
    BankRequest<std::optional<QString>> m_examDate; // the countdown's date, until it arrives
    // The background picture stretched to the background widget: its grey shades in two bytes
    // per pixel, or the picture itself where it is not grey.
    GreyPicture m_greyBackground;
    QImage m_shownBackground;
    bool m_holdBackground = false; // the decoded picture is kept (holdBackground)
};
