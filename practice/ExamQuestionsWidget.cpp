#include "practice/ExamQuestionsWidget.h"

#include <utility>
#include "ui_ExamQuestionsWidget.h"

#include <QDebug>
#include <QEvent>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "practice/ClearQuestionsRecord.h"
#include "practice/DelegateCellModel.h"
#include "practice/Logging.h"
#include "practice/NavDelegate.h"
#include "practice/NavModel.h"
#include "widgets/PracticeColors.h"
#include "practice/QuestionCellDelegate.h"
#include "core/Records.h"
#include "widgets/Theme.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

ExamQuestionsWidget::ExamQuestionsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ExamQuestionsWidget)
{
    ui->setupUi(this);
    ui->listView_cell->setMouseTracking(true);
    ui->listView_cell->viewport()->setAttribute(Qt::WA_Hover);
    ui->listView_cell->viewport()->installEventFilter(this);
    ui->listView_cell->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listView->setMouseTracking(true);
    ui->listView->viewport()->setAttribute(Qt::WA_Hover);
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({260, 595});

    m_navModel = new NavModel(this);
    connect(m_navModel, &NavModel::treeLoaded, this, [this] {
        if (std::exchange(m_openFirstWhenLoaded, false))
            openFirstChapter();
    });
    m_navModel->loadTree();
    m_navDelegate = new NavDelegate(this);
    ui->listView->setModel(m_navModel);
    ui->listView->setItemDelegate(m_navDelegate);
    connect(ui->listView, &QListView::clicked, this, &ExamQuestionsWidget::receiveModelCollapse);
    connect(m_navModel, &NavModel::sendChildrenSignals, this, &ExamQuestionsWidget::indexTreeWidget);

    m_cellModel = new DelegateCellModel(this);
    ui->listView_cell->setModel(m_cellModel);
    m_cellDelegate = new QuestionCellDelegate;
    connect(m_cellDelegate, &QuestionCellDelegate::open, this, &ExamQuestionsWidget::receiveStartLearn);
    connect(m_cellDelegate, &QuestionCellDelegate::deleteData, this, &ExamQuestionsWidget::receivedeleteData);
    ui->listView_cell->setItemDelegate(m_cellDelegate);

    // Keys: moving through the chapter tree shows the sections of the chapter reached (Space or
    // Return opens or closes a group); in the section list Tab goes from button to button,
    // "开始做题" then "清空记录" of each section in turn, the arrows move between them as they lie,
    // and Space or Return press the framed one.
    ui->listView->setFocusPolicy(Qt::StrongFocus);
    ui->listView_cell->setFocusPolicy(Qt::StrongFocus);
    ui->listView->installEventFilter(this);
    m_cellDelegate->serveKeys(ui->listView_cell);
    // The sections of a chapter come with a current one, so keys have a section to press also
    // where the list never gets a focus-in event (its window not active).
    // The sections of a chapter that cannot be read: the list stays empty, and the user is told.
    // The panel says why in place of the sections: also where the failure is told no more in a
    // box (a damaged bank, after the offer of 数据修复 was made).
    m_notRead = new QLabel(this);
    m_notRead->setObjectName(QStringLiteral("label_sectionsNotRead"));
    m_notRead->setWordWrap(true);
    m_notRead->setAlignment(Qt::AlignCenter);
    m_notRead->setStyleSheet(QStringLiteral("font: 12pt \"微软雅黑\";color: rgb(122, 122, 122);"));
    m_notRead->hide();
    for (QBoxLayout *layout : findChildren<QBoxLayout *>()) {
        const int at = layout->indexOf(ui->listView_cell);
        if (at >= 0) {
            layout->insertWidget(at + 1, m_notRead);
            break;
        }
    }
    connect(m_cellModel, &DelegateCellModel::sectionsNotRead, this, [this](const BankError &error) {
        FailureWords::tell(this, FailureWords::Step::ReadSections, error);
        m_notRead->setText(sectionsNotReadText(error));
        ui->listView_cell->hide();
        m_notRead->show();
    });
    connect(m_cellModel, &DelegateCellModel::sectionsLoaded, this, [this] {
        if (!ui->listView_cell->currentIndex().isValid() && m_cellModel->getCount() > 0)
            ui->listView_cell->selectionModel()->setCurrentIndex(m_cellModel->index(0), QItemSelectionModel::NoUpdate);
    });
    connect(ui->listView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                const NavNode *node = NavModel::nodeAt(current);
                if (node && node->level == 2 && node->id != m_shownChapterId) {
                    m_treeRow = current.row();
                    m_navModel->clickIndex(current);
                }
            });
    Theme::follow(this, [this] { applySkin(); });
}

ExamQuestionsWidget::~ExamQuestionsWidget()
{
    ui->listView_cell->viewport()->removeEventFilter(this);
    delete ui;
    delete m_cellDelegate;
}

void ExamQuestionsWidget::applySkin()
{
    const QString colour = Theme::current().color();
    const QString hover = Theme::current().light();
    ui->listView->setBackColor(hover);
    m_hoverColour = hover;
    const QColor skin = PracticeColors::fromText(colour);
    const QColor light = PracticeColors::fromText(hover);
    m_navDelegate->setSelectColor(light);
    m_navDelegate->setBackColor(skin);
    m_cellDelegate->setButtonColor(light);
    ui->listView->viewport()->update();
    ui->listView_cell->viewport()->update();
}

