#pragma once
// Review by period (温故知新), page 8 of the question-bank module: every answered question of
// the bank, listed for one period (today, within a week, within a month, all) with the
// question the user clicks shown in the one-question viewer, the counts of the period on the
// legend buttons and the answer curve (DrawCurveForm) of the same questions, both on the curve
// tab and counted when it is shown.
//
// The list, the viewer and the loading are the shared cells/RecordList (as on the favourites,
// wrong-answer and notes pages): each showing of the page loads anew in the page's own
// worker; a load still running when the page is emptied is abandoned (nothing of it reaches
// the new list) and a new load starts once it has ended. A question without a readable answer time is listed only under "全部".
// A period without answers says so, in place of the viewer and on the curve.

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

class DrawCurveForm;
class QLabel;
class QPushButton;
class QTableView;
class RecordList;
class ScrollAreaCellForm;

namespace Ui {
class NewKnowWidget;
}

class NewKnowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NewKnowWidget(QWidget *parent = nullptr);
    ~NewKnowWidget() override;

    void initData();
    void clearData();

    // The day the periods are counted from (tests set it; when not set, the current date when
    // the load started).
    void setToday(const QDate &today) { m_today = today; }
    // Whole calendar days from the answer's date to today (negative for a later date); false
    // when the time is not readable.
    bool daysSinceAnswer(const QDateTime &time, int *days) const;
    static QString periodButtonStyle(bool selected, int position, const QString &colour);
    // What the user is told when the answered questions were read in part (the ones read are
    // listed), with its cause (empty where a damaged bank was offered the repair); when none
    // could be read, the failure is told with its cause.
    static QString readInPartText(QWidget *page, const BankError &error);

    // What the page shows (for the module and tests). The curve tab's chart and legend are
    // brought up to date when the tab is shown, or when asked for here.
    QTableView *table() const;
    ScrollAreaCellForm *viewer() const;
    DrawCurveForm *curve();
    // "该时间段内没有做题记录" in place of the viewer, shown for a period without answers.
    QLabel *noAnswersLabel() const { return m_noAnswers; }
    QPushButton *periodButton(int code) const;
    QPushButton *legendButton(int series); // 0 total, 1 right, 2 wrong
    int period() const { return m_period; }
    int loadedCount() const;
    int shownCount() const;
    bool isLoading() const;

public slots:
    void on_pushButton_day_clicked(bool checked = false);
    void on_pushButton_all_clicked(bool checked = false);
    void on_pushButton_week_clicked(bool checked = false);
    void on_pushButton_month_clicked(bool checked = false);

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void choosePeriod(int code);
    void showPeriod(int code);
    void classifyQuestion(int position);
    // The load ended with every answered question: today's are shown.
    void finishLoad();
    // The load ended early: the user is told; what was read is shown as a whole load's.
    void loadFailed(const BankError &error);
    void dropLoaded();
    // Counts the period shown into the curve and its legend, when they are out of date.
    void updateCurve();

    Ui::NewKnowWidget *ui;
    RecordList *m_list = nullptr; // rows, viewer and the load of every answered question
    QList<int> m_todayList;       // positions in the list's records
    QList<int> m_weekList;
    QList<int> m_monthList;
    QString m_colour;
    QLabel *m_noAnswers = nullptr;
    QDate m_today;
    QDate m_loadDay; // the current date when the running (or last) load started
    int m_period = -1;
    bool m_loadEnded = false; // the last load ended well (also with nothing answered)
    bool m_curveStale = false; // the curve tab does not count the period shown yet
};
