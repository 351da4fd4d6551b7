#include "papers/ReadTestSitesUi.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QVector>
#include <cmath>
#include <memory>

#include "core/BankReader.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "core/SlicedWork.h"
#include "papers/Logging.h"
#include "papers/ReadingWindow.h"
#include "papers/TreeWidgetComboBoxCell.h"
#include "reports/ViewReport.h"
#include "ui_ReadTestSitesUi.h"
#include "widgets/DialogStyles.h"
#include "widgets/FailureWords.h"
#include "widgets/PushButton.h"
#include "widgets/Theme.h"

ReadTestSitesUi::ReadTestSitesUi(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ReadTestSitesUi)
{
    ui->setupUi(this);
    ui->textEdit->setHtml(
        QStringLiteral("<p style=\"font-size:12pt\">%1</p>")
            .arg(QStringLiteral("      考点以精选考点分步阅读为主要形式，辅以精准的考点练习，通过智能化综合学习辅导，帮助考生快速掌握学科知识要点，"
                                "特别是考试中的重点、难点和易错点。考点以最新考试大纲为基础，以历年高频考点为核心，紧扣当年命题特点与命题趋势，"
                                "让考生复习更具系统性、针对性和实效性，帮助考生轻松高效备考，顺利通过考试。"
                                "考点搭配明题灯题库、明题灯押题、明题灯视频等同科目辅导资料共同学习，会使复习效果更佳。")
                     .replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))));
    ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
    ui->stackedWidget_ReadTestSites->setCurrentIndex(0);
    ui->stackedWidget->setCurrentIndex(0);
    ui->treeWidget->setMouseTracking(true);
    ui->treeWidget->viewport()->installEventFilter(this);
    initTabButtons();
    Theme::follow(this, [this] { applySkin(); });
}

ReadTestSitesUi::~ReadTestSitesUi()
{
    m_treeRead.drop(); // stops at its next row on its own thread; nothing of it arrives
    // A whole tree is tens of thousands of rows: they leave the tree at once and are deleted a
    // slice per turn of the event loop (the points' records with their rows).
    QList<QTreeWidgetItem *> rows = ui->treeWidget->invisibleRootItem()->takeChildren();
    if (m_pendingRoot)
        rows << m_pendingRoot;
    m_pendingRoot = nullptr;
    m_progress = nullptr;
    deleteRowsInSlices(rows);
    delete m_menu;
    delete m_reading;
    delete m_refusal;
    delete ui;
}

void ReadTestSitesUi::deleteRowsInSlices(const QList<QTreeWidgetItem *> &rows)
{
    if (rows.isEmpty())
        return;
    // Rows out of any tree; each is deleted once its children are gone, so that no single
    // delete takes a whole branch with it.
    auto left = std::make_shared<QVector<QTreeWidgetItem *>>(rows.toVector());
    SlicedWork::run([left](const QDeadlineTimer &deadline) {
        int done = 0;
        while (!left->isEmpty()) {
            if (++done % 64 == 0 && deadline.hasExpired())
                return false;
            QTreeWidgetItem *item = left->last();
            if (item->childCount() > 0) {
                *left += item->takeChildren().toVector();
                continue;
            }
            left->removeLast();
            delete item;
        }
        return true;
    });
}

QTreeWidget *ReadTestSitesUi::tree() const
{
    return ui->treeWidget;
}

void ReadTestSitesUi::initTabButtons()
{
    const QList<PushButton *> buttons{ui->pushButton_home, ui->pushButton_questions, ui->pushButton_report};
    if (!m_tabs.build(buttons, this, &ReadTestSitesUi::selectTab))
        return;
    ui->pushButton_home->click();
    ui->pushButton_report->hide();
}