void ExamQuestionsWidget::openFirstChapter()
{
    if (m_navModel->rowCount() >= 2) {
        m_navModel->clickRow(1);
        m_treeRow = 1;
        ui->listView->setCurrentIndex(m_navModel->index(1));
    }
}

int ExamQuestionsWidget::initData()
{
    if (m_cellModel->getCount() == 0 && !m_initialised) {
        // The first chapter opens once the tree is there.
        if (m_navModel->isLoading())
            m_openFirstWhenLoaded = true;
        else
            openFirstChapter();
        m_initialised = true;
        return 0;
    }
    if (m_treeRow != -1) {
        refreshRows();
        markShownChapter();
    }
    return 0;
}

void ExamQuestionsWidget::refreshRows()
{
    m_staleRows.insert(m_refreshRow);
    for (int row : qAsConst(m_staleRows))
        m_cellModel->updateItem(row);
    m_staleRows.clear();
    if (m_refreshRow >= 0 && m_refreshRow < m_cellModel->getCount())
        ui->listView_cell->setCurrentIndex(m_cellModel->index(m_refreshRow));
}

void ExamQuestionsWidget::receiveModelCollapse(const QModelIndex &index)
{
    const NavNode *node = NavModel::nodeAt(index);
    // The chapter shown is not read again (the press that chose it has read it).
    if (node && node->level == 2 && node->id == m_shownChapterId)
        return;
    m_treeRow = index.row();
    m_navModel->clickIndex(index);
    // A group opened or closed: the chapter whose sections are shown stays the highlighted one.
    if (node && node->level == 1)
        markShownChapter();
}

void ExamQuestionsWidget::markShownChapter()
{
    for (int row = 0; row < m_navModel->rowCount(); ++row) {
        const QModelIndex index = m_navModel->index(row);
        const NavNode *node = NavModel::nodeAt(index);
        if (node && node->level == 2 && node->id == m_shownChapterId) {
            if (ui->listView->currentIndex() != index)
                ui->listView->setCurrentIndex(index);
            m_treeRow = row;
            return;
        }
    }
}

void ExamQuestionsWidget::indexTreeWidget(int id, QString name)
{
    m_shownChapterId = id;
    m_chapterName = name;
    m_staleRows.clear();
    // What the panel said of the chapter before is not said of this one.
    m_notRead->hide();
    ui->listView_cell->show();
    m_cellModel->loadChildren(id);
}

bool ExamQuestionsWidget::isLoading() const
{
    return m_navModel->isLoading() || m_cellModel->isLoading();
}

SectionEntry ExamQuestionsWidget::entryOf(int row) const
{
    return row >= m_cellModel->getCount() - 1 ? SectionEntry::LastSection : SectionEntry::ChapterList;
}

void ExamQuestionsWidget::receiveStartLearn(const QModelIndex &index)
{
    const ChapterRow *record = m_cellModel->getItem(index.row());
    if (!record)
        return;
    m_openedRow = m_refreshRow = index.row();
    m_staleRows.insert(index.row());
    emit sendDataToSingleQuestionForm(*record, entryOf(index.row()), m_chapterName);
}

void ExamQuestionsWidget::on_listView_cell_doubleClicked(const QModelIndex &index)
{
    receiveStartLearn(index);
}

void ExamQuestionsWidget::openRow(int row)
{
    const ChapterRow *record = m_cellModel->getItem(row);
    if (!record) {
        qCWarning(lcPractice) << "下一节：index:" << row << "错误";
        return;
    }
    m_openedRow = row;
    m_staleRows.insert(row);
    emit sendDataToSingleQuestionForm(*record, entryOf(row), m_chapterName);
}

void ExamQuestionsWidget::receivedeleteData(const QModelIndex &index)
{
    const ChapterRow *record = m_cellModel->getItem(index.row());
    if (!record)
        return;
    m_refreshRow = index.row();
    auto *dialog = new ClearQuestionsRecord;
    connect(dialog, &ClearQuestionsRecord::sendUpdateClear, this, &ExamQuestionsWidget::receiveUpdateClear);
    dialog->setCateId(record->id);
    dialog->setModal(true);
    dialog->show();
}

void ExamQuestionsWidget::receiveUpdateClear()
{
    m_cellModel->updateItem(m_refreshRow);
    if (m_refreshRow >= 0 && m_refreshRow < m_cellModel->getCount())
        ui->listView_cell->setCurrentIndex(m_cellModel->index(m_refreshRow));
}

bool ExamQuestionsWidget::treeKey(QKeyEvent *key)
{
    if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    const QModelIndex current = ui->listView->currentIndex();
    const NavNode *node = NavModel::nodeAt(current);
    if (!node)
        return false;
    if (node->level == 1) {
        const int row = current.row();
        m_navModel->clickRow(row);
        ui->listView->setCurrentIndex(m_navModel->index(row));
    } else if (node->id != m_shownChapterId) {
        m_treeRow = current.row();
        m_navModel->clickIndex(current);
    }
    return true;
}

bool ExamQuestionsWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ui->listView && treeKey(key))
            return true;
    }
    // Leaving the list leaves no button lit and no hand cursor behind.
    if (watched == ui->listView_cell->viewport() && event->type() == QEvent::Leave) {
        m_cellDelegate->clearHover();
        ui->listView_cell->viewport()->update();
    }
    return QWidget::eventFilter(watched, event);
}

QString ExamQuestionsWidget::sectionsNotReadText(const BankError &error)
{
    return FailureWords::text(FailureWords::Step::ReadSections, error);
}
