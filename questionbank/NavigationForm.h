#pragma once
// The navigation bar at the left edge of the question-bank module: twelve picture buttons, one
// per page of the module (questionbank/BankPage.h; each button holds its page's number), of
// which the clicked one is marked selected and announced (pageChosen). The bar slides in and out sideways in three steps; when
// it is out only its 12-pixel strip with the expand arrow stays in view. The host places the
// bar by hand and widens the room beside it from sendHoverIn / sendHoverOut (new x, step).
//
// The buttons work from initButtons on; the bar follows the skin of the theme. Which buttons are shown depends on the edition
// (the skill-practice button in editions 1125 and 913 only) and the goods type ("S" hides the
// wrong-answer, simulated-exam, computer-based exam and learning-report buttons).

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "questionbank/BankPage.h"

class PushButton;
class QPushButton;
class QTimeLine;

namespace Ui {
class NavigationForm;
}

class NavigationForm : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationForm(QWidget *parent = nullptr);
    ~NavigationForm() override;

    // The slide distance becomes the bar's current width.
    void initWidth();
    // Sets the buttons up and clicks the home-page button; once only.
    void initButtons();
    // The same without the click (once only; initButtons then only clicks nothing).
    void setUpButtons();
    // Keeps the expand arrow visible when the mouse leaves the bar (true) or hides it (false).
    void keepHoverButton(bool keep);
    void expand();
    void collapse();
    // collapse() for a page that takes the bar's room, kept until the bar has slid in.
    void collapseForPage();
    void clickHomePage();
    void clickExamQuestions();
    // Shows the button of the page selected (the others not) without announcing it.
    void showSelected(BankPage page);

    // The page whose button is selected; none before the first click.
    std::optional<BankPage> selectedPage() const { return m_selected; }
    bool isExpanded() const { return m_expanded; }
    bool isSliding() const { return m_sliding; }
    bool buttonsReady() const { return m_buttonsReady; }
    int slideWidth() const { return m_slideWidth; }
    PushButton *button(BankPage page) const;
    QPushButton *hoverButton() const;

signals:
    void pageChosen(BankPage page);
    void sendHoverIn(int x, int step);
    void sendHoverOut(int x, int step);

public slots:
    // A button of the bar was clicked: it is shown selected and its page announced.
    void receiveButtonSlot(PushButton *button);
    void SLOTTimerHoverIn(int value);
    void SLOTTimerHoverOut(int value);
    void on_pushButton_hover_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Paints the skin of the theme (from initButtons on, followed from the constructor on).
    void applySkin();
    void createTimeLines();
    void styleHoverButton();
    QList<PushButton *> formButtons() const;

    Ui::NavigationForm *ui;
    std::optional<BankPage> m_selected;
    QList<PushButton *> m_buttons;
    QPointer<QTimeLine> m_timeLineIn;
    QPointer<QTimeLine> m_timeLineOut;
    int m_slideWidth = 172;
    int m_frameCount = 3;
    bool m_expanded = false;
    QString m_picture;
    bool m_mouseLeft = true;
    bool m_sliding = false;
    bool m_collapseOnceIn = false; // a collapse asked for while sliding in
    bool m_buttonsReady = false;
    bool m_keepArrow = false;
    // The controls of the column taken out of the Tab chain while it is slid out, with the
    // focus policy each gets back when it slides in.
    struct TabTaken {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
    };
    QList<TabTaken> m_tabTaken;
    void leaveTabChain();
    void takeTabAgain();
};
