#include "practice/ChapterPracticePage.h"
#include "platform/FocusFrame.h"
#include "ui_ChapterPracticePage.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include "cells/B1CellForm.h"
#include "cells/ErrorReports.h"
#include "cells/BLANKCellForm.h"
#include "cells/TextAnswerCell.h"
#include "core/Kinds.h"
#include "core/QuestionTypes.h"
#include "practice/InterpretationForm.h"
#include "practice/Logging.h"
#include "widgets/PracticeColors.h"
#include "cells/LetterKeyRouter.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "core/PublicIniData.h"
#include "cells/QuestionCellForm.h"
#include "practice/QuestionConfig.h"
#include "core/Records.h"
#include "practice/ReturnQuestionsDialog.h"
#include "cells/WrittenAnswerCellForm.h"
#include "cells/YNCellForm.h"
#include "widgets/Theme.h"

namespace {
// One slice of a page build: the window gets a turn of its event loop after this much work,
// or after this many cells (building and showing one cell takes a few milliseconds).
const int kSliceMs = 12;
const int kSliceCells = 5;
} // namespace

ChapterPracticePage::ChapterPracticePage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ChapterPracticePage)
{
    ui->setupUi(this);
    ui->label_typetext->installEventFilter(this);
    ui->label_tatol->setTextFormat(Qt::RichText);
    m_buildTimer = new QTimer(this);
    m_buildTimer->setSingleShot(true);
    m_buildTimer->setInterval(0);
    connect(m_buildTimer, &QTimer::timeout, this, &ChapterPracticePage::buildSlice);
    // Scrolling during a build shows the cells as they are built.
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &ChapterPracticePage::endQuietBuild);
    // Letter keys answer the choice cells of the page; ← and → page at once, and keys typed
    // while the next page comes wait for it.
    m_letters = new LetterKeyRouter(this);
    m_letters->addMoveButton(ui->pushButton_up);
    m_letters->addMoveButton(ui->pushButton_down);

    // The practice settings as Config.ini holds them.
    ConfigIni ini;
    const PublicIniData *keys = PublicIniData::getPublicIniData();
    QString colour = ini.value(keys->questionColorKey).toString();
    if (colour.isEmpty())
        colour = ConfigDefaults::QuestionColor;
    QString font = ini.value(keys->questionFontKey).toString();
    if (font.isEmpty())
        font = ConfigDefaults::QuestionFont;
    QString picture = ini.value(keys->questionButtonKey).toString();
    if (picture.isEmpty())
        picture = ConfigDefaults::QuestionButton;
    const int count = QuestionConfig::sanePageSize(ini.value(keys->questionCellCountKey).toString().toInt());
    const bool showAnswer = ini.value(keys->isCheckedKey).toString() != QLatin1String("1");

    m_pageSize = count;
    setCaptions();
    receiveQuestionConfigSlot(picture, colour, font, count, showAnswer);
    Theme::follow(this, [this] { applySkin(); });
}

ChapterPracticePage::~ChapterPracticePage()
{
    delete m_leaveQuestion;
    delete m_timer;
    delete m_messageBox;
    m_pageLoad.drop(); // its work ends on its own thread; nothing of it arrives
    delete m_config;
    delete m_interpretation;
    clearCells();
    delete ui;
}

bool ChapterPracticePage::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete && !m_dismantling
        && ui->verticalLayout_add->count() + m_retiredCells.size() > kSliceCells) {
        // Destroying 50 cells in one piece holds the window for tens of milliseconds.
        m_dismantling = true;
        if (m_timer)
            m_timer->stop();
        m_pageLoad.drop(); // nothing more reaches this page
        m_lastSibling.drop();
        m_scoreRead.drop();
        m_doneRead.drop();
        m_pendingCells.clear();
        m_building = false;
        endQuietBuild();
        retireCells();
        m_loading = true;
        m_buildTimer->start();
        return true;
    }
    return QWidget::event(event);
}

void ChapterPracticePage::setCaptions()
{
    if (m_pageSize < 2) {
        ui->pushButton_down->setText(QStringLiteral("下一题"));
        ui->pushButton_up->setText(QStringLiteral("上一题"));
    } else {
        ui->pushButton_down->setText(QStringLiteral("下一页"));
        ui->pushButton_up->setText(QStringLiteral("上一页"));
    }
}

