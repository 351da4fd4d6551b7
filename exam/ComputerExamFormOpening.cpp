/*
 * Builds the paper for each exam kind and fills the answer card as its questions arrive. Each
 * opener calls beginOpening (waiting overlay), sets m_loading and asks the bank reader for what it
 * needs first: the type table, the types with groups, or a fixed paper's sections. It then calls
 * openSections, which makes one card cell per section, and loadPaper, which asks for the
 * questions. Parts of the drawn paper come into receiveComputerExamQuestion, which appends them to
 * the section of their type and numbers them on its cell. The request's end, whole or failed,
 * reaches openPaper, which runs only while m_loading is set and clears it: it drops empty
 * sections, sets up the clock and the rules, or says the paper is empty.
 */
#include "exam/ComputerExamForm.h"
#include "ui_ComputerExamForm.h"

#include <QDebug>
#include <QTimer>

#include "cells/ScrollAreaCellForm.h"
#include "core/QuestionTypes.h"
#include "exam/ComputerExamCell.h"
#include "exam/Logging.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "widgets/FailureWords.h"
#include "widgets/UserNotice.h"
#include "widgets/WaitingForm.h"

// The opening of the window: the openers of each exam kind, the sections of its paper, and the
// paper's questions numbered on the answer card as they are drawn, until the exam starts (or the
// window says why it cannot).

QString ComputerExamForm::windowTitleOf(ExamKind kind)
{
    switch (kind) {
    case ExamKind::SimulatedRoom:
        return QStringLiteral("模拟考场");
    case ExamKind::PredictedPaper:
        return QStringLiteral("押题版");
    case ExamKind::SecretPaper:
        return QStringLiteral("密卷版");
    case ExamKind::TestSite:
        return QStringLiteral("考点");
    case ExamKind::CircledPaper:
        return QStringLiteral("圈题");
    case ExamKind::ComputerExam:
    case ExamKind::VideoComputerExam:
        break;
    }
    // Both computer-based kinds fall through to this title, though beginOpening never sets a title
    // for them.
    return QStringLiteral("人机对话");
}

QVector<ExamSectionData> ComputerExamForm::computerExamSections(int level, const QVector<ExamTypeRow> &types)
{
    QVector<ExamSectionData> sections;
    // Sections follow the level's rows in order. If several rows in types share the id, the last
    // one wins; a missing type leaves info default-constructed, so the caption and description
    // take its default name and memo.
    for (const ComputerExamRow &row : computerExamRows(level)) {
        ExamSectionData section;
        section.count = row.count;
        section.queTypeId = row.type;
        ExamTypeRow info;
        for (const ExamTypeRow &type : types) {
            if (type.queTypeId == row.type)
                info = type;
        }
        // The row's format receives the type's name as %1, so "多选题（%1）" becomes 多选题 followed by
        // that name in brackets.
        section.caption = QString::fromUtf8(row.format).arg(info.name);
        section.description = info.memo;
        sections.append(std::move(section));
    }
    return sections;
}

QList<ComputerExamForm::ComputerExamRow> ComputerExamForm::computerExamRows(int level)
{
    // Each known level asks a fixed count per type: level 0 has 25+8 = 33 questions, level 1 has
    // 25+15+7 = 47, and level 2 has 60+10+8 = 78. Any other level gets no rows, so no sections and
    // no types are asked.
    if (level == 0)
        return {{25, 6, "多选题（%1）"}, {8, 4, "案例分析题（%1）"}};
    if (level == 1)
        return {{25, 1, "单项选择题（%1）"}, {15, 6, "多选题（%1）"}, {7, 4, "案例分析题（%1）"}};
    if (level == 2)
        return {{60, 1, "单项选择题（%1）"}, {10, 7, "配伍题（%1）"}, {8, 4, "案例分析题（%1）"}};
    return {};
}

void ComputerExamForm::moveCaseTypesBack(QVector<ExamSectionData> &sections)
{
    // Each no-return section found before the last is swapped with the last one, so the section
    // that was last takes its place. For example, [case A, B, C] becomes [C, B, A]. With two case
    // sections, [A, B, C] with A and B as case types becomes [C, A, B]. An empty vector gives last
    // = -1 and the loop does not run.
    const int last = sections.size() - 1;
    for (int i = 0; i < last; ++i) {
        if (QuestionTypes::isNoReturn(sections.at(i).queTypeId))
            sections.swapItemsAt(i, last);
    }
}

// --- opening ---------------------------------------------------------------------------------

