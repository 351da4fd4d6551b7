/*
 * Shows the chapter tree (NavModel drawn by NavDelegate) beside a one-column table of the chosen
 * chapter's sections, drawn by ButtonCellDelegate. initData builds the tree once and starts
 * loading it. When the tree is loaded, row 1 is clicked, and the model's sendChildrenSignals leads
 * to indexTreeWidget, which reads that chapter's sections in the background. Sections fill both
 * m_sections and the table. receiveOpen maps a table row back to m_sections to open one ViewReport
 * window. readEnded fires only when neither the tree nor a section read is pending.
 */
#include "practice/QuickBackQuestions.h"
#include "ui_QuickBackQuestions.h"

#include <QDebug>
#include <QHeaderView>
#include <QStandardItemModel>

#include "practice/ButtonCellDelegate.h"
#include "practice/Logging.h"
#include "practice/NavDelegate.h"
#include "practice/NavModel.h"
#include "practice/NavView.h"
#include "widgets/DialogStyles.h"
#include "widgets/PracticeColors.h"
#include "core/Records.h"
#include "core/BankReader.h"
#include "reports/ViewReport.h"
#include "widgets/Theme.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"

QuickBackQuestions::QuickBackQuestions(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuickBackQuestions)
{
    ui->setupUi(this);
    ui->tableView->setMouseTracking(true);
    ui->tableView->setFocusPolicy(Qt::NoFocus);
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableView->horizontalHeader()->hide();
    // The rows are for reading and opening only.
    ui->tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // applySkin also runs on each theme change but does nothing until initData has made the tree
    // model.
    Theme::follow(this, [this] { applySkin(); });
}

QuickBackQuestions::~QuickBackQuestions()
{
    // The report window and the section model have no parent, so both are deleted here. The view
    // drops the model first so it never holds a deleted one.
    delete m_report;
    ui->tableView->setModel(nullptr);
    delete m_sectionModel;
    clearSections();
    delete ui;
}

void QuickBackQuestions::clearSections()
{
    m_sections.clear();
}

int QuickBackQuestions::initData()
{
    // Returns 0 on every call after the first, leaving the tree and the selection as they were.
    if (m_navModel)
        return 0;
    m_navModel = new NavModel(this);
    m_navDelegate = new NavDelegate(this);
    ui->listView->setModel(m_navModel);
    ui->listView->setItemDelegate(m_navDelegate);
    connect(ui->listView, &QAbstractItemView::clicked, this, &QuickBackQuestions::receiveViewClicked);
    connect(m_navModel, &NavModel::sendChildrenSignals, this, &QuickBackQuestions::indexTreeWidget);
    // The first chapter's sections are listed once the tree is read.
    connect(m_navModel, &NavModel::treeLoaded, this, [this] {
        // Needs at least two rows; row 1 is clicked and made current.
        if (m_navModel->rowCount() >= 2) {
            m_navModel->clickRow(1);
            ui->listView->setCurrentIndex(m_navModel->index(1));
        }
        // If the click started a section read, readEnded is left to the end of that read.
        if (!isLoading())
            emit readEnded();
    });
    m_navModel->loadTree();
    // The lists are made now: they take the skin.
    applySkin();
    return 1;
}

void QuickBackQuestions::receiveViewClicked(QModelIndex index)
{
    m_navModel->clickIndex(index);
}

void QuickBackQuestions::indexTreeWidget(int id, QString name)
{
    Q_UNUSED(name)
    if (!m_sectionModel) {
        // Model and delegate are made together on the first chapter. The delegate gets m_hover
        // here because applySkin may have run before it existed.
        m_sectionModel = new QStandardItemModel;
        ui->tableView->setModel(m_sectionModel);
        m_buttonDelegate = new ButtonCellDelegate(this);
        m_buttonDelegate->setButtonColor(m_hover);
        connect(m_buttonDelegate, &ButtonCellDelegate::open, this, &QuickBackQuestions::receiveOpen);
        ui->tableView->setItemDelegate(m_buttonDelegate);
    }
    // clear() also drops the column count, which the read's result sets back to 1.
    if (m_sectionModel->rowCount() > 0)
        m_sectionModel->clear();
    clearSections();

    // The chapter's sections are read in the background; a newer chapter replaces the read.
    m_sectionRead = BankReader::instance().sectionList(id);
    m_sectionRead
        .then(this,
              [this](const QVector<ChapterEntry> &sections) {
                  m_sections = sections;
                  m_sectionModel->setColumnCount(1);
                  m_sectionModel->setRowCount(m_sections.size());
                  for (int i = 0; i < m_sections.size(); ++i) {
                      auto *item = new QStandardItem(m_sections.at(i).name);
                      item->setEditable(false);
                      m_sectionModel->setItem(i, 0, item);
                      // Each section row is made 40 pixels high.
                      ui->tableView->setRowHeight(i, 40);
                  }
                  emit sectionsShown();
                  if (!isLoading())
                      emit readEnded();
              })
        .orElse(this, [this, id](const BankError &error) {
            qCWarning(lcPractice) << "quick recitation: the sections of chapter" << id << "could not be read:" << error.text;
            FailureWords::tell(this, FailureWords::Step::ReadSections, error);
            emit sectionsNotRead(error);
            if (!isLoading())
                emit readEnded();
        });
}

bool QuickBackQuestions::isLoading() const
{
    return (m_navModel && m_navModel->isLoading()) || m_sectionRead.isPending();
}

void QuickBackQuestions::receiveOpen(QModelIndex index)
{
    // Ignores invalid indexes and rows with no matching entry in m_sections.
    if (!index.isValid() || index.row() >= m_sections.size())
        return;
    const int id = m_sections.at(index.row()).cateId;
    const QString name = m_sections.at(index.row()).name;
    if (!m_report)
        m_report = new ViewReport(nullptr);
    m_report->setTitle(name);
    m_report->readSharedColours();
    m_report->show();
    m_report->raise();
    m_report->loadQuickQuestions(id);
}

void QuickBackQuestions::on_tableView_doubleClicked(QModelIndex index)
{
    receiveOpen(index);
}

void QuickBackQuestions::applySkin()
{
    const QString colour = Theme::current().color();
    // Returns early until initData has made the tree and its delegate. A section model implies the
    // button delegate exists, since both are made together.
    if (!m_navModel)
        return;
    ui->tableView->setStyleSheet(DialogStyles::tableViewStyle(colour));
    ui->listView->setBackColor(Theme::current().light());
    m_skin = PracticeColors::fromText(colour);
    m_hoverColorText = Theme::current().light();
    m_hover = PracticeColors::fromText(m_hoverColorText);
    m_navDelegate->setSelectColor(m_hover);
    m_navDelegate->setBackColor(m_skin);
    if (m_sectionModel) {
        m_buttonDelegate->setButtonColor(m_hover);
    }
    ui->listView->viewport()->update();
    ui->tableView->viewport()->update();
}
