#include "papers/PaperTabs.h"
#include "papers/ReadTestSitesUi.h"

#include <QDebug>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "papers/TreeWidgetComboBoxCell.h"
#include "reports/LearnReportWidget.h"
#include "reports/ViewReport.h"
#include "ui_ReadTestSitesUi.h"
#include "widgets/PushButton.h"

namespace {
// "r,g,b,a" as a colour.
QColor colourOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    return QColor(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(),
                  parts.size() > 3 ? parts.value(3).toInt() : 255);
}
} // namespace

ReadTestSitesUi::ReadTestSitesUi(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ReadTestSitesUi)
{
    ui->setupUi(this);
    ui->textEdit->setHtml(
        QStringLiteral("<p style=\"font-size:12pt\">%1</p>")
            .arg(QStringLiteral("      dav以精选考点分步阅读为主要形式，辅以精准的考点练习，通过智能化综合学习辅导，帮助考生快速掌握学科知识要点，"
                                "特别是考试中的重点、难点和易错点。dav以最新考试大纲为基础，以历年高频考点为核心，紧扣当年命题特点与命题趋势，"
                                "让考生复习更具系统性、针对性和实效性，帮助考生轻松高效备考，顺利通过考试。"
                                "dav搭配明题灯题库、明题灯押题、明题灯视频等同科目辅导资料共同学习，会使复习效果更佳。")
                     .replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))));
    ui->label_title->setText(PublicData::getPublicData()->subjectTitle);
    connect(ui->widget_yatireport, &LearnReportWidget::sendReturn, this, &ReadTestSitesUi::receiveReturn);
    ui->stackedWidget_ReadTestSites->setCurrentIndex(0);
    ui->stackedWidget->setCurrentIndex(0);
    ui->treeWidget->setMouseTracking(true);
    ui->treeWidget->viewport()->installEventFilter(this);
}

ReadTestSitesUi::~ReadTestSitesUi()
{
    delete m_menu;
    delete m_reading;
    delete m_refusal;
    delete ui;
    qDeleteAll(m_points);
}

QTreeWidget *ReadTestSitesUi::tree() const
{
    return ui->treeWidget;
}

void ReadTestSitesUi::initTabButtons(const QString &colour)
{
    const QList<PushButton *> buttons{ui->pushButton_1, ui->pushButton_2, ui->pushButton_3};
    PaperTabs::prepare(buttons, colour);
    for (PushButton *button : buttons) {
        connect(button, &QPushButton::clicked, this, &ReadTestSitesUi::receiveButtonSlot);
        m_tabs.append(button);
    }
    ui->pushButton_1->click();
    ui->pushButton_3->hide();
}

QString ReadTestSitesUi::menuStyle() const
{
    return QStringLiteral("QMenu {font: 12pt \"微软雅黑\";border: 1px solid rgba(%1);background: rgba(%1);}"
                          "QMenu::item {height: 22px;padding: 0px 25px 0px 20px;}"
                          "QMenu::item:enabled {color: rgb(225, 225, 225);}"
                          "QMenu::item:!enabled { color: rgb(155, 155, 155);}"
                          "QMenu::item:enabled:selected {color: rgb(230, 230, 230);background: rgba(255, 255, 255, 40);}"
                          "QMenu::separator {height: 1px;background: rgb(100, 100, 100);}"
                          "QMenu::indicator {width: 13px;height: 13px;}"
                          "QMenu::icon {padding-left: 2px;padding-right: 2px;}")
        .arg(m_colour);
}

void ReadTestSitesUi::colourDelegate()
{
    const QColor colour = colourOf(m_colour);
    m_delegate->setColor(colour);
    m_delegate->setSkinColor(colour);
}

void ReadTestSitesUi::setSkinColor(const QString &colour)
{
    m_colour = colour;
    if (m_skinApplied) {
        PaperTabs::recolour(m_tabs, colour, m_selected);
    } else {
        m_skinApplied = true;
        if (m_tabs.isEmpty())
            initTabButtons(colour);
    }
    ui->treeWidget->setStyleSheet(PublicData::getPublicData()->treeStyle(colour, 0));
    ui->widget_5->setStyleSheet(QStringLiteral("background-color: rgba(%1);").arg(PublicData::getPublicData()->lightColor));
    ui->widget_yatireport->setSkinColor(colour);
    if (m_treeLoaded && m_delegate)
        colourDelegate();
    if (m_menu)
        m_menu->setStyleSheet(menuStyle());
}

void ReadTestSitesUi::receiveReturn(int)
{
    ui->pushButton_1->click();
}

void ReadTestSitesUi::receiveButtonSlot()
{
    if (auto *button = qobject_cast<PushButton *>(sender()))
        selectTab(button->getIndex());
}

void ReadTestSitesUi::selectTab(int id)
{
    if (id == m_selected)
        return;
    PaperTabs::select(m_tabs, m_selected, id);
    m_selected = id;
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
    initTreeWidget(ui->treeWidget);
}

void ReadTestSitesUi::initTreeWidget(QTreeWidget *tree)
{
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    loadTestSitesTree(tree);
}