void ComputerExamForm::beginOpening(ExamKind kind)
{
    m_kind = kind;
    // The computer-based kinds keep the title the window already has.
    if (kind != ExamKind::ComputerExam && kind != ExamKind::VideoComputerExam)
        setWindowTitle(windowTitleOf(kind));
    // Numbering starts afresh for the new paper, and the answered count starts again from zero.
    m_numbering.reset();
    m_answered = 0;
    // Only the fixed-paper kinds are passed to the viewer.
    if (kind == ExamKind::PredictedPaper || kind == ExamKind::SecretPaper || kind == ExamKind::TestSite
        || kind == ExamKind::CircledPaper)
        ui->widget_cellform->setExamKind(kind);
    // The overlay is made once and covers the window at its size at this call.
    if (!m_waiting)
        m_waiting = new WaitingForm(this);
    m_waiting->setGeometry(0, 0, width(), height());
    m_waiting->show();
    m_waiting->raise();
}

void ComputerExamForm::openSections(ExamKind kind, int level, QVector<ExamSectionData> sections)
{
    beginOpening(kind);
    m_level = level;
    // Level 2 has 5400 s (clockText gives "01:30:00"); every other level has 7200 s ("02:00:00").
    m_limit = level == 2 ? 5400 : 7200;
    m_loading = true;
    // One cell is made per section before any question arrives. m_allCells keeps them in section
    // order, so index i of m_allCells matches index i of m_sections, which
    // receiveComputerExamQuestion relies on.
    for (int i = 0; i < sections.size(); ++i) {
        auto *cell = new ComputerExamCell(nullptr);
        connect(cell, &ComputerExamCell::sendComputerExam, this, &ComputerExamForm::receiveComputerExam);
        cell->setTitle(sections.at(i).caption);
        ui->verticalLayout_cells->addWidget(cell, i, Qt::AlignTop);
        m_allCells << cell;
    }
    m_sections = std::move(sections);
}

void ComputerExamForm::loadPaper(BankRequest<int, DrawnQuestions> paper)
{
    // The request is kept in the window while it runs. Each drawn part is added as it comes. The
    // whole paper ends in paperDrawn, and a failure opens the paper with the parts already added.
    m_paper = std::move(paper);
    m_paper
        .onPart(this,
                [this](DrawnQuestions drawn) { receiveComputerExamQuestion(drawn.queTypeId, std::move(drawn.questions)); })
        .then(this, [this](int) { paperDrawn(); })
        .orElse(this, [this](const BankError &error) {
            // A paper drawn in part is run with what it has; the user is told that it is not whole.
            qCWarning(lcExam) << "\"" + error.text + "\"";
            openPaper(&error);
        });
}

QVector<PaperSection> ComputerExamForm::paperSections() const
{
    // Each section is given as (type, count) in paper order, which the reader draws from.
    QVector<PaperSection> sections;
    for (const ExamSectionData &section : m_sections)
        sections.append({section.queTypeId, section.count});
    return sections;
}

void ComputerExamForm::startComputerExam(int level, ExamKind kind)
{
    // The sections' titles come from the bank's type table; the window waits under its
    // overlay, loading, until they and then the paper arrive.
    beginOpening(kind);
    // The window is loading from here on, so card presses and moves are ignored until openPaper.
    m_loading = true;
    m_level = level;
    m_limit = level == 2 ? 5400 : 7200;
    QList<int> types;
    for (const ComputerExamRow &row : computerExamRows(level))
        types << row.type;
    // Only the types of the level's rows are read from the type table.
    m_types = BankReader::instance().questionTypes(types);
    m_types.then(this, [this, level, kind](const QVector<ExamTypeRow> &rows) {
        openSections(kind, level, computerExamSections(level, rows));
        const auto tables =
            kind == ExamKind::VideoComputerExam ? QuestionTables::Video : QuestionTables::Main;
        // The video kind draws from the video tables and every other kind from the main ones, with
        // the counts of the sections just made.
        loadPaper(BankReader::instance().randomPaper(tables, paperSections()));
    })
        .orElse(this, [this, kind, level](const BankError &error) {
            // Without the type table there are no sections to draw: the window says so.
            qCWarning(lcExam) << error.text;
            // Opening with no sections lets openPaper find no questions and tell the user why.
            openSections(kind, level, {});
            openPaper(&error);
        });
}

