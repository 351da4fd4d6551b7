#include "video/VideoFilesUi.h"

#include "video/MediaModule.h"
#include "video/VideoLessonData.h"
#include "video/playback/Logging.h"
#include "widgets/DialogStyles.h"
#include "widgets/UserNotice.h"
#include "video/VideoTableWidgetCell.h"
#include "video/VideoWidget.h"

#include "ui_VideoFilesUi.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>

namespace {
// Rows made beyond each edge of the screen, so that Tab and a small scroll find them there.
constexpr int kRowsBeyondSight = 4;
// The screen's height taken while the list has none yet (a page not shown so far).
constexpr int kLeastSightHeight = 480;

// The surface of a category's rows: as high as all its lessons; its rows follow its width.
class LessonSheet : public QWidget
{
public:
    std::function<void(int width)> widthChanged;
    std::function<bool(bool next)> moveFocus;

protected:
    bool focusNextPrevChild(bool next) override
    {
        return (moveFocus && moveFocus(next)) || QWidget::focusNextPrevChild(next);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (event->size().width() != event->oldSize().width() && widthChanged)
            widthChanged(event->size().width());
    }
};
} // namespace

VideoFilesUi::VideoFilesUi(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoFilesUi)
{
    ui->setupUi(this);
    ui->treeWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->treeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    initCategoryTree();
    m_playing = false;
    m_playerClosed = false;
    m_currentPage = 0;
    ui->checkBox_all->hide();
    ui->pushButton_batchdownload->hide();
    // A scroll or a new size of the screen brings rows into sight.
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInSight(); });
    ui->scrollArea->viewport()->installEventFilter(this);
    // The list framed: Home and End go to its first and last lessons (the arrows and Page
    // Up/Down scroll it as any scroll area).
    ui->scrollArea->installEventFilter(this);
    // A row's control that takes the keys is scrolled in as far as the control needs (Tab from
    // the framed list to the first lesson, say): its row is then shown whole, title line too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { showWholeRowOf(now); });
    Theme::follow(this, [this] { applySkin(); });
}

VideoFilesUi::~VideoFilesUi()
{
    ui->scrollArea->viewport()->removeEventFilter(this);
    ui->scrollArea->removeEventFilter(this);
    disconnect(ui->scrollArea->verticalScrollBar(), nullptr, this, nullptr);
    // A lesson still open in the player keeps the position reached, like a closed player.
    QPointer<VideoWidget> player = m_player;
    if (player && !m_playerClosed)
        savePlayPositionAndRelease();
    delete player.data();
    for (CategoryPage *page : qAsConst(m_pages)) {
        delete page->sheet; // with its rows; each row stores its lesson
        delete page;
    }
    m_pages.clear();
    delete ui;
}

int VideoFilesUi::categoryCount() const
{
    return ui->treeWidget->topLevelItemCount();
}

void VideoFilesUi::initCategoryTree()
{
    ui->treeWidget->clear();
    ui->treeWidget->setColumnCount(1);
    ui->treeWidget->setColumnWidth(0, 240);
    ui->treeWidget->setColumnWidth(1, 0);
    // The tree fills when the categories arrive.
    m_lessons.drop();
    m_categories = BankReader::instance().lessonCategories();
    m_categories
        .then(this, [this](const QVector<LessonCategory> &categories) { showCategories(categories); })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcMedia) << error.text;
            emit rowsShown();
        });
}

void VideoFilesUi::showCategories(const QVector<LessonCategory> &categories)
{
    for (const LessonCategory &category : categories) {
        auto *item = new QTreeWidgetItem(ui->treeWidget);
        item->setText(0, category.name);
        item->setData(0, Qt::TextAlignmentRole, int(Qt::AlignCenter));
        item->setText(1, QString::number(category.cateId));
    }
    if (ui->treeWidget->topLevelItemCount() > 0) {
        ui->treeWidget->setCurrentItem(ui->treeWidget->topLevelItem(0));
        loadCategory(0);
    } else {
        emit rowsShown();
    }
}

