#pragma once
// The lesson list of the video section: the categories of the bank's lesson catalogue on the
// left, one row per lesson of the chosen category on the right. Rows of every category shown
// are kept (with their downloads) for the page's life. A row's play request opens the player
// window, one at a time; when it closes, the lesson's duration and last played second go back
// to the row, which stores them. The categories and a category's lessons are read by the bank
// reader (core/BankReader.h) and shown when they arrive; a read that fails is logged and shows
// no rows.

#include <QList>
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

    // For the section page and the tests.
    QList<VideoTableWidgetCell *> shownRows() const;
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

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    struct CategoryPage {
        QList<VideoTableWidgetCell *> rows;
        int categoryIndex = 0;
    };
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
    bool m_playing = false;
    QPointer<VideoTableWidgetCell> m_playingRow;
    bool m_playerClosed = false;
    int m_playRequest = 0; // the play asked for last, carried out once the engine module is loaded
    BankRequest<QVector<LessonCategory>> m_categories;
    BankRequest<QVector<LessonEntry>> m_lessons; // of the category chosen last
};
