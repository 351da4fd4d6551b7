#pragma once
// The lesson list of the video section: the categories of the bank's lesson catalogue on the
// left, one row per lesson of the chosen category on the right. A category's list is a sheet
// of one row height per lesson in the scroll area; its rows are made as they come into sight
// (the screen shown and a few rows on either side), so a category of thousands of lessons shows
// its first screen at once and a scroll makes only the rows it brings in. Rows once made are
// kept (with their downloads) for the page's life. Tab and Shift+Tab go from lesson to lesson
// in their order, wherever the rows were made (the list moves the focus itself: the window's
// order of Tab is a list whose reordering costs its length); a row reached is scrolled into
// sight, and the rows beside it are made then. The list framed scrolls by the arrows and Page
// Up/Down, and Home and End take it to its first and last lessons. A row's play request opens
// the player window, one at a time; when it closes, the lesson's duration and last played
// second go back to the row, which stores them. The categories and a category's lessons are read by the bank reader
// (core/BankReader.h) and shown when they arrive; a read that fails is logged and shows no
// rows.

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/BankReader.h"

namespace Ui {
class VideoFilesUi;
}
class VideoTableWidgetCell;
class VideoWidget;

class VideoFilesUi : public QWidget
{
    Q_OBJECT
public:
    explicit VideoFilesUi(QWidget *parent = nullptr);
    ~VideoFilesUi() override;

    void initCategoryTree();
    void loadCategory(int categoryIndex);
    void savePlayPositionAndRelease();

    // For the section page and the tests: the rows made so far of the category shown, in the
    // order of their lessons, and the number of its lessons.
    QList<VideoTableWidgetCell *> shownRows() const;
    int lessonCount() const;
    VideoWidget *player() const;
    int categoryCount() const;
    int cachedCategoryCount() const { return m_pages.size(); }
    // True while the categories or a category's lessons are being read.
    bool isLoading() const { return m_categories.isPending() || m_lessons.isPending(); }

signals:
    // The lessons of a category have been read and shown (or the categories' read found none or
    // failed).
    void rowsShown();

public slots:
    void receivePlayVideo(int index, int type, QString filename);
    void receiveVideoWidgetClose(int tag);

private slots:
    void on_treeWidget_clicked(QModelIndex modelindex);
    void on_pushButton_batchdownload_clicked();
    void on_checkBox_all_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    struct CategoryPage {
        int categoryIndex = 0;
        QVector<LessonEntry> lessons;
        QWidget *sheet = nullptr;                  // one row height per lesson; holds the rows made
        QMap<int, VideoTableWidgetCell *> rows;    // the rows made, by their lesson's place
    };
    CategoryPage *currentPage() const;
    // The row of the lesson at index of the page, made when it is not yet.
    VideoTableWidgetCell *rowAt(CategoryPage *page, int index);
    // Makes the rows of the current page that are in sight or a few rows from it.
    void makeRowsInSight();
    // Tab (next) or Shift+Tab from a control of a row: the row's next control, else the first
    // control of the next lesson's row (made when it is not yet, and scrolled into sight); past
    // the list's ends, the window's next control outside it. False when the focus is not in
    // the list.
    bool moveFocusInList(bool next);
    // The row of a control that took the keys, scrolled into sight whole (in the next turn).
    void showWholeRowOf(QWidget *control);
    void clearShownRows();
    void showCategories(const QVector<LessonCategory> &categories);
    void showLessons(int categoryIndex, const QVector<LessonEntry> &lessons);
    // A row's play (type 0) or stop (type 1); row: the row that asked, else the index names
    // it within the shown category.
    void playOrStop(VideoTableWidgetCell *row, int index, int type, const QString &filename);
    // The player of the row's lesson, made and started (the media engine module is loaded or
    // cannot be).
    void openPlayer(VideoTableWidgetCell *row, const QString &filename);

    Ui::VideoFilesUi *ui;
    QPointer<VideoWidget> m_player;
    QList<CategoryPage *> m_pages;
    int m_currentPage = 0;
    int m_rowHeight = 0; // of every row, measured on the first one made
    bool m_playing = false;
    QPointer<VideoTableWidgetCell> m_playingRow;
    bool m_playerClosed = false;
    int m_playRequest = 0; // the play asked for last, carried out once the engine module is loaded
    BankRequest<QVector<LessonCategory>> m_categories;
    BankRequest<QVector<LessonEntry>> m_lessons; // of the category chosen last
};
