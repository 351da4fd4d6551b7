#include "practice/ExamQuestionsWidget.h"
#include "ui_ExamQuestionsWidget.h"

#include <QDebug>
#include <QEvent>

#include "practice/ClearQuestionsRecord.h"
#include "practice/DelegateCellModel.h"
#include "practice/Logging.h"
#include "practice/NavDelegate.h"
#include "practice/NavModel.h"
#include "widgets/PracticeColors.h"
#include "core/PublicData.h"
#include "practice/QuestionCellDelegate.h"
#include "core/Records.h"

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
}

ExamQuestionsWidget::~ExamQuestionsWidget()
{
    ui->listView_cell->viewport()->removeEventFilter(this);
    delete ui;
    delete m_cellDelegate;
}

void ExamQuestionsWidget::setSkinColor(QString colour)
{
    m_skinColour = colour;
    const QString hover = PublicData::getPublicData()->lightColor;
    ui->listView->setBackColor(hover);
    m_hoverColour = hover;
    const QColor skin = PracticeColors::fromText(colour);
    const QColor light = PracticeColors::fromText(hover);
    m_navDelegate->setSelectColor(light);
    m_navDelegate->setBackColor(skin);
    m_cellDelegate->setColor(skin);
    m_cellDelegate->setButtonColor(light);
    ui->listView->viewport()->update();
    ui->listView_cell->viewport()->update();
}

int ExamQuestionsWidget::initData()
{
    if (m_cellModel->getCount() == 0 && !m_initialised) {
        if (m_navModel->rowCount() >= 2) {
            m_navModel->clickRow(1);
            m_treeRow = 1;
            ui->listView->setCurrentIndex(m_navModel->index(1));
        }
        m_initialised = true;
        return 0;
    }
    if (m_treeRow != -1)
        refreshRows();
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
    m_treeRow = index.row();
    m_navModel->clickIndex(index);
}

void ExamQuestionsWidget::indexTreeWidget(int id, QString name)
{
    m_chapterName = name;
    m_staleRows.clear();
    m_cellModel->loadChildren(id);
}

bool ExamQuestionsWidget::isLoading() const
{
    return m_cellModel->isLoading();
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
        qCDebug(lcPractice) << "下一节：index:" << row << "错误";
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
    dialog->setSkinColor(m_skinColour);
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

bool ExamQuestionsWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the list leaves no button lit and no hand cursor behind.
    if (watched == ui->listView_cell->viewport() && event->type() == QEvent::Leave) {
        m_cellDelegate->clearHover();
        ui->listView_cell->viewport()->update();
    }
    return QWidget::eventFilter(watched, event);
}
