#include "exam/ComputerExamForm.h"
#include "ui_ComputerExamForm.h"

#include <QCloseEvent>
#include <QDebug>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>

#include "cells/LetterKeyRouter.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "core/QuestionTypes.h"
#include "exam/ExamReport.h"
#include "exam/HelpDialog.h"
#include "exam/Logging.h"
#include "exam/ComputerExamCell.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "platform/DesktopCalculator.h"
#include "platform/FocusFrame.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessDialog.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/WaitingForm.h"
#include "exam/ExamWindowFlag.h"
#include "widgets/Theme.h"

namespace {
// The exam window that is open (one at a time).
QPointer<ComputerExamForm> s_open;

// Config.ini: the calculators tried, ";"-separated entries of a program and its arguments.
const QString kCalculatorsKey = QStringLiteral("Exam/Calculators");

const QString kCountText = QStringLiteral("试题总数：%1题      已答：%2题");

// The answer card's legend: its picture (ic_card_status before hand-in, ic_card_status2 after).
const QString kLegendStyle = QStringLiteral("border-image: url(:/machine/images/machine/%1.png);");

const QString kMaxStyle = QStringLiteral(
    "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_normal.png);}"
    "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_hover.png);}");
const QString kRestoreStyle = QStringLiteral(
    "QPushButton{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_normal.png);}"
    "QPushButton:hover{border-image: url(:/MenuIcon/images/MenuIcon/zuidahua_max_hover.png);}");
} // namespace

ComputerExamForm::ComputerExamForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ComputerExamForm)
{
    // A frameless window with its own window buttons in the candidate band, which moves it:
    // with or without a window manager it can be closed (Esc too, as the close button asks).
    FramelessDialog::setUp(this, FramelessDialog::Kind::Window,
                           FramelessDialog::Option::DeleteOnClose | FramelessDialog::Option::MinMaxButtons, [this] {
                               ui->setupUi(this);
                               // The card's legend takes its picture once the form has put it in the
                               // card's scroll area: a sheet of its own while the form moves it there
                               // would have it polished a second time before its first polish.
                               ui->label->setStyleSheet(kLegendStyle.arg(QStringLiteral("ic_card_status")));
                           });
    WindowMove::attach(this, [this](const QPoint &at) { return ui->widget_titleBar->geometry().contains(at); });
    // Opens centred in the screen's room, at most that size: its question and card scroll.
    ScreenRoom::keepInside(this, ScreenRoom::Centre);

    connect(ui->widget_cellform, &ScrollAreaCellForm::sendScrollState, this, &ComputerExamForm::receiveState);

    m_calculator = new DesktopCalculator(this);
    m_calculator->setPrograms(
        DesktopCalculator::programsFromSetting(PublicData::getPublicData()->getConfigValue(kCalculatorsKey)));

    // The arrow keys belong to the previous and next buttons: the card and the question's
    // scroll areas take no keyboard focus (they scroll with the wheel and their bars).
    ui->scrollArea->setFocusPolicy(Qt::NoFocus);
    for (QScrollArea *area : ui->widget_cellform->findChildren<QScrollArea *>())
        area->setFocusPolicy(Qt::NoFocus);

    // Letter keys answer the question shown, unless the viewer brings its own router.
    // ← and → move at once: a letter typed right after answers the question the move shows.
    LetterKeyRouter *letters = findChild<LetterKeyRouter *>();
    if (!letters)
        letters = new LetterKeyRouter(this);
    letters->addMoveButton(ui->btn_last);
    letters->addMoveButton(ui->btn_next);
    // Every button takes Tab: the bar's buttons (their keys in their tool tips), then the window
    // buttons of the band. The window opens with the focus on 下一题, so Return moves on and no
    // key of a window button acts by chance.
    QWidget::setTabOrder(ui->btn_submit, ui->btn_min);
    QWidget::setTabOrder(ui->btn_min, ui->btn_max);
    QWidget::setTabOrder(ui->btn_max, ui->btn_close);
    ui->btn_next->setFocus(Qt::OtherFocusReason);

    ui->label_question_count->setText(kCountText);
    ExamWindowFlag::setOpen(true);
    s_open = this;
    Theme::follow(this, [this] { applySkin(); });
}