// The tree is read in two queries (all kTree rows, all kTags rows) and built in memory,
// four levels deep.
void ReadTestSitesUi::loadTestSitesTree(QTreeWidget *tree)
{
    m_delegate = new TreeWidgetComboBoxCell(this);
    connect(m_delegate, &TreeWidgetComboBoxCell::sendCheckedButton, this, &ReadTestSitesUi::slotCheckedButton);
    colourDelegate();
    tree->setItemDelegate(m_delegate);

    SqliteClass *db = SqliteClass::getSqliteClass();
    QList<SqliteData *> nodes;
    if (db->getKnowledgeTree(nodes) != 0) {
        qDebug() << db->lastErrorText();
        return;
    }
    tree->setHeaderHidden(true);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->header()->setStretchLastSection(true);

    QHash<int, QList<const SqliteData *>> children;
    for (const SqliteData *node : qAsConst(nodes))
        children[node->text[1].toInt()].append(node);
    QHash<int, QPair<QStringList, QList<int>>> tags;
    QList<SqliteData *> tagRows;
    if (db->getAllKnowledgeTags(tagRows) == 0) {
        for (const SqliteData *row : qAsConst(tagRows)) {
            auto &entry = tags[row->text[0].toInt()];
            entry.first.append(row->text[2]);
            entry.second.append(row->text[1].toInt());
        }
    }
    qDeleteAll(tagRows);

    tree->setUpdatesEnabled(false);
    QList<QTreeWidgetItem *> roots;
    for (const SqliteData *root : children.value(0)) {
        auto *rootItem = new QTreeWidgetItem(QStringList{root->text[2]});
        roots.append(rootItem);
        for (const SqliteData *second : children.value(root->text[0].toInt())) {
            auto *secondItem = new QTreeWidgetItem(rootItem, QStringList{second->text[2]});
            for (const SqliteData *third : children.value(second->text[0].toInt())) {
                auto *thirdItem = new QTreeWidgetItem(secondItem, QStringList{third->text[2]});
                for (const SqliteData *point : children.value(third->text[0].toInt())) {
                    auto *record = new KnowledgePointData;
                    record->treeId = point->text[0].toInt();
                    record->con = point->text[3];
                    const auto pointTags = tags.value(record->treeId);
                    record->tagNames = pointTags.first;
                    record->tIds = pointTags.second;
                    m_points.append(record);
                    auto *item = new QTreeWidgetItem(thirdItem, QStringList{point->text[2]});
                    item->setData(0, TreeWidgetComboBoxCell::kRecordRole, QVariant::fromValue(record));
                }
            }
        }
    }
    tree->addTopLevelItems(roots);
    tree->setUpdatesEnabled(true);
    qDeleteAll(nodes);
}

void ReadTestSitesUi::on_treeWidget_clicked(QModelIndex index)
{
    if (index.parent().parent().parent().isValid())
        return;
    ui->treeWidget->setExpanded(index, !ui->treeWidget->isExpanded(index));
}

void ReadTestSitesUi::slotCheckedButton(int sendtype, QModelIndex index, QPoint m_mousePoint)
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setStyleSheet(menuStyle());
    } else {
        m_menu->clear(); // deletes the entries the menu made
    }
    ui->treeWidget->setCurrentIndex(index);
    KnowledgePointData *record = TreeWidgetComboBoxCell::recordOf(index);
    if (!record)
        return;
    if (sendtype == 1) {
        showReading(record->con);
    } else if (sendtype == 2) {
        if (record->tIds.isEmpty())
            return;
        for (int i = 0; i < record->tagNames.size() && i < record->tIds.size(); ++i) {
            QAction *action = m_menu->addAction(record->tagNames.at(i));
            action->setData(record->tIds.at(i));
            connect(action, &QAction::triggered, this, &ReadTestSitesUi::receiveTwoMenuAction);
        }
        m_menu->move(ui->treeWidget->viewport()->mapToGlobal(m_mousePoint));
        m_menu->show();
    }
}

void ReadTestSitesUi::showReading(const QString &text)
{
    if (!m_reading) {
        m_reading = new ViewReport(nullptr);
        m_reading->setTitle(QStringLiteral("考点阅读"));
        m_reading->setSkinColor(m_colour);
    } else {
        m_reading->setComboBoxStyle(m_colour);
    }
    m_reading->setReportText(text);
    m_reading->show();
}

void ReadTestSitesUi::receiveTwoMenuAction(bool)
{
    auto *action = qobject_cast<QAction *>(sender());
    KnowledgePointData *record = TreeWidgetComboBoxCell::recordOf(ui->treeWidget->currentIndex());
    if (!action || !record)
        return;
    record->tagLabel = action->text();
    ui->treeWidget->viewport()->update(ui->treeWidget->visualRect(ui->treeWidget->currentIndex()));
    slotReadTestSitesCell(0, action->data().toInt());
}

void ReadTestSitesUi::slotReadTestSitesCell(int, int tid)
{
    NewTalkExamForm *window = NewTalkExamForm::openWindow(m_colour, m_refusal);
    if (!window)
        return;
    m_exam = window;
    qDebug() << "tid:" << tid;
    window->startTestSiteExam(tid, 5);
}

bool ReadTestSitesUi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->treeWidget->viewport() && event->type() == QEvent::Leave && m_delegate) {
        m_delegate->releaseCursor();
        ui->treeWidget->viewport()->update();
    }
    return QWidget::eventFilter(watched, event);
}