namespace {
// The chosen entry of the tag menu, drawn on the skin's colour: white, or black on a light skin,
// whichever stands 3:1 or more apart from it (white does up to a relative luminance of 0.3,
// black from 0.1), with text that reads on it.
QString chosenEntryStyle(const QString &skin)
{
    const QStringList parts = skin.split(QLatin1Char(','));
    const auto channel = [&parts](int i) {
        const double c = (parts.size() > i ? parts.at(i).trimmed().toInt() : 0) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
    return luminance <= 0.2 ? QStringLiteral("color: rgba(%1);background: rgb(255, 255, 255);").arg(skin)
                            : QStringLiteral("color: rgb(255, 255, 255);background: rgb(0, 0, 0);");
}
} // namespace

QString ReadTestSitesUi::menuStyle() const
{
    return QStringLiteral("QMenu {font: 12pt \"微软雅黑\";border: 1px solid rgba(%1);background: rgba(%1);}"
                          "QMenu::item {height: 22px;padding: 0px 25px 0px 20px;}"
                          "QMenu::item:enabled {color: rgb(225, 225, 225);}"
                          "QMenu::item:!enabled { color: rgb(155, 155, 155);}"
                          "QMenu::item:enabled:selected {%2}"
                          "QMenu::separator {height: 1px;background: rgb(100, 100, 100);}"
                          "QMenu::indicator {width: 13px;height: 13px;}"
                          "QMenu::icon {padding-left: 2px;padding-right: 2px;}")
        .arg(m_colour, chosenEntryStyle(m_colour));
}

void ReadTestSitesUi::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    m_tabs.applySkin();
    // The tree's sheet (its scroll bars and rows: a fifth of the page's making) waits until the
    // tree's tab is first opened; the page's first opening shows the about tab.
    if (m_treeLoaded)
        ui->treeWidget->setStyleSheet(DialogStyles::treeStyle(colour, DialogStyles::Tree::View));
    ui->widget_tabBar->setStyleSheet(QStringLiteral("background-color: rgba(%1);").arg(Theme::current().light()));
    // The tree's delegate paints in the theme's colour.
    ui->treeWidget->viewport()->update();
    if (m_menu)
        m_menu->setStyleSheet(menuStyle());
}

void ReadTestSitesUi::receiveReturn(ExamKind)
{
    ui->pushButton_home->click();
}

void ReadTestSitesUi::selectTab(int id)
{
    if (!m_tabs.select(id))
        return;
    if (id == 0) {
        ui->stackedWidget_ReadTestSites->setCurrentIndex(0);
        ui->stackedWidget->setCurrentIndex(0);
    } else if (id == 1) {
        if (!m_treeLoaded)
            showTestSitesTree();
        ui->stackedWidget_ReadTestSites->setCurrentIndex(0);
        ui->stackedWidget->setCurrentIndex(1);
    }
}

void ReadTestSitesUi::showTestSitesTree()
{
    m_treeLoaded = true;
    ui->treeWidget->setStyleSheet(DialogStyles::treeStyle(m_colour, DialogStyles::Tree::View));
    ui->treeWidget->ensurePolished();
    initTreeWidget(ui->treeWidget);
}

void ReadTestSitesUi::initTreeWidget(QTreeWidget *tree)
{
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    loadTestSitesTree(tree);
}

namespace {
// Rows made per turn of the event loop at most, and the time a turn may take.
constexpr int kRowsPerCheck = 64;
constexpr qint64 kSliceNs = 8 * 1000 * 1000;
} // namespace

void ReadTestSitesUi::loadTestSitesTree(QTreeWidget *tree)
{
    m_delegate = new TreeWidgetComboBoxCell(this);
    connect(m_delegate, &TreeWidgetComboBoxCell::sendCheckedButton, this, &ReadTestSitesUi::slotCheckedButton);
    tree->setItemDelegate(m_delegate);
    m_delegate->serveKeys(tree);

    m_progress = new QTreeWidgetItem(QStringList{QStringLiteral("正在读取考点……")});
    m_progress->setFlags(Qt::NoItemFlags);
    tree->addTopLevelItem(m_progress);

    // The tree's rows are read in the background, in the order the tree shows them.
    m_treeRead = BankReader::instance().knowledgeTree();
    m_treeRead
        .then(this,
              [this](QVector<KnowledgeTreeRow> rows) {
                  m_rows = std::move(rows);
                  treeRead();
              })
        .orElse(this, [this](const BankError &error) { treeFailed(FailureWords::meet(this, FailureWords::Step::ReadTestSites, error)); });
}

bool ReadTestSitesUi::isTreeLoading() const
{
    return m_treeRead.isPending() || m_building;
}

void ReadTestSitesUi::treeFailed(const QString &words)
{
    m_progress->setText(0, words);
    m_progress = nullptr; // stays as the tree's note
    emit treeShown();
}

void ReadTestSitesUi::treeRead()
{
    QTreeWidget *tree = ui->treeWidget;
    tree->setHeaderHidden(true);
    tree->header()->setStretchLastSection(true);
    m_building = true;
    m_next = 0;
    if (!m_slicer) {
        m_slicer = new QTimer(this);
        m_slicer->setSingleShot(true);
        m_slicer->setInterval(0);
        connect(m_slicer, &QTimer::timeout, this, &ReadTestSitesUi::buildSlice);
    }
    buildSlice();
}

