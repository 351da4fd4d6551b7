#include "exam/SimulatedExamWidget.h"

#include <QKeyEvent>
#include "ui_SimulatedExamWidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QResizeEvent>

#include "core/BankWriter.h"
#include "core/QuestionTypes.h"
#include "exam/Logging.h"
#include "exam/ComputerExamForm.h"
#include "widgets/DialogStyles.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/WaitingForm.h"
#include "exam/ExamWindowFlag.h"
#include "widgets/Theme.h"

namespace {
// The tree shows one column, the names; each row's chapter rides along as its item data.
constexpr int Name = 0;
constexpr int ChapterRole = Qt::UserRole;

// The choice as stored in tCate.choose (0 none, 1 chosen, 2 partly; anything else none).
ChapterChoice::State storedChoice(int choose)
{
    switch (choose) {
    case 1:
        return ChapterChoice::State::Chosen;
    case 2:
        return ChapterChoice::State::PartlyChosen;
    default:
        return ChapterChoice::State::NotChosen;
    }
}

void keepChapter(QTreeWidgetItem *item, const SimulatedExamWidget::Chapter &chapter)
{
    item->setData(Name, ChapterRole, QVariant::fromValue(chapter));
}
} // namespace

SimulatedExamWidget::SimulatedExamWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SimulatedExamWidget)
{
    ui->setupUi(this);
    connect(ui->treeWidget, &QTreeWidget::itemClicked, this, &SimulatedExamWidget::receiveItemClicked);
    ui->treeWidget->installEventFilter(this);
    buildTypeTable();
    loadChapterTree();
    Theme::follow(this, [this] { applySkin(); });
}

SimulatedExamWidget::~SimulatedExamWidget()
{
    // The reads stop at their next row on their own threads; the writer makes the choices' writes
    // asked (only their results go with the page).
    m_tree.drop();
    m_types.drop();
    m_countAtLoad.drop();
    m_chapterCounts.clear();
    delete m_box;
    delete ui;
}

QString SimulatedExamWidget::titleOfType(int queTypeId, const QString &typeName, bool *subjective)
{
    const QuestionTypes::Type &rules = QuestionTypes::type(queTypeId);
    const QString format = QString::fromUtf8(rules.examCaption);
    if (subjective)
        *subjective = rules.subjective;
    return format.arg(typeName);
}

void SimulatedExamWidget::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    ui->treeWidget->setStyleSheet(DialogStyles::treeStyle(colour, DialogStyles::Tree::View));
    ui->tableWidget->setStyleSheet(DialogStyles::tableWidgetStyle(colour));
    ui->pushButton_startExam->setStyleSheet(DialogStyles::largeButtonStyle(colour));
}

// --- question types --------------------------------------------------------------------------

void SimulatedExamWidget::buildTypeTable()
{
    QTableWidget *table = ui->tableWidget;
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    // Tab goes from one count field to the next and on to the start button, not round the
    // table's cells.
    table->setTabKeyNavigation(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({QStringLiteral("题型"), QStringLiteral("数量"), QStringLiteral("总题数")});
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 100);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The rows come with the type table, read in the background (the page loads meanwhile).
    m_types = BankReader::instance().examTypeTable();
    m_types.then(this, [this](const ExamTypeTable &types) { fillTypeTable(types); })
        .orElse(this, [this](const BankError &error) {
            // Told with its cause (a damaged bank is offered the repair, once), not as a bank
            // without types.
            ExamTypeTable none;
            none.complete = false;
            none.error = error.text;
            fillTypeTable(none, FailureWords::forBox(this, FailureWords::Step::ReadExamTypes, error));
        });
}