void ComputerExamForm::startSimulatedExam(const QVector<ExamSectionData> &sections)
{
    beginOpening(ExamKind::SimulatedRoom);
    m_loading = true;
    // The sections asked for (the caller keeps its own); a type without groups in the bank is
    // left out.
    QVector<ExamSectionData> asked;
    QList<int> types;
    for (const ExamSectionData &input : sections) {
        // A section asking for no questions is dropped. Only count, caption, type and description
        // are copied, so the new section's question list starts empty.
        if (input.count <= 0)
            continue;
        ExamSectionData section;
        section.count = input.count;
        section.caption = input.caption;
        section.queTypeId = input.queTypeId;
        section.description = input.description;
        asked.append(section);
        types << input.queTypeId;
    }
    // The sections are kept in the order asked, and only those whose type is in present. Level 0
    // is passed, so the time limit is 7200 s.
    auto open = [this, asked](const QList<int> &present) {
        QVector<ExamSectionData> kept;
        for (const ExamSectionData &section : asked) {
            if (present.contains(section.queTypeId))
                kept.append(section);
        }
        openSections(ExamKind::SimulatedRoom, 0, std::move(kept));
        loadPaper(BankReader::instance().simulatedPaper(paperSections()));
    };
    m_present = BankReader::instance().typesWithGroups(types);
    m_present.then(this, open).orElse(this, [open, types](const BankError &error) {
        // Which types have groups could not be read: every type asked is drawn, and the
        // paper's draw tells what fails.
        qCWarning(lcExam) << error.text;
        open(types);
    });
}

void ComputerExamForm::startPaperExam(int paperId, ExamKind kind)
{
    // Both kinds opened here draw from the predicted-paper tables; the kind changes only the title
    // and what the viewer is told.
    openFixedPaper(kind, ExamPaperOf::PredictedPaper, paperId, [paperId](const QList<int> &types) {
        return BankReader::instance().fixedPaper(QuestionTables::Predicted, paperId, types);
    });
}

void ComputerExamForm::startSecretPaperExam(int paperId, ExamKind kind)
{
    // The sections of a secret paper are the types of its own groups.
    openFixedPaper(kind, ExamPaperOf::SecretPaper, paperId, [paperId](const QList<int> &types) {
        return BankReader::instance().fixedPaper(QuestionTables::Secret, paperId, types);
    });
}

void ComputerExamForm::startTestSiteExam(int tagId, ExamKind kind)
{
    openFixedPaper(kind, ExamPaperOf::Tag, tagId,
                   [tagId](const QList<int> &types) { return BankReader::instance().tagPaper(tagId, types); });
}

void ComputerExamForm::openFixedPaper(ExamKind kind, ExamPaperOf of, int id,
                                     std::function<BankRequest<int, DrawnQuestions>(const QList<int> &)> draw)
{
    beginOpening(kind);
    m_loading = true;
    // The sections are put in paper order first, and the types are then drawn in that same order.
    auto open = [this, kind, draw](const QVector<ExamSectionData> &read) {
        QVector<ExamSectionData> sections = read;
        moveCaseTypesBack(sections);
        QList<int> types;
        for (const ExamSectionData &section : qAsConst(sections))
            types << section.queTypeId;
        openSections(kind, 0, std::move(sections));
        loadPaper(draw(types));
    };
    m_fixedSections = BankReader::instance().fixedPaperSections(of, id);
    m_fixedSections.then(this, open).orElse(this, [this, kind](const BankError &error) {
        // A paper whose sections cannot be read has none: the window says that it could not be read.
        qCWarning(lcExam) << error.text;
        openSections(kind, 0, {});
        openPaper(&error);
    });
}

// --- loading ---------------------------------------------------------------------------------

void ComputerExamForm::receiveComputerExamQuestion(int type, QuestionRecords list)
{
    // The list goes to the section of its type (one section per type).
    int index = -1;
    // The first section of the type is taken, since a paper has one section per type.
    for (int i = 0; i < m_sections.size(); ++i) {
        if (m_sections.at(i).queTypeId == type) {
            index = i;
            break;
        }
    }
    // A list arriving after openPaper, or of a type the paper does not have, is dropped.
    if (!m_loading || index < 0)
        return;
    ComputerExamCell *cell = m_allCells.value(index);
    const QStringList numbers = m_numbering.number(type, list);
    QuestionRecords &questions = m_sections[index].questions;
    questions.reserve(questions.size() + list.size());
    for (int j = 0; j < list.size(); ++j) {
        // Ids continue from earlier parts. For example, a section holding 10 questions that
        // receives 5 more gives them ids 10 to 14, matching the labels added to its cell.
        const int id = questions.size();
        questions.append(std::move(list[j]));
        // value() yields null for an index without a cell, and then only the records are kept.
        if (cell) {
            cell->setNumberText(numbers.at(j));
            cell->addLabel(id);
        }
    }
}