ComputerExamForm::~ComputerExamForm()
{
    // A window that goes without being closed (its owner deletes it) is not open either.
    if (s_open == this)
        ExamWindowFlag::setOpen(false);
    // A paper still being drawn stops at its next row on its own thread; nothing of it arrives.
    m_types.drop();
    m_present.drop();
    m_fixedSections.drop();
    m_paper.drop();
    delete m_emptyBox;
    delete m_submittedBox;
    for (QDialog *dialog : std::initializer_list<QDialog *>{m_paperDialog, m_nextDialog, m_submitDialog,
                                                             m_scoreDialog, m_ruleDialog, m_quitDialog}) {
        if (dialog)
            dialog->close();
    }
    delete m_help;
    delete m_timer;
    delete m_report; // waits for a report being saved
    delete ui;
}

QString ComputerExamForm::refusalText()
{
    return QStringLiteral("不能同时打开两个考试窗口。");
}

ComputerExamForm *ComputerExamForm::openWindow(QPointer<MyMessageBox> &refusalBox)
{
    if (ExamWindowFlag::isOpen()) {
        refuseSecond(refusalBox, Theme::current().color());
        return nullptr;
    }
    auto *window = new ComputerExamForm(nullptr);
    window->show();
    return window;
}

void ComputerExamForm::refuseSecond(QPointer<MyMessageBox> &refusalBox, const QString &colour)
{
    // The exam window open already may lie behind another: it comes to the front, and the
    // message over it says why no second one opens.
    FocusFrame::bringForward(s_open);
    UserNotice::showIn(refusalBox, {refusalText(), nullptr, colour});
}

void ComputerExamForm::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    ui->widget_cellform->setConfigStyle(CellMode::Exam);
    ui->widget_cellform->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
}

ScrollAreaCellForm *ComputerExamForm::viewer() const
{
    return ui->widget_cellform;
}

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
    return QStringLiteral("人机对话");
}