void SimulatedExamWidget::fillTypeTable(const ExamTypeTable &types, const std::optional<QString> &told)
{
    // A type that cannot be read leaves the table short, and a description that cannot be read
    // leaves the exam without it: both are told rather than shown as if the bank had no more.
    if (!types.complete || !types.memosRead)
        qCWarning(lcExam) << types.error;
    for (const ExamTypeRow &type : types.rows) {
        ExamSectionData section;
        section.queTypeId = type.queTypeId;
        bool subjective = false;
        section.caption = titleOfType(type.queTypeId, type.name, &subjective);
        section.subjective = subjective;
        section.description = type.memo;
        const int stored = type.examCount;
        section.count = subjective ? 0 : (stored == 0 ? 5 : qMax(0, stored));
        m_sections.append(std::move(section));
    }

    QTableWidget *table = ui->tableWidget;
    table->setRowCount(m_sections.size());
    for (int row = 0; row < m_sections.size(); ++row) {
        const ExamSectionData &section = m_sections.at(row);
        table->setItem(row, 0, new QTableWidgetItem(section.caption));
        auto *field = new QLineEdit;
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), field));
        field->setText(QString::number(section.count));
        field->setEnabled(!section.subjective);
        table->setCellWidget(row, 1, field);
        m_fields << field;
        auto *total = new QTableWidgetItem(QStringLiteral("0 题"));
        total->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, 2, total);
        m_totals << 0;
    }
    // Tab goes from the chapter tree through the count fields to 开始考试, the button after what
    // it starts on (the fields, made after the form, would otherwise come after it).
    QWidget *before = ui->treeWidget;
    for (QLineEdit *field : qAsConst(m_fields)) {
        QWidget::setTabOrder(before, field);
        before = field;
    }
    QWidget::setTabOrder(before, ui->pushButton_startExam);
    m_typesRead = true;
    if (told) {
        if (!told->isEmpty())
            tellFailure(*told);
    } else if (!types.complete) {
        tellFailure(typesFailedText());
    } else if (!types.memosRead) {
        showMessage(memoFailedText());
    }
    // The counts of the chapters ticked at load may have come first.
    if (m_countedAtLoad) {
        changeTotals(*m_countedAtLoad, 1);
        m_countedAtLoad.reset();
    }
    finishLoadingWhenDone();
}

QString SimulatedExamWidget::typesFailedText()
{
    return QStringLiteral("题型读取失败，请重新打开题库后再试。");
}

QString SimulatedExamWidget::memoFailedText()
{
    return QStringLiteral("题型说明读取失败，请重新打开题库后再试。");
}

void SimulatedExamWidget::changeTotals(const QMap<int, int> &counts, int sign)
{
    for (int row = 0; row < m_sections.size(); ++row) {
        const int count = counts.value(m_sections.at(row).queTypeId);
        if (count == 0)
            continue;
        m_totals[row] = qMax(0, m_totals.at(row) + sign * count);
        ui->tableWidget->item(row, 2)->setText(QStringLiteral("%1 题").arg(m_totals.at(row)));
        // The field keeps its text even above the new bound.
        QLineEdit *field = m_fields.at(row);
        const QValidator *old = field->validator();
        field->setValidator(new QIntValidator(0, m_totals.at(row), field));
        delete old;
    }
}

// --- chapter tree ----------------------------------------------------------------------------

void SimulatedExamWidget::loadChapterTree()
{
    m_loading = true;
    if (!m_waiting)
        m_waiting = new WaitingForm(this);
    m_waiting->setGeometry(0, 0, width(), height());
    m_waiting->show();
    m_waiting->raise();

    QTreeWidget *tree = ui->treeWidget;
    tree->clear();
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The tree takes Tab; Space or Return ticks the current chapter (or opens its group) as a
    // click does.
    tree->setFocusPolicy(Qt::StrongFocus);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->header()->setStretchLastSection(false);
    tree->setColumnWidth(Name, 350);
    m_tree = BankReader::instance().chapterTree();
    m_tree
        .onPart(this, [this](ChapterTreeLevel level) { addTreeLevel(level); })
        .then(this, [this](int) { countTickedAtLoad(); })
        .orElse(this, [this](const BankError &error) {
            // The walk ended early: what arrived stays, the page becomes usable and says so.
            auto *note = new QTreeWidgetItem({FailureWords::meet(this, FailureWords::Step::ReadChapters, error)});
            note->setFlags(Qt::NoItemFlags);
            ui->treeWidget->addTopLevelItem(note);
            countTickedAtLoad();
        });
}

QTreeWidgetItem *SimulatedExamWidget::newItem(const ChapterRow &record, int level)
{
    auto *item = new QTreeWidgetItem;
    const QString name = record.name;
    item->setText(Name, name);
    Chapter chapter;
    chapter.id = record.id;
    if (level == 1)
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    if (level < 3) {
        if (level == 2)
            item->setToolTip(Name, name);
        // A chapter or section shows no box: one with sub-chapters only folds, one without any
        // starts unchosen whatever its stored choice.
        chapter.subChapters = record.children;
        keepChapter(item, chapter);
        return item;
    }
    item->setToolTip(Name, QStringLiteral("%1 共<font color=\"#00aaff\">%2</font>题").arg(name, QString::number(record.questions)));
    chapter.state = storedChoice(record.choose);
    item->setIcon(Name, chapter.state == ChapterChoice::State::NotChosen ? m_untickedIcon : m_tickedIcon);
    keepChapter(item, chapter);
    if (chapter.state == ChapterChoice::State::Chosen) {
        ++m_ticked;
        m_tickedAtLoad << record.id;
    }
    return item;
}