ReturnQuestionsDialog *ChapterPracticePage::summary() const
{
    return m_summary;
}

QList<QWidget *> ChapterPracticePage::cells() const
{
    QList<QWidget *> list;
    for (int i = 0; i < ui->verticalLayout_add->count(); ++i) {
        if (QWidget *w = ui->verticalLayout_add->itemAt(i)->widget())
            list << w;
    }
    return list;
}

void ChapterPracticePage::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColour = colour;
    const QString style = buttonStyle(colour);
    ui->pushButton_return->setStyleSheet(style);
    ui->pushButton_up->setStyleSheet(style);
    ui->pushButton_down->setStyleSheet(style);
    ui->label_typetext->setStyleSheet(QStringLiteral("border-radius:5px;font: 75 12pt \"微软雅黑\";background-color: "
                                                     "rgba(%1);max-height:22px;color:rgba(255,255,255,255)")
                                          .arg(colour));
}

QString ChapterPracticePage::buttonStyle(const QString &colour) const
{
    return QStringLiteral("QPushButton{border-radius:3px;border:1px solid rgb(120,120,120);color:rgb(120,120,120);"
                          "font: 75 11pt \"微软雅黑\";}QPushButton:hover{ color:rgb(255,255,255);background-color: "
                          "rgba(%1);border:1px solid rgba(%1);}")
        .arg(colour);
}

void ChapterPracticePage::start(const ChapterRow &section, SectionEntry entry, QString categoryName)
{
    m_sectionId = section.id;
    m_entry = entry == SectionEntry::ContinueLearning ? SectionEntry::ContinueLearning : SectionEntry::ChapterList;
    // Whether this is the last section of its chapter is read in the background (the summary
    // says so); until then the page counts as loading.
    m_lastSibling = BankReader::instance().lastSiblingSection(m_sectionId);
    m_lastSibling
        .then(this,
              [this](int lastId) {
                  if (lastId == m_sectionId)
                      m_entry = SectionEntry::LastSection;
                  qCDebug(lcPractice) << "pType:" << int(m_entry) << "pCateId:" << m_sectionId << "lastcateId:" << lastId;
              })
        .orElse(this, [](const BankError &error) { qCWarning(lcPractice) << error.text; });
    m_categoryName = categoryName;

    m_total = section.questions;
    ui->label_title->setText(section.name);
    ui->label_tatol->setText(QStringLiteral("总题数：<font color=\"#00aaff\">%1</font>").arg(section.questions));
    m_answered = section.answered;
    ui->progressBar_count->setMaximumValue(section.questions);
    ui->progressBar_count->setValueText(QString::number(section.answered));
    const int first = m_keptFirstRow >= 0 ? m_keptFirstRow : qMax(0, m_answered - 1);
    m_keptFirstRow = -1;

    if (!m_timer) {
        m_timer = new QTimer;
        connect(m_timer, &QTimer::timeout, this, &ChapterPracticePage::receiveTimeOut);
    }
    m_timer->start(1000);
    loadPage(m_sectionId, first, m_pageSize);
}

void ChapterPracticePage::loadPage(int sectionId, int first, int count)
{
    if (!m_timer || m_dismantling) // not started, or going
        return;
    // One load at a time: a request while one is under way (read or being built) is dropped.
    if (m_loading || m_pageLoad.isPending())
        return;
    m_pageLoad = BankReader::instance().chapterPage(sectionId, first, count);
    m_pageLoad
        .then(this,
              [this](QuestionPage page) { receiveQuestionsByCategory(std::move(page.questions), page.first, page.count); })
        .orElse(this, [this](const BankError &error) { receiveLoadFailure(error); });
    m_loading = true;
    m_letters->setHeld(true);
}

void ChapterPracticePage::receiveLoadFailure(const BankError &error)
{
    // A page that failed in the data layer: the previous cells stay, the user can page again.
    m_loading = false;
    m_letters->setHeld(false);
    qCWarning(lcPractice) << error.text;
}