void VideoFilesUi::clearShownRows()
{
    if (CategoryPage *page = currentPage())
        page->sheet->hide();
    m_currentPage = -1;
}

void VideoFilesUi::loadCategory(int categoryIndex)
{
    ui->checkBox_all->setChecked(false);
    clearShownRows();
    m_lessons.drop();
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i)->categoryIndex != categoryIndex)
            continue;
        m_currentPage = i;
        m_pages.at(i)->sheet->show();
        makeRowsInSight();
        return;
    }
    QTreeWidgetItem *item = ui->treeWidget->topLevelItem(categoryIndex);
    if (!item)
        return;
    // The category clicked last is shown: lessons still being read for another one are dropped.
    m_lessons = BankReader::instance().lessons(item->text(1).toInt());
    m_lessons
        .then(this, [this, categoryIndex](const QVector<LessonEntry> &lessons) { showLessons(categoryIndex, lessons); })
        .orElse(this, [this, categoryIndex](const BankError &error) {
            qCWarning(lcMedia) << error.text;
            showLessons(categoryIndex, {});
        });
}

void VideoFilesUi::showLessons(int categoryIndex, const QVector<LessonEntry> &lessons)
{
    auto *page = new CategoryPage;
    page->categoryIndex = categoryIndex;
    page->lessons = lessons;
    auto *sheet = new LessonSheet;
    sheet->widthChanged = [page](int width) {
        for (VideoTableWidgetCell *row : qAsConst(page->rows))
            row->resize(width, row->height());
    };
    sheet->moveFocus = [this](bool next) { return moveFocusInList(next); };
    page->sheet = sheet;
    ui->verticalLayout_cell->addWidget(sheet);
    sheet->show();
    m_pages.append(page);
    m_currentPage = m_pages.size() - 1;
    if (!lessons.isEmpty())
        rowAt(page, 0); // measures the rows' height
    sheet->setFixedHeight(int(qMin<qint64>(qint64(m_rowHeight) * lessons.size(), QWIDGETSIZE_MAX)));
    makeRowsInSight();
    emit rowsShown();
}

VideoFilesUi::CategoryPage *VideoFilesUi::currentPage() const
{
    return m_currentPage >= 0 && m_currentPage < m_pages.size() ? m_pages.at(m_currentPage) : nullptr;
}

VideoTableWidgetCell *VideoFilesUi::rowAt(CategoryPage *page, int index)
{
    if (!page || index < 0 || index >= page->lessons.size())
        return nullptr;
    if (VideoTableWidgetCell *made = page->rows.value(index))
        return made;
    const LessonEntry &record = page->lessons.at(index);
    auto *lesson = new VideoLessonData;
    lesson->url = record.url;
    lesson->dirPath = record.title;
    lesson->fileName = record.title + QStringLiteral(".mp4");
    lesson->treeIndex = page->categoryIndex;
    lesson->lessonId = record.lessonId;
    lesson->state = record.state;
    setStoredCounters(*lesson, record.state, {record.videoSize.toLongLong(), record.playbackProgress.toLongLong()});
    auto *row = new VideoTableWidgetCell(page->sheet);
    connect(row, &VideoTableWidgetCell::sendPlayVideo, this,
            [this, row](int index, int type, const QString &filename) { playOrStop(row, index, type, filename); });
    row->setLessonData(index, lesson);
    if (m_rowHeight <= 0) {
        row->ensurePolished();
        m_rowHeight = qMax(1, row->sizeHint().height());
    }
    row->setGeometry(0, index * m_rowHeight, page->sheet->width(), m_rowHeight);
    row->setProperty("lessonIndex", index);
    page->rows.insert(index, row);
    row->show();
    return row;
}

namespace {
// The controls of a row that Tab reaches now, in the order of its form.
QList<QWidget *> tabControls(VideoTableWidgetCell *row)
{
    QList<QWidget *> controls;
    for (QWidget *w : row->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(row) && w->isEnabled())
            controls.append(w);
    }
    return controls;
}
} // namespace