// Makes the next rows of the tree. A first-level row is made with all its rows below while it
// is outside the tree and goes in when complete, so the tree is told of one row per topic.
void ReadTestSitesUi::buildSlice()
{
    QElapsedTimer clock;
    clock.start();
    QTreeWidget *tree = ui->treeWidget;
    const QVector<KnowledgeTreeRow> &rows = m_rows;
    while (m_next < rows.size()) {
        const int end = qMin(rows.size(), m_next + kRowsPerCheck);
        for (; m_next < end; ++m_next) {
            const KnowledgeTreeRow &row = rows.at(m_next);
            QTreeWidgetItem *item;
            if (row.level == 0) {
                if (m_pendingRoot)
                    tree->insertTopLevelItem(tree->topLevelItemCount() - 1, m_pendingRoot);
                item = m_pendingRoot = new QTreeWidgetItem(QStringList{row.name});
            } else {
                item = new QTreeWidgetItem(m_levels[row.level - 1], QStringList{row.name});
            }
            m_levels[row.level] = item;
            if (row.level == 3) {
                KnowledgePointData record;
                record.treeId = row.treeId;
                record.con = row.content;
                record.tagNames = row.tagNames;
                record.tIds = row.tagIds;
                item->setData(0, TreeWidgetComboBoxCell::kRecordRole, QVariant::fromValue(record));
            }
        }
        if (clock.nsecsElapsed() > kSliceNs) {
            m_slicer->start();
            return;
        }
    }
    finishTree();
}

void ReadTestSitesUi::finishTree()
{
    QTreeWidget *tree = ui->treeWidget;
    if (m_pendingRoot)
        tree->insertTopLevelItem(tree->topLevelItemCount() - 1, m_pendingRoot);
    m_pendingRoot = nullptr;
    std::fill(std::begin(m_levels), std::end(m_levels), nullptr);
    delete m_progress;
    m_progress = nullptr;
    m_building = false;
    m_rows.clear();
    emit treeShown();
}

void ReadTestSitesUi::on_treeWidget_clicked(QModelIndex index)
{
    if (index.parent().parent().parent().isValid())
        return;
    ui->treeWidget->setExpanded(index, !ui->treeWidget->isExpanded(index));
}

void ReadTestSitesUi::slotCheckedButton(TreeWidgetComboBoxCell::Button button, QModelIndex index, QPoint m_mousePoint)
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setStyleSheet(menuStyle());
    } else {
        m_menu->clear(); // deletes the entries the menu made
    }
    ui->treeWidget->setCurrentIndex(index);
    const std::optional<KnowledgePointData> record = TreeWidgetComboBoxCell::recordOf(index);
    if (!record)
        return;
    if (button == TreeWidgetComboBoxCell::Button::Reading) {
        showReading(record->con);
    } else if (button == TreeWidgetComboBoxCell::Button::Tags) {
        if (record->tIds.isEmpty())
            return;
        for (int i = 0; i < record->tagNames.size() && i < record->tIds.size(); ++i) {
            QAction *action = m_menu->addAction(record->tagNames.at(i));
            action->setData(record->tIds.at(i));
            connect(action, &QAction::triggered, this,
                    [this, tagName = record->tagNames.at(i), tagId = record->tIds.at(i)] { receiveTwoMenuAction(tagName, tagId); });
        }
        // Opens under the field, moved in where it would leave the screen, on its first tag, so
        // Return starts that one at once and the arrows choose another (the chosen tag drawn
        // apart from the menu's colour), as a choice box opens on its entry.
        m_menu->popup(ui->treeWidget->viewport()->mapToGlobal(m_mousePoint));
        if (!m_menu->actions().isEmpty())
            m_menu->setActiveAction(m_menu->actions().constFirst());
    }
}

void ReadTestSitesUi::showReading(const QString &text)
{
    ReadingWindow::show(m_reading, text);
}

void ReadTestSitesUi::receiveTwoMenuAction(const QString &tagName, int tagId)
{
    QTreeWidgetItem *item = ui->treeWidget->currentItem();
    std::optional<KnowledgePointData> record = TreeWidgetComboBoxCell::recordOf(ui->treeWidget->currentIndex());
    if (!item || !record)
        return;
    record->tagLabel = tagName;
    item->setData(0, TreeWidgetComboBoxCell::kRecordRole, QVariant::fromValue(*record));
    ui->treeWidget->viewport()->update(ui->treeWidget->visualRect(ui->treeWidget->currentIndex()));
    slotReadTestSitesCell(0, tagId);
}

void ReadTestSitesUi::slotReadTestSitesCell(int, int tid)
{
    ComputerExamForm *window = ComputerExamForm::openWindow(m_refusal);
    if (!window)
        return;
    m_exam = window;
    qCDebug(lcPapers) << "tid:" << tid;
    window->startTestSiteExam(tid, ExamKind::TestSite);
}

bool ReadTestSitesUi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->treeWidget->viewport() && event->type() == QEvent::Leave && m_delegate) {
        m_delegate->releaseCursor();
        ui->treeWidget->viewport()->update();
    }
    return QWidget::eventFilter(watched, event);
}