void ChapterPracticePage::clearCells()
{
    m_pendingCells.clear();
    qDeleteAll(m_retiredCells);
    m_retiredCells.clear();
    while (QLayoutItem *item = ui->verticalLayout_add->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void ChapterPracticePage::keepTypedAnswers()
{
    for (QWidget *w : cells()) {
        auto *cell = qobject_cast<TextAnswerCell *>(w);
        if (!cell)
            continue;
        if (cell->hasUnrecordedAnswer())
            m_typedAnswers.insert(cell->questionId(), cell->typedAnswer());
        else
            m_typedAnswers.remove(cell->questionId());
    }
}

ChapterPracticePage::KeptState ChapterPracticePage::keptState()
{
    keepTypedAnswers();
    return {m_typedAnswers, m_first > 0 ? m_first - 1 : 0};
}

void ChapterPracticePage::keepState(const KeptState &state)
{
    for (auto it = state.typedAnswers.cbegin(); it != state.typedAnswers.cend(); ++it)
        m_typedAnswers.insert(it.key(), it.value());
    m_keptFirstRow = state.firstRow;
}

bool ChapterPracticePage::hasUnrecordedAnswers() const
{
    if (!m_typedAnswers.isEmpty())
        return true;
    for (QWidget *w : cells()) {
        auto *cell = qobject_cast<TextAnswerCell *>(w);
        if (cell && cell->hasUnrecordedAnswer())
            return true;
    }
    return false;
}

void ChapterPracticePage::retireCells()
{
    // What was typed and not recorded stays with the page.
    keepTypedAnswers();
    // Keys that worked a cell stay in the page: the question area holds the focus while the cell
    // goes (hidden with the focus, it would pass it on outside the page, to the title bar), and
    // the first new cell takes it.
    QWidget *focus = window()->focusWidget();
    if (focus && ui->scrollAreaWidgetContents->isAncestorOf(focus)) {
        ui->scrollArea->setFocus(Qt::OtherFocusReason);
        m_focusNewCell = true;
    }
    // The previous page's cells leave the layout at once; they are destroyed in the slices
    // after the new page's cells.
    while (QLayoutItem *item = ui->verticalLayout_add->takeAt(0)) {
        if (QWidget *cell = item->widget()) {
            cell->hide();
            m_retiredCells.append(cell);
        }
        delete item;
    }
}

void ChapterPracticePage::receiveQuestionsByCategory(QuestionRecords quelist, int index, int)
{
    m_pendingCells.clear();
    retireCells();
    m_first = index + 1;
    for (int i = 0; i < quelist.size(); ++i)
        m_pendingCells.append({std::move(quelist[i]), index + 1 + i});
    m_countAfterBuild = false;
    m_builtHeight = 0;
    m_building = true;
    m_loading = true;
    ui->scrollArea->verticalScrollBar()->setValue(0);
    buildSlice(); // the first cells in this turn already
}

void ChapterPracticePage::endQuietBuild()
{
    if (!m_quietBuild)
        return;
    m_quietBuild = false;
    ui->scrollAreaWidgetContents->setUpdatesEnabled(true);
}

void ChapterPracticePage::buildSlice()
{
    // Each cell is shown as soon as it is built, so its style polish and first layout fall in
    // the same slice and the cells appear slice by slice. The page counts as loading until
    // its last cell is built and the previous page is gone.
    QElapsedTimer slice;
    slice.start();
    // Once the first screen is full, the cells that follow go below it; repainting the list at
    // every slice (its layout changes) would cost about as much as a slice. The screen is
    // brought up to date now and repainted once at the end of the build, or as soon as the
    // user scrolls.
    if (m_building && !m_quietBuild && m_builtHeight > ui->scrollArea->viewport()->height()) {
        if (QLayout *layout = ui->scrollAreaWidgetContents->layout())
            layout->activate();
        ui->scrollArea->viewport()->repaint();
        ui->scrollAreaWidgetContents->setUpdatesEnabled(false);
        m_quietBuild = true;
        // Painting the first screen is a slice of its own: the cells below it come in the next.
        m_buildTimer->start();
        return;
    }
    int cells = 0;
    // Showing a cell would lay the whole list out at once; the list is laid out once per slice.
    QLayout *top = ui->scrollAreaWidgetContents->layout();
    if (top)
        top->setEnabled(false);
    while (!m_pendingCells.isEmpty() && cells < kSliceCells && (cells == 0 || slice.elapsed() < kSliceMs)) {
        const PendingCell pending = m_pendingCells.takeFirst();
        m_last = pending.number;
        if (QWidget *cell = buildCell(pending.record, pending.number, QString::number(pending.number),
                                      pending.record.queTypeId)) {
            // Shown at the width the list gives it, so that showing lays it out only once.
            const QMargins margins = ui->verticalLayout_add->contentsMargins();
            const int width = ui->scrollAreaWidgetContents->width() - margins.left() - margins.right();
            cell->ensurePolished();
            const int height = cell->hasHeightForWidth() ? cell->heightForWidth(width) : cell->sizeHint().height();
            cell->resize(width, qMax(height, cell->minimumSizeHint().height()));
            cell->show();
            m_builtHeight += cell->height();
            if (m_focusNewCell) {
                m_focusNewCell = false;
                if (ui->scrollArea->hasFocus() || window()->focusWidget() == ui->scrollArea)
                    FocusFrame::focusFirstIn(cell);
            }
        }
        ++cells;
    }
    if (top) {
        top->setEnabled(true);
        // The list grows to hold the new cells before it is laid out; left to the scroll area,
        // it would grow only after every cell had been squeezed into the old height.
        QWidget *contents = ui->scrollAreaWidgetContents;
        const int height = top->hasHeightForWidth() ? top->totalHeightForWidth(contents->width())
                                                    : top->totalSizeHint().height();
        if (height > contents->height())
            contents->resize(contents->width(), height);
        top->activate();
    }
    if (m_building && m_pendingCells.isEmpty()) {
        m_building = false;
        endQuietBuild();
        // Cells report the recorded answers they show while they are built: counted once.
        if (m_countAfterBuild) {
            m_countAfterBuild = false;
            countAnswered();
        }
    }
    while (m_pendingCells.isEmpty() && !m_retiredCells.isEmpty() && (cells == 0 || slice.elapsed() < kSliceMs)) {
        delete m_retiredCells.takeFirst();
        ++cells;
    }
    m_loading = !m_pendingCells.isEmpty() || !m_retiredCells.isEmpty();
    if (m_loading)
        m_buildTimer->start();
    else if (m_dismantling)
        deleteLater(); // its cells are gone: the page itself now
    else
        m_letters->setHeld(false);
}

QWidget *ChapterPracticePage::buildCell(const MainQuestion &question, int number, QString numberText, int type)
{
    QVBoxLayout *list = ui->verticalLayout_add;
    switch (QuestionTypes::cellOf(type)) {
    case QuestionTypes::Cell::Choice: {
        auto *cell = new QuestionCellForm(ui->scrollAreaWidgetContents);
        connect(cell, &QuestionCellForm::sendState, this, &ChapterPracticePage::receiveState);
        connect(cell, &QuestionCellForm::sendChangeError, this, &ChapterPracticePage::receiveChangeError);
        list->addWidget(cell);
        cell->setIsChecked(m_showAnswer);
        const QuestionData first = question.questions.value(0);
        cell->setData(number, question, first, first.options, CellMode::Practice);
        return cell;
    }
    case QuestionTypes::Cell::Matching: {
        auto *cell = new B1CellForm(ui->scrollAreaWidgetContents);
        connect(cell, &B1CellForm::sendB1State, this, &ChapterPracticePage::receiveState);
        connect(cell, &B1CellForm::sendChangeError, this, &ChapterPracticePage::receiveChangeError);
        list->addWidget(cell);
        cell->setIsChecked(m_showAnswer);
        cell->setData(std::nullopt, numberText, number, question, CellMode::Practice);
        return cell;
    }
    case QuestionTypes::Cell::Blank: {
        auto *cell = new BLANKCellForm(ui->scrollAreaWidgetContents);
        connect(cell, &BLANKCellForm::sendAnswerState, this, &ChapterPracticePage::receiveState);
        // The blank cell has an error-report button of its own; it reports like the others.
        connect(cell, &BLANKCellForm::sendChangeError, this, &ChapterPracticePage::receiveChangeError);
        list->addWidget(cell);
        cell->setData(number, question, CellMode::Practice);
        if (m_typedAnswers.contains(cell->questionId()))
            cell->restoreTypedAnswer(m_typedAnswers.take(cell->questionId()));
        return cell;
    }
    case QuestionTypes::Cell::YesNo: {
        auto *cell = new YNCellForm(ui->scrollAreaWidgetContents);
        connect(cell, &YNCellForm::sendAnswerState, this, &ChapterPracticePage::receiveState);
        list->addWidget(cell);
        cell->setIsChecked(m_showAnswer);
        cell->setData(number, question, CellMode::Practice);
        return cell;
    }
    case QuestionTypes::Cell::FreeText: {
        auto *cell = new WrittenAnswerCellForm(ui->scrollAreaWidgetContents);
        connect(cell, &WrittenAnswerCellForm::sendAnswerState, this, &ChapterPracticePage::receiveState);
        list->addWidget(cell);
        cell->setData(number, question, CellMode::Practice);
        if (m_typedAnswers.contains(cell->questionId()))
            cell->restoreTypedAnswer(m_typedAnswers.take(cell->questionId()));
        return cell;
    }
    case QuestionTypes::Cell::None:
        break; // no cell for this type; its number stays used
    }
    return nullptr;
}

void ChapterPracticePage::on_pushButton_down_clicked()
{
    if (m_last < m_total) {
        loadPage(m_sectionId, m_last, m_pageSize);
        return;
    }
    showSummary();
}

void ChapterPracticePage::showSummary()
{
    if (m_dismantling || m_scoreRead.isPending())
        return; // on its way out, or the summary is on its way
    // The section's right and wrong answers are counted in the background; the summary opens
    // when they arrive ("错误" counts the answers judged wrong; text answers recorded without a
    // judgement are neither right nor wrong).
    m_scoreRead = BankReader::instance().sectionScore(m_sectionId, true);
    m_scoreRead.then(this, [this](const SectionScore &score) { openSummary(score.right, score.wrong); })
        .orElse(this, [](const BankError &error) { qCWarning(lcPractice) << error.text; });
}

void ChapterPracticePage::openSummary(int right, int wrong)
{
    if (m_dismantling)
        return;
    m_right = right;
    const int unanswered = m_total - m_answered;
    QString text;
    if (m_entry != SectionEntry::LastSection)
        text = QStringLiteral("小节最后一页了，您真棒！\n 总题数：%1 正确：%2 错误：%3 未答：%4")
                   .arg(m_total)
                   .arg(right)
                   .arg(wrong)
                   .arg(unanswered);
    else
        text = QStringLiteral("这是【%1】最后一章了，您真棒！\n 总题数：%2 正确：%3 错误：%4 未答：%5")
                   .arg(m_categoryName)
                   .arg(m_total)
                   .arg(right)
                   .arg(wrong)
                   .arg(unanswered);
    auto *dialog = new ReturnQuestionsDialog;
    m_summary = dialog;
    connect(dialog, &ReturnQuestionsDialog::sendReturnQuestions, this, &ChapterPracticePage::receiveReturnQuestion);
    dialog->setSummary(text, m_entry);
    dialog->show();
}

void ChapterPracticePage::on_pushButton_up_clicked()
{
    const int first = m_first;
    const int size = m_pageSize;
    if (first <= 1) {
        UserNotice::showIn(m_messageBox, {QStringLiteral("已经是第一页了。"), nullptr, m_skinColour});
        return;
    }
    if (first <= size)
        loadPage(m_sectionId, 0, first);
    else
        loadPage(m_sectionId, first - size - 1, size);
}

void ChapterPracticePage::receiveState(int, AnswerState, QString)
{
    if (m_building) {
        m_countAfterBuild = true;
        return;
    }
    countAnswered();
}

void ChapterPracticePage::countAnswered()
{
    // The newest count replaces one still under way.
    m_doneRead = BankReader::instance().sectionScore(m_sectionId, false);
    m_doneRead
        .then(this,
              [this](const SectionScore &score) {
                  m_answered = score.done;
                  ui->progressBar_count->setValueText(QString::number(score.done));
              })
        .orElse(this, [](const BankError &error) { qCWarning(lcPractice) << error.text; });
}

void ChapterPracticePage::receiveTimeOut()
{
    ++m_seconds;
    if (m_seconds == 60) {
        m_seconds = 0;
        ++m_minutes;
    }
    if (m_minutes == 60) {
        m_minutes = 0;
        ++m_hours;
    }
    auto two = [](int value) { return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value); };
    ui->label_time->setText(QStringLiteral("计时：%1:%2:%3").arg(two(m_hours), two(m_minutes), two(m_seconds)));
}

void ChapterPracticePage::on_pushButton_config_clicked()
{
    if (!m_config) {
        m_config = new QuestionConfig;
        connect(m_config, &QuestionConfig::sendQuestionConfig, this, &ChapterPracticePage::receiveQuestionConfigSlot);
    }
    m_config->setConfig(m_picture, m_questionColour, m_fontSize, m_pageSize, m_showAnswer);
    m_config->show();
}

void ChapterPracticePage::receiveQuestionConfigSlot(QString bkname, QString bkcolor, QString fontsize, int count,
                                                        bool ischecked)
{
    m_picture = bkname;
    m_questionColour = bkcolor;
    m_fontSize = fontsize;
    m_pageSize = QuestionConfig::sanePageSize(count);
    m_showAnswer = ischecked;
    ui->scrollArea->setStyleSheet(QStringLiteral("border:0px;background-color: rgba(%1);font: 75 %2pt \"微软雅黑\";%3")
                                      .arg(m_questionColour, m_fontSize, PracticeColors::textOn(m_questionColour)));
    const int startRow = m_first > 0 ? m_first - 1 : 0;
    if (ui->verticalLayout_add->count() == m_pageSize)
        return;
    loadPage(m_sectionId, startRow, m_pageSize);
    setCaptions();
}

void ChapterPracticePage::receiveChangeError(int, int queid, QString queText)
{
    m_feedback = ErrorReports::open({QuestionOrigin::Other, queid, queText, this});
}

void ChapterPracticePage::receiveReturnQuestion(PracticeExit exit)
{
    leave(exit);
}

void ChapterPracticePage::on_pushButton_return_clicked()
{
    leave(PracticeExit::BackToBank);
}

QString ChapterPracticePage::leaveQuestionText()
{
    return QStringLiteral("您输入的答案还没有记录（按“显示答案”才会记录），离开后将不再保留。确定要离开吗？");
}

ChoiceDialog *ChapterPracticePage::leaveQuestion() const
{
    return m_leaveQuestion;
}

void ChapterPracticePage::leave(PracticeExit exit)
{
    askBeforeLeaving([this, exit] { emit sendQuestionsFormCloseEvent(exit); });
}

bool ChapterPracticePage::askBeforeLeaving(std::function<void()> go)
{
    if (!hasUnrecordedAnswers()) {
        go();
        return true;
    }
    // Typed answers would be lost: the user confirms, or stays (取消, close, Esc).
    m_pendingLeave = std::move(go);
    if (!m_leaveQuestion) {
        m_leaveQuestion = new ChoiceDialog(nullptr);
        m_leaveQuestion->setOpensOnCancel(true);
        connect(m_leaveQuestion.data(), &ChoiceDialog::sendOk, this, [this] {
            const std::function<void()> go = std::move(m_pendingLeave);
            m_pendingLeave = nullptr;
            if (go)
                go();
        });
    }
    m_leaveQuestion->setTitle(QStringLiteral("提示"));
    m_leaveQuestion->setMessage(leaveQuestionText());
    m_leaveQuestion->setButtonColor(m_skinColour);
    m_leaveQuestion->show();
    m_leaveQuestion->raise();
    return false;
}

bool ChapterPracticePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->label_typetext) {
        if (event->type() == QEvent::Enter) {
            showInterpretation();
        } else if (event->type() == QEvent::Leave && m_interpretation) {
            delete m_interpretation;
            m_interpretation = nullptr;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChapterPracticePage::showInterpretation()
{
    // One window while the pointer rests on the label. It is placed before it is shown and
    // takes no pointer input, so it never takes the pointer from the label (which would hide
    // it, and the label's next enter would show it again, without end).
    if (m_interpretation)
        return;
    m_interpretation = new InterpretationForm;
    const QLabel *label = ui->label_typetext;
    m_interpretation->move(label->mapToGlobal(QPoint(0, 0)) + QPoint(label->width() - 80, label->height() + 5));
    m_interpretation->show();
}

void ChapterPracticePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