void VideoFilesUi::showWholeRowOf(QWidget *control)
{
    CategoryPage *page = currentPage();
    if (!page || !control || !page->sheet->isAncestorOf(control))
        return;
    QPointer<VideoTableWidgetCell> row;
    for (QWidget *w = control; w && w != page->sheet && !row; w = w->parentWidget())
        row = qobject_cast<VideoTableWidgetCell *>(w);
    // After the scroll that brought the control in.
    QTimer::singleShot(0, this, [this, row] {
        if (row && row->isVisible() && row->isAncestorOf(QApplication::focusWidget()))
            ui->scrollArea->ensureWidgetVisible(row, 0, 0);
    });
}

bool VideoFilesUi::moveFocusInList(bool next)
{
    CategoryPage *page = currentPage();
    QWidget *focus = QApplication::focusWidget();
    if (!page || !focus || !page->sheet->isAncestorOf(focus))
        return false;
    VideoTableWidgetCell *row = nullptr;
    for (QWidget *w = focus; w && w != page->sheet && !row; w = w->parentWidget())
        row = qobject_cast<VideoTableWidgetCell *>(w);
    if (!row)
        return false;
    QWidget *target = nullptr;
    const QList<QWidget *> own = tabControls(row);
    int at = -1;
    for (int i = 0; i < own.size() && at < 0; ++i) {
        if (own.at(i) == focus || own.at(i)->isAncestorOf(focus))
            at = i;
    }
    if (at >= 0 && next && at + 1 < own.size())
        target = own.at(at + 1);
    else if (at > 0 && !next)
        target = own.at(at - 1);
    for (int i = row->property("lessonIndex").toInt() + (next ? 1 : -1); !target && i >= 0 && i < page->lessons.size();
         i += next ? 1 : -1) {
        const QList<QWidget *> controls = tabControls(rowAt(page, i));
        if (!controls.isEmpty())
            target = next ? controls.first() : controls.last();
    }
    if (!target) {
        // Past the list's end: the window's next control outside the list.
        for (QWidget *w = next ? focus->nextInFocusChain() : focus->previousInFocusChain(); w != focus;
             w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
            if (!page->sheet->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                target = w;
                break;
            }
        }
        if (!target)
            return false;
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    ui->scrollArea->ensureWidgetVisible(target);
    return true;
}

void VideoFilesUi::makeRowsInSight()
{
    CategoryPage *page = currentPage();
    if (!page || page->lessons.isEmpty() || m_rowHeight <= 0)
        return;
    const int top = ui->scrollArea->verticalScrollBar()->value() - page->sheet->y();
    const int height = qMax(ui->scrollArea->viewport()->height(), kLeastSightHeight);
    const int first = qMax(0, top / m_rowHeight - kRowsBeyondSight);
    const int last = qMin(page->lessons.size() - 1, (top + height) / m_rowHeight + kRowsBeyondSight);
    for (int i = first; i <= last; ++i)
        rowAt(page, i);
}

bool VideoFilesUi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->scrollArea->viewport() && event->type() == QEvent::Resize)
        makeRowsInSight();
    if (watched == ui->scrollArea && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QScrollBar *bar = ui->scrollArea->verticalScrollBar();
            bar->setValue(key->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int VideoFilesUi::lessonCount() const
{
    CategoryPage *page = currentPage();
    return page ? page->lessons.size() : 0;
}

QList<VideoTableWidgetCell *> VideoFilesUi::shownRows() const
{
    CategoryPage *page = currentPage();
    return page ? page->rows.values() : QList<VideoTableWidgetCell *>();
}

void VideoFilesUi::on_treeWidget_clicked(QModelIndex modelindex)
{
    loadCategory(modelindex.row());
}

void VideoFilesUi::receivePlayVideo(int index, int type, QString filename)
{
    playOrStop(nullptr, index, type, filename);
}

void VideoFilesUi::playOrStop(VideoTableWidgetCell *row, int index, int type, const QString &filename)
{
    if (type == 0) {
        if (m_playing) {
            UserNotice::showShared(VideoFiles::noticeGroup(), QStringLiteral("正在播放视频，请先关闭。"));
            return;
        }
        // The row that asked (or, without one, the row the index names within its category).
        if (!row)
            row = rowAt(currentPage(), index);
        if (!row)
            return;
        if (!MediaModule::isLoaded()) {
            // The media engine module (FFmpeg and SDL) is loaded on a thread at the first play,
            // so that the page goes on answering; the lesson asked for plays once it is there.
            // Loaded or not, the player is made then: without the module it says why.
            const int request = ++m_playRequest;
            MediaModule::load(this, [this, request, asked = QPointer<VideoTableWidgetCell>(row), filename](const QString &) {
                if (request == m_playRequest && asked && !m_playing)
                    openPlayer(asked, filename);
            });
            return;
        }
        openPlayer(row, filename);
    } else if (type == 1) {
        ++m_playRequest; // a play still waiting for the module is not carried out
        // "停止" on the playing row closes the player, which hands back the times.
        if (m_playing && !m_playerClosed) {
            if (m_player)
                m_player->close();
            else
                savePlayPositionAndRelease();
        }
    }
}

void VideoFilesUi::openPlayer(VideoTableWidgetCell *row, const QString &filename)
{
    m_playing = true;
    m_playerClosed = false;
    m_playingRow = row;
    int start = 0;
    const int second = row->startPosition();
    const qint64 total = row->lesson() ? row->lesson()->durationSeconds : 0;
    if (second > 0 && total > 0)
        start = int(qint64(second) * 1000 / total);
    row->setPlaying(true);
    m_player = new VideoWidget;
    connect(m_player, &VideoWidget::sendVideoWidgetClose, this, &VideoFilesUi::receiveVideoWidgetClose);
    m_player->setVideoName(filename);
    if (row->lesson())
        m_player->setDisplayName(row->lesson()->dirPath);
    if (QScreen *screen = QGuiApplication::screenAt(mapToGlobal(rect().center())))
        m_player->move(screen->availableGeometry().center() - m_player->rect().center());
    m_player->show();
    m_player->initSdlWindow();
    m_player->initConfigVideo(start);
}

void VideoFilesUi::receiveVideoWidgetClose(int tag)
{
    Q_UNUSED(tag);
    if (!m_playerClosed)
        savePlayPositionAndRelease();
}

void VideoFilesUi::savePlayPositionAndRelease()
{
    m_playerClosed = true;
    m_playing = false;
    int duration = 0, position = 0;
    if (m_player) {
        duration = m_player->playDurationSeconds();
        position = m_player->playCurrentSeconds();
    }
    if (m_playingRow) {
        // A lesson that never opened (file gone, engine missing, unplayable) keeps the times
        // stored from its last play.
        if (duration > 0)
            m_playingRow->setPlayTimes(duration, position);
        m_playingRow->setPlaying(false);
    }
    m_playingRow = nullptr;
    if (m_player) {
        m_player->releasePlayer();
        m_player = nullptr; // the window deletes itself once closed
    }
}

void VideoFilesUi::applySkin()
{
    const QString colour = Theme::current().color();
    ui->treeWidget->setStyleSheet(DialogStyles::treeStyle(colour, DialogStyles::Tree::Widget));
    ui->pushButton_batchdownload->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid rgba(132,132,132,255);background-color:transparent;}"
                       "QPushButton:hover{background-color: rgba(%1);}")
            .arg(Theme::current().light()));
}

void VideoFilesUi::on_pushButton_batchdownload_clicked()
{
    for (VideoTableWidgetCell *row : shownRows())
        row->downloadOrPlay();
}

void VideoFilesUi::on_checkBox_all_clicked()
{
    const Qt::CheckState state = ui->checkBox_all->checkState();
    if (state == Qt::PartiallyChecked)
        return;
    for (VideoTableWidgetCell *row : shownRows()) {
        if (state == Qt::Unchecked)
            row->setCellChecked(false);
        else if (row->canBeChecked())
            row->setCellChecked(true);
    }
}

VideoWidget *VideoFilesUi::player() const
{
    return m_player;
}