void ComputerExamForm::paperDrawn()
{
    openPaper(nullptr);
}

QString ComputerExamForm::paperNotReadText(const BankError &error)
{
    return FailureWords::text(FailureWords::Step::ReadPaper, error);
}

QString ComputerExamForm::paperReadInPartText(QWidget *page, const BankError &error)
{
    return FailureWords::partForBox(page, FailureWords::Step::ReadPaper, error, QStringLiteral("试卷没有全部读出"),
                                    QStringLiteral("本次考试只含已读出的题目。"));
}

void ComputerExamForm::openPaper(const BankError *failure)
{
    // Only the first end of the drawing acts; a later success or failure does nothing.
    if (!m_loading)
        return;
    m_loading = false;
    if (m_waiting)
        m_waiting->close();

    // Sections without questions leave the paper, and their cells the card.
    QVector<ExamSectionData> kept;
    m_total = 0;
    // A section and its cell survive together: a cell has labels exactly when its section received
    // questions, so m_cells and m_sections stay index-aligned.
    for (ExamSectionData &section : m_sections) {
        if (section.questions.isEmpty())
            continue;
        m_total += section.questions.size();
        kept.append(std::move(section));
    }
    m_sections = std::move(kept);
    m_cells.clear();
    for (ComputerExamCell *cell : qAsConst(m_allCells)) {
        if (cell->labelCount() > 0)
            m_cells << cell;
        else
            delete cell;
    }
    m_allCells = m_cells;

    // The clock is reset to the full limit, and the timer is created once but started only when
    // there are questions.
    m_remaining = m_limit;
    m_elapsed = 0;
    ui->label_time->setText(timeText());
    ui->progress_time->setRange(0, m_limit);
    ui->progress_time->setValue(0);
    if (!m_timer) {
        m_timer = new QTimer;
        connect(m_timer, &QTimer::timeout, this, &ComputerExamForm::receiveTimeOut);
    }
    updateQuestionCount();

    QStringList titles;
    QStringList descriptions;
    QList<QStringList> numbers;
    // The numbers the card shows are read back from its labels and handed to the rules, so moves
    // and the card agree on numbering.
    for (int i = 0; i < m_sections.size(); ++i) {
        m_cells.at(i)->setSectionIndex(i);
        titles << m_sections.at(i).caption;
        descriptions << m_sections.at(i).description;
        QStringList sectionNumbers;
        for (int j = 0; j < m_cells.at(i)->labelCount(); ++j)
            sectionNumbers << m_cells.at(i)->labelText(j);
        numbers << sectionNumbers;
    }
    m_rules.setPaper(m_sections, numbers);
    // The first number of the card is pressed, as the user would, to show the first question, now
    // that loading has ended.
    if (!m_cells.isEmpty())
        m_cells.first()->clickLabel(0, true);
    // With questions, the paper's sections dialog opens, the clock ticks once a second, and a
    // partial draw is told with its cause where one is given.
    if (m_total > 0) {
        m_paperDialog = new QuestionTypeTipDialog(nullptr);
        m_paperDialog->setPaperSections(titles);
        m_paperDialog->setTypeDescriptions(descriptions);
        m_timer->start(1000);
        m_paperDialog->show();
        if (failure) {
            const QString words = paperReadInPartText(this, *failure);
            if (!words.isEmpty())
                UserNotice::show({words, nullptr, m_colour});
        }
        return;
    }
    // A damaged bank is offered the repair as well (once); the window says why it is empty.
    if (failure)
        FailureWords::meet(this, FailureWords::Step::ReadPaper, *failure);
    // The empty message names the cause. A failure gives its own words; a simulated room with no
    // kept types asks to choose again; any other kind says no questions were found.
    const QString empty = failure                              ? paperNotReadText(*failure)
                          : m_kind == ExamKind::SimulatedRoom ? QStringLiteral("没有您想要的题，请到模拟考场重新勾选。")
                                                              : QStringLiteral("没有在数据库中获取到题目。");
    // The box is kept in m_emptyBox, so emptyPaperBox() returns it.
    m_emptyBox = UserNotice::show({empty, nullptr, m_colour});
    // The window closes once the message is acknowledged.
    connect(m_emptyBox.data(), &QDialog::finished, this, &QWidget::close);
}