void SimulatedExamWidget::addTreeLevel(const ChapterTreeLevel &level)
{
    QTreeWidget *tree = ui->treeWidget;
    switch (level.depth) {
    case ChapterTreeLevel::Depth::TopChapters:
        for (const ChapterRow &record : level.chapters)
            tree->addTopLevelItem(newItem(record, 1));
        break;
    case ChapterTreeLevel::Depth::Chapters:
        if (QTreeWidgetItem *top = tree->topLevelItem(level.topIndex)) {
            for (const ChapterRow &record : level.chapters)
                top->addChild(newItem(record, 2));
            top->setExpanded(true);
        }
        break;
    case ChapterTreeLevel::Depth::Sections: {
        QTreeWidgetItem *top = tree->topLevelItem(level.topIndex);
        if (QTreeWidgetItem *child = top ? top->child(level.childIndex) : nullptr) {
            QList<QTreeWidgetItem *> items;
            for (const ChapterRow &record : level.chapters)
                items << newItem(record, 3);
            child->addChildren(items);
            child->setExpanded(true);
        }
        break;
    }
    }
}

void SimulatedExamWidget::countTickedAtLoad()
{
    if (m_counting)
        return;
    m_counting = true;
    // One pass over the chapters stored as chosen, in the background.
    m_countAtLoad = BankReader::instance().chapterTypeCounts(m_tickedAtLoad);
    m_countAtLoad.then(this, [this](const QMap<int, int> &counts) { countedAtLoad(counts); })
        .orElse(this, [this](const BankError &error) {
            // The chapters stay ticked; only their questions are not counted in the totals.
            const QString words = FailureWords::forBox(this, FailureWords::Step::ReadChapterCounts, error);
            if (!words.isEmpty())
                tellFailure(words);
            countedAtLoad({});
        });
}

void SimulatedExamWidget::countedAtLoad(const QMap<int, int> &counts)
{
    m_treeCounted = true;
    if (m_typesRead)
        changeTotals(counts, 1);
    else
        m_countedAtLoad = counts; // added when the rows are there
    finishLoadingWhenDone();
}

void SimulatedExamWidget::finishLoadingWhenDone()
{
    if (!m_typesRead || !m_treeCounted || !m_loading)
        return;
    m_loading = false;
    if (m_waiting)
        m_waiting->close();
}

QTreeWidgetItem *SimulatedExamWidget::chapterItem(int cateId) const
{
    for (QTreeWidgetItemIterator it(ui->treeWidget); *it; ++it) {
        if ((*it)->data(Name, ChapterRole).isValid() && chapterOf(*it).id == cateId)
            return *it;
    }
    return nullptr;
}

SimulatedExamWidget::Chapter SimulatedExamWidget::chapterOf(const QTreeWidgetItem *item)
{
    return item ? item->data(Name, ChapterRole).value<Chapter>() : Chapter();
}

void SimulatedExamWidget::receiveItemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item || m_loading)
        return;
    Chapter chapter = chapterOf(item);
    // A row with sub-chapters only folds, even when they could not be read: it has no choice
    // of its own to store.
    if (item->childCount() > 0 || chapter.subChapters > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    if (!item->data(Name, ChapterRole).isValid())
        return; // the note of a tree that could not be read whole
    int sign = 0;
    switch (chapter.state) {
    case ChapterChoice::State::NotChosen:
        chapter.state = ChapterChoice::State::Chosen;
        item->setIcon(Name, m_tickedIcon);
        ++m_ticked;
        sign = 1;
        break;
    case ChapterChoice::State::Chosen:
        chapter.state = ChapterChoice::State::NotChosen;
        item->setIcon(Name, m_untickedIcon);
        m_ticked = qMax(0, m_ticked - 1);
        sign = -1;
        break;
    case ChapterChoice::State::PartlyChosen:
        break; // stays as it is, and is stored again
    }
    keepChapter(item, chapter);
    if (sign != 0)
        countChapter(chapter.id, sign);
    storeChoice(chapter.id, chapter.state);
}