QString ComputerExamForm::clockText(int seconds)
{
    seconds = qMax(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QVector<ExamSectionData> ComputerExamForm::computerExamSections(int level, const QVector<ExamTypeRow> &types)
{
    QVector<ExamSectionData> sections;
    for (const ComputerExamRow &row : computerExamRows(level)) {
        ExamSectionData section;
        section.count = row.count;
        section.queTypeId = row.type;
        ExamTypeRow info;
        for (const ExamTypeRow &type : types) {
            if (type.queTypeId == row.type)
                info = type;
        }
        section.caption = QString::fromUtf8(row.format).arg(info.name);
        section.description = info.memo;
        sections.append(std::move(section));
    }
    return sections;
}

QList<ComputerExamForm::ComputerExamRow> ComputerExamForm::computerExamRows(int level)
{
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
    if (kind != ExamKind::ComputerExam && kind != ExamKind::VideoComputerExam)
        setWindowTitle(windowTitleOf(kind));
    m_numbering.reset();
    m_answered = 0;
    if (kind == ExamKind::PredictedPaper || kind == ExamKind::SecretPaper || kind == ExamKind::TestSite
        || kind == ExamKind::CircledPaper)
        ui->widget_cellform->setExamKind(kind);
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
    m_limit = level == 2 ? 5400 : 7200;
    m_loading = true;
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
    m_loading = true;
    m_level = level;
    m_limit = level == 2 ? 5400 : 7200;
    QList<int> types;
    for (const ComputerExamRow &row : computerExamRows(level))
        types << row.type;
    m_types = BankReader::instance().questionTypes(types);
    m_types.then(this, [this, level, kind](const QVector<ExamTypeRow> &rows) {
        openSections(kind, level, computerExamSections(level, rows));
        const auto tables =
            kind == ExamKind::VideoComputerExam ? QuestionTables::Video : QuestionTables::Main;
        loadPaper(BankReader::instance().randomPaper(tables, paperSections()));
    })
        .orElse(this, [this, kind, level](const BankError &error) {
            // Without the type table there are no sections to draw: the window says so.
            qCWarning(lcExam) << error.text;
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
    for (int i = 0; i < m_sections.size(); ++i) {
        if (m_sections.at(i).queTypeId == type) {
            index = i;
            break;
        }
    }
    if (!m_loading || index < 0)
        return;
    ComputerExamCell *cell = m_allCells.value(index);
    const QStringList numbers = m_numbering.number(type, list);
    QuestionRecords &questions = m_sections[index].questions;
    questions.reserve(questions.size() + list.size());
    for (int j = 0; j < list.size(); ++j) {
        const int id = questions.size();
        questions.append(std::move(list[j]));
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
    if (!m_loading)
        return;
    m_loading = false;
    if (m_waiting)
        m_waiting->close();

    // Sections without questions leave the paper, and their cells the card.
    QVector<ExamSectionData> kept;
    m_total = 0;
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
    if (!m_cells.isEmpty())
        m_cells.first()->clickLabel(0, true);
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
    const QString empty = failure                              ? paperNotReadText(*failure)
                          : m_kind == ExamKind::SimulatedRoom ? QStringLiteral("没有您想要的题，请到模拟考场重新勾选。")
                                                              : QStringLiteral("没有在数据库中获取到题目。");
    m_emptyBox = UserNotice::show({empty, nullptr, m_colour});
    // The window closes once the message is acknowledged.
    connect(m_emptyBox.data(), &QDialog::finished, this, &QWidget::close);
}

// --- answering and moving --------------------------------------------------------------------

const QuestionData *ComputerExamForm::recordAt(int section, int id) const
{
    if (section < 0 || section >= m_sections.size())
        return nullptr;
    const QuestionRecords &entries = m_sections.at(section).questions;
    if (id < 0 || id >= entries.size() || entries.at(id).questions.isEmpty())
        return nullptr;
    return &entries.at(id).questions.at(0);
}

void ComputerExamForm::writeAnswer(int section, int id, const QString &answer, AnswerState state)
{
    if (!recordAt(section, id))
        return;
    QuestionData &record = m_sections[section].questions[id].questions[0];
    record.userAnswer = answer;
    record.userStatus = state;
}

void ComputerExamForm::updateQuestionCount()
{
    ui->label_question_count->setText(questionCountText());
    ui->progress_question_count->setRange(0, m_total);
    ui->progress_question_count->setValue(m_answered);
}

QString ComputerExamForm::questionCountText() const
{
    return kCountText.arg(m_total).arg(m_answered);
}

void ComputerExamForm::receiveState(int id, AnswerState state, QString answer)
{
    Q_UNUSED(id)
    Q_UNUSED(state)
    if (m_loading || m_rules.isSubmitted())
        return;
    if (!recordAt(m_rules.section(), m_rules.question()))
        return;
    writeAnswer(m_rules.section(), m_rules.question(), answer, ui->widget_cellform->getState());
    m_answered = m_rules.answeredCount();
    updateQuestionCount();
}

void ComputerExamForm::showRuleMessage(const QString &text)
{
    m_ruleDialog = new ExamTipDialog(ExamTipDialog::Kind::RefusedMove, nullptr);
    m_ruleDialog->setContent(text);
    m_ruleDialog->show();
}

void ComputerExamForm::apply(const ExamRules::Move &move)
{
    switch (move.action) {
    case ExamRules::Move::None:
        break;
    case ExamRules::Move::Refuse:
        showRuleMessage(move.message);
        break;
    case ExamRules::Move::Show:
        showQuestion(move.section, move.question, m_rules.number(move.section, move.question));
        break;
    case ExamRules::Move::AskNextSection:
        askNextSection(move.section);
        break;
    case ExamRules::Move::AskSubmit:
        on_btn_submit_clicked();
        break;
    }
}

void ComputerExamForm::receiveComputerExam(int type, int id, QString number)
{
    Q_UNUSED(number) // the rules know the numbers of the card
    if (m_loading)
        return;
    apply(m_rules.jump(type, id));
}

void ComputerExamForm::showQuestion(int section, int id, const QString &number)
{
    const bool submitted = m_rules.isSubmitted();
    // The button left turns blue when its question is answered, grey when not.
    if (!submitted && m_rules.hasShown()) {
        if (ComputerExamCell *left = m_cells.value(m_rules.section()))
            left->setLabelState(m_rules.question(), ExamRules::isAnswered(recordAt(m_rules.section(), m_rules.question()))
                                                        ? CardColour::Blue
                                                        : CardColour::Grey);
    }
    m_rules.shown(section, id);
    m_numberText = number;
    ExamSectionData &shown = m_sections[section];
    shown.questions[id].queTypeId = shown.queTypeId;
    // The viewer keeps its own copy; the answers given in it come back through receiveState.
    const MainQuestion entry = shown.questions.at(id);
    // The cell shown goes with the move. Where it had the keys (letters of a multiple choice give
    // them to it), they go to 下一题 first, as when the window opens, rather than being passed on
    // by the key rule once the old cell goes.
    const QWidget *keys = focusWidget();
    if (keys && ui->widget_cellform->isAncestorOf(keys))
        ui->btn_next->setFocus(Qt::OtherFocusReason);
    ui->widget_cellform->setExamQuestion(entry, id, number, submitted);
    keepBarAfterQuestion();
    if (!submitted)
        m_cells.at(section)->setLabelState(id, CardColour::Orange);
}

// The question's controls come in the Tab chain between 上一题 and 下一题 (the question before,
// this one, the next): the way out of an answer box (Tab, or Ctrl+Tab out of a written answer)
// goes on to 下一题, where the user moves on, not round the chain's end to the band's window
// buttons; Shift+Tab goes back to 上一题.
void ComputerExamForm::keepBarAfterQuestion()
{
    QWidget *cell = ui->widget_cellform->cell();
    if (!cell)
        return;
    QList<QWidget *> order{ui->btn_last};
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (cell->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus && !w->focusProxy())
            order << w;
    }
    order << ui->btn_next << ui->pushButton_calculator << ui->pushButton_help << ui->btn_submit << ui->btn_min
          << ui->btn_max << ui->btn_close;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void ComputerExamForm::askNextSection(int index)
{
    if (m_nextDialog)
        m_nextDialog->close();
    m_nextDialog = new ExamTipDialog(ExamTipDialog::Kind::NextSection, nullptr);
    m_nextDialog->setIndex(index);
    m_nextDialog->setNextSection(m_sections.at(index).description, m_sections.at(index - 1).caption,
                                 m_sections.at(index).caption);
    connect(m_nextDialog.data(), &ExamTipDialog::confirmed, this, &ComputerExamForm::receiveNextSignal);
    m_nextDialog->show();
}

void ComputerExamForm::receiveNextSignal(int index)
{
    if (m_loading || index >= m_cells.size())
        return;
    apply(m_rules.confirmSection(index));
}

void ComputerExamForm::on_btn_next_clicked()
{
    if (m_loading || m_sections.isEmpty())
        return;
    apply(m_rules.next());
}

void ComputerExamForm::on_btn_last_clicked()
{
    if (m_loading || m_sections.isEmpty())
        return;
    apply(m_rules.previous());
}

// --- clock, submit and score -----------------------------------------------------------------

bool ComputerExamForm::isClockRunning() const
{
    return m_timer && m_timer->isActive();
}

QString ComputerExamForm::timeText() const
{
    return QStringLiteral("考试时间：%1      已用时间：%2").arg(clockText(m_limit), clockText(m_elapsed));
}

void ComputerExamForm::receiveTimeOut()
{
    if (m_rules.isSubmitted() || m_remaining <= 0) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    --m_remaining;
    ++m_elapsed;
    ui->label_time->setText(timeText());
    ui->progress_time->setValue(m_elapsed);
    if (m_remaining == 0) {
        // Time is up: the paper is handed in as it stands.
        m_timer->stop();
        score();
    }
}

void ComputerExamForm::on_btn_submit_clicked()
{
    if (m_loading || m_sections.isEmpty())
        return;
    if (m_rules.isSubmitted()) {
        UserNotice::showIn(m_submittedBox, {QStringLiteral("您已经提交过了。"), nullptr, m_colour});
        return;
    }
    const QString text = m_rules.submitQuestion();
    // One question at a time; a closed one is on its way out and is not shown again.
    if (!m_submitDialog || !m_submitDialog->isVisible()) {
        m_submitDialog = new ExamTipDialog(ExamTipDialog::Kind::Submit, nullptr);
        connect(m_submitDialog.data(), &ExamTipDialog::confirmed, this, &ComputerExamForm::receiveDialog3);
    }
    m_submitDialog->setContent(text);
    m_submitDialog->show();
    m_submitDialog->raise();
}

void ComputerExamForm::receiveDialog3(int index)
{
    Q_UNUSED(index)
    score();
}

void ComputerExamForm::score()
{
    if (m_rules.isSubmitted() || m_loading)
        return;
    const ExamRules::Score result = m_rules.submit();
    ++m_scoreCount;
    if (m_timer)
        m_timer->stop();
    // Questions that can no longer be answered need no confirmation, nor does leaving a
    // paper that is handed in.
    for (QDialog *dialog : std::initializer_list<QDialog *>{m_nextDialog, m_submitDialog, m_quitDialog}) {
        if (dialog)
            dialog->close();
    }
    ui->widget_cellform->showAnswer();

    for (int i = 0; i < m_sections.size() && i < m_cells.size(); ++i) {
        // The card shows what the score counts: right blue, wrong orange, not answered grey, and
        // a typed answer, which the score does not judge (主观题), green: never as wrong, also
        // where it reads as the answer (the candidate compares it with the answer shown).
        const QList<AnswerState> states = result.states.value(i);
        for (int j = 0; j < states.size(); ++j)
            m_cells.at(i)->setLabelState(j, handedInColour(states.at(j)));
    }
    // The legend after hand-in names the four.
    const QPixmap legend(QStringLiteral(":/machine/images/machine/ic_card_status2.png"));
    ui->label->setFixedSize(legend.size());
    ui->label->setStyleSheet(kLegendStyle.arg(QStringLiteral("ic_card_status2")));

    m_scoreDialog = new ExamTipDialog(ExamTipDialog::Kind::Score, nullptr);
    m_scoreDialog->setContent(result.text());
    m_scoreDialog->show();

    // The report is saved as a learning record on a thread of its own; a failure is told.
    if (!m_report)
        m_report = new ExamReport;
    m_report->save(m_sections, result, m_kind);
}

// --- calculator and help ---------------------------------------------------------------------

void ComputerExamForm::on_pushButton_calculator_clicked()
{
    m_calculator->open();
}

void ComputerExamForm::on_pushButton_help_clicked()
{
    delete m_help;
    m_help = new HelpDialog(nullptr);
    m_help->setTypeDescription(m_sections.value(m_rules.section()).description);
    m_help->show();
}

// --- window ----------------------------------------------------------------------------------

QString ComputerExamForm::quitQuestionText()
{
    // The answers live in the window only: nothing of them is in the bank or in a learning
    // record until the paper is handed in.
    return QStringLiteral("考试尚未交卷，退出后本次考试的答案将全部丢失，也不会记入学习报告。确定要退出吗？");
}

void ComputerExamForm::closeEvent(QCloseEvent *event)
{
    // Answers of a paper not handed in would be gone: the candidate confirms first.
    if (!m_quitConfirmed && !m_rules.isSubmitted() && !m_loading && m_rules.hasAnswers()) {
        event->ignore();
        if (!m_quitDialog || !m_quitDialog->isVisible()) {
            m_quitDialog = new ExamTipDialog(ExamTipDialog::Kind::Submit, nullptr);
            m_quitDialog->setContent(quitQuestionText());
            connect(m_quitDialog.data(), &ExamTipDialog::confirmed, this, [this] {
                m_quitConfirmed = true;
                close(); // the window is deleted later, the question closes itself
            });
        }
        m_quitDialog->show();
        m_quitDialog->raise();
        return;
    }
    ExamWindowFlag::setOpen(false);
    m_types.drop();
    m_present.drop();
    m_fixedSections.drop();
    m_paper.drop();
    event->accept();
}

void ComputerExamForm::on_btn_min_clicked()
{
    showMinimized();
}

void ComputerExamForm::on_btn_max_clicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void ComputerExamForm::on_btn_close_clicked()
{
    close();
}

void ComputerExamForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        ui->btn_max->setStyleSheet(isMaximized() ? kRestoreStyle : kMaxStyle);
        ui->btn_max->setToolTip(isMaximized() ? QStringLiteral("还原") : QStringLiteral("最大化"));
    }
    QWidget::changeEvent(event);
}

void ComputerExamForm::resizeEvent(QResizeEvent *event)
{
    // The window buttons keep to the band's right end.
    const int right = width() - 10;
    ui->btn_close->move(right - ui->btn_close->width(), ui->btn_close->y());
    ui->btn_max->move(ui->btn_close->x() - ui->btn_max->width(), ui->btn_max->y());
    ui->btn_min->move(ui->btn_max->x() - ui->btn_min->width(), ui->btn_min->y());
    if (m_waiting)
        m_waiting->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}