void SimulatedExamWidget::countChapter(int cateId, int sign)
{
    // The chapter's questions are added to (or taken from) the totals when they are counted;
    // every click keeps its own request, so quick clicks each count once.
    const int serial = ++m_countSerial;
    BankRequest<QMap<int, int>> &request = m_chapterCounts[serial];
    request = BankReader::instance().chapterTypeCounts({cateId});
    request
        .then(this,
              [this, serial, sign](const QMap<int, int> &counts) {
                  changeTotals(counts, sign);
                  m_chapterCounts.erase(serial);
              })
        .orElse(this, [this, serial](const BankError &error) {
            // The totals stay as they are, and the user knows they are short.
            const QString words = FailureWords::forBox(this, FailureWords::Step::ReadChapterCounts, error);
            if (!words.isEmpty())
                tellFailure(words);
            m_chapterCounts.erase(serial);
        });
}

void SimulatedExamWidget::storeChoice(int cateId, ChapterChoice::State state)
{
    BankRequest<int> request = BankWriter::instance().saveChapterChoices({{cateId, state}});
    request.orElse(this, [this](const BankError &error) {
        const QString words = FailureWords::forBox(this, FailureWords::Step::SaveChapterChoice, error);
        if (!words.isEmpty())
            showMessage(words);
    });
    m_choiceSaves.add(std::move(request));
}

// --- start -----------------------------------------------------------------------------------

void SimulatedExamWidget::showMessage(const QString &text)
{
    m_boxFailures.clear();
    UserNotice::showIn(m_box, {text, nullptr, m_colour});
}

void SimulatedExamWidget::tellFailure(const QString &words)
{
    // The page's reads may fail one after the other while it loads (its types, its counts): a
    // box still open with such a failure keeps it and tells the next below it, rather than
    // losing it.
    if (!m_box || !m_box->isVisible())
        m_boxFailures.clear();
    if (!m_boxFailures.contains(words))
        m_boxFailures.append(words);
    UserNotice::showIn(m_box, {m_boxFailures.join(QLatin1Char('\n')), nullptr, m_colour});
}

void SimulatedExamWidget::on_pushButton_startExam_clicked()
{
    if (!m_typesRead)
        return; // the rows are not there yet
    if (ExamWindowFlag::isOpen()) {
        ComputerExamForm::refuseSecond(m_box, m_colour);
        return;
    }
    if (m_starting)
        return; // the exam opens when the counts are stored
    bool any = false;
    QVector<ExamCount> counts;
    for (int row = 0; row < m_sections.size(); ++row) {
        ExamSectionData &section = m_sections[row];
        section.count = m_fields.at(row)->text().toInt();
        counts.append({section.queTypeId, section.count});
        any = any || section.count > 0;
    }
    BankRequest<int> stored = BankWriter::instance().saveExamCounts(counts);
    stored.orElse(this, [this](const BankError &error) {
        const QString words = FailureWords::forBox(this, FailureWords::Step::SaveExamCounts, error);
        if (!words.isEmpty())
            showMessage(words);
        if (m_starting)
            openExam(); // the paper takes its counts from the page
    });
    if (!any) {
        m_countSaves.add(std::move(stored));
        showMessage(QStringLiteral("题目数量不能全为0."));
        return;
    }
    if (m_ticked == 0) {
        m_countSaves.add(std::move(stored));
        showMessage(QStringLiteral("请勾选章节。"));
        return;
    }
    // The drawing reads the stored choices: the exam opens once the writes asked before it
    // (the choices, then the counts) are made.
    m_starting = true;
    stored.then(this, [this](int) { openExam(); });
    m_countSaves.add(std::move(stored));
}

void SimulatedExamWidget::openExam()
{
    m_starting = false;
    if (ExamWindowFlag::isOpen()) {
        ComputerExamForm::refuseSecond(m_box, m_colour);
        return;
    }
    ComputerExamForm *window = ComputerExamForm::openWindow(m_box);
    if (!window)
        return;
    m_exam = window;
    window->startSimulatedExam(m_sections);
}

bool SimulatedExamWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->treeWidget && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!key->isAutoRepeat())
                receiveItemClicked(ui->treeWidget->currentItem(), Name);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SimulatedExamWidget::resizeEvent(QResizeEvent *event)
{
    if (m_waiting)
        m_waiting->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}
