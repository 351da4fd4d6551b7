#include "bankhome/FindQuestionWidget.h"
#include "ui_FindQuestionWidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <utility>

#include "bankhome/Logging.h"
#include "bankhome/SearchHitModel.h"
#include "widgets/SearchLineEdit.h"
#include "bankhome/TagDelegate.h"
#include "cells/ScrollAreaCellForm.h"
#include "core/BackgroundFree.h"
#include "core/PublicData.h"
#include "core/Records.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

namespace {
const QString kHistoryKey = QStringLiteral("FindTextTagList");
const QString kHistorySeparator = QStringLiteral("@");
const int kHistorySize = 10;
const int kRowHeight = 40;
const int kChapterColumnWidth = 200;
const int kListEveryMs = 80; // hits that arrive while the search runs are listed this often
// The result code of a search refused for a keyword too long to search for (SQLITE_TOOBIG).
const int kTooBig = 18;
} // namespace

FindQuestionWidget::FindQuestionWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FindQuestionWidget)
{
    ui->setupUi(this);

    ui->tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->tableView->setMouseTracking(true);
    ui->tableView->verticalHeader()->hide();
    ui->tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ui->tableView->setWordWrap(false);
    ui->widget_cell->hide();

    m_historyRead = BankReader::instance().settings({kHistoryKey});
    m_historyRead.then(this, [this](const QStringList &values) { takeStoredHistory(values.value(0)); })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcBankHome) << error.text;
            takeStoredHistory(QString());
        });
    ui->lineEdit->setMatchMode(SearchLineEdit::Match::All);
    connect(ui->lineEdit, &SearchLineEdit::sendSearch, this, &FindQuestionWidget::on_btnSearch_clicked);

    m_listTimer.setSingleShot(true);
    m_listTimer.setInterval(kListEveryMs);
    connect(&m_listTimer, &QTimer::timeout, this, &FindQuestionWidget::listUnlisted);

    m_model = new SearchHitModel(this);
    ui->tableView->setModel(m_model);
    m_delegate = new TagDelegate(this);
    ui->tableView->setItemDelegate(m_delegate);
    ui->tableView->horizontalHeader()->setStretchLastSection(true);
    // The count line is shortened to its column (the list narrows when the viewer opens).
    connect(ui->tableView->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 1)
            fitCountLine();
    });
    Theme::follow(this, [this] { applySkin(); });
}

void FindQuestionWidget::fitCountLine()
{
    QHeaderView *header = ui->tableView->horizontalHeader();
    // The font of the header's style sheet ("font: 75 12pt 微软雅黑"), at the header's resolution.
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(12);
    font.setWeight(75); // bold, also while a row is chosen (the section is then drawn bold)
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 12;
    const int room = qMax(0, header->sectionSize(1) - margin);
    const QFontMetrics metrics(font, header);
    m_model->setShownHeaderText(m_countedHits < 0 ? metrics.elidedText(m_model->headerText(), Qt::ElideRight, room)
                                                  : fittedCountLine(m_searchText, m_countedHits, metrics, room));
}

QString FindQuestionWidget::countLine(const QString &keyword, int hits)
{
    return QStringLiteral("关键字【%1】：搜索到%2个相关项").arg(keyword).arg(hits);
}

QString FindQuestionWidget::fittedCountLine(const QString &keyword, int hits, const QFontMetrics &metrics, int room)
{
    const QString whole = countLine(keyword, hits);
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    const QString around = countLine(QString(), hits);
    const int keywordRoom = room - metrics.horizontalAdvance(around);
    const QString shortened = metrics.elidedText(keyword, Qt::ElideRight, keywordRoom);
    if (!shortened.isEmpty())
        return countLine(shortened, hits);
    for (const QString &shorter : {QStringLiteral("搜索到%1个相关项"), QStringLiteral("%1个相关项")}) {
        const QString line = shorter.arg(hits);
        if (metrics.horizontalAdvance(line) <= room)
            return line;
    }
    return QString::number(hits);
}

void FindQuestionWidget::takeStoredHistory(const QString &stored)
{
    m_storedHistory = stored;
    // Keywords of searches that ended before the stored history arrived go first, as they would
    // have (a keyword the history holds keeps its place).
    const QStringList found = std::exchange(m_history, {});
    if (!stored.isEmpty())
        m_history = stored.split(kHistorySeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (int i = found.size() - 1; i >= 0; --i) {
        if (!m_history.contains(found.at(i)))
            m_history.prepend(found.at(i));
    }
    while (m_history.size() > kHistorySize)
        m_history.removeLast();
    ui->lineEdit->setWordList(m_history);
    if (!found.isEmpty())
        storeHistory();
    emit historyRead();
}

FindQuestionWidget::~FindQuestionWidget()
{
    // A running search ends at its next batch on its own thread; what it did not deliver is freed
    // there.
    m_search.drop();
    m_lookup.drop();
    // A history not read yet is not written over.
    if (!m_history.isEmpty() && !m_historyRead.isPending())
        storeHistory();
    // The listed hits go with the model; those not listed yet here, off the GUI thread.
    BackgroundFree::destroy(std::exchange(m_unlisted, {}));
    delete m_errorBox;
    delete ui;
}

SearchLineEdit *FindQuestionWidget::searchBox() const
{
    return ui->lineEdit;
}

QTableView *FindQuestionWidget::resultView() const
{
    return ui->tableView;
}

ScrollAreaCellForm *FindQuestionWidget::viewer() const
{
    return ui->widget_cell;
}

void FindQuestionWidget::applySkin()
{
    const QString colour = Theme::current().color();
    m_colour = colour;
    ui->btnSearch->setStyleSheet(QStringLiteral("QPushButton{background-color: rgba(%1);border-top-right-radius:5px;"
                                                "border-bottom-right-radius:5px;}QPushButton:hover{ background-color: "
                                                "rgba(%2);};")
                                     .arg(colour, PublicData::lightenColor(colour)));
    ui->label->setStyleSheet(QStringLiteral("font: 75 12pt \"微软雅黑\";color: rgba(%1);").arg(colour));
    ui->widget_cell->setConfigStyle(CellMode::Search);
}

void FindQuestionWidget::hideCompleter()
{
    ui->lineEdit->hidePopup();
}

void FindQuestionWidget::dropHits()
{
    // Tens of thousands of hits are freed off the GUI thread: the listed ones with the
    // model's rows, the others here.
    m_listTimer.stop();
    BackgroundFree::destroy(std::exchange(m_unlisted, {}));
    m_unlistedCount = 0;
    m_model->clear();
    m_countedHits = -1;
}

void FindQuestionWidget::resetTable()
{
    dropHits();
    m_model->setHeaderText(QStringLiteral("正在查找……"));
    fitCountLine();
    ui->tableView->setColumnWidth(0, kChapterColumnWidth);
}

void FindQuestionWidget::on_btnSearch_clicked()
{
    ui->lineEdit->hidePopup();
    const QString text = ui->lineEdit->text();
    const QString keyword = text.simplified();
    if (keyword.isEmpty()) {
        UserNotice::showAndWait({QStringLiteral("查找的关健字不能为空。"), nullptr, m_colour});
        return;
    }
    // One search at a time, until its end has reached the page: its work may have ended on
    // the reader while its hits are still on their way.
    if (m_searching)
        return;

    ui->widget_cell->hide();
    m_lookup.drop(); // a hit of the last search is not shown any more
    m_row = 0;
    resetTable();
    m_searchText = text;
    m_keyword = keyword;
    m_model->setKeyword(keyword);
    ui->lineEdit->setWordList(m_history);
    m_search = BankReader::instance().search(keyword);
    m_search.onPart(this, [this](QVector<SearchHit> hits) { receiveFoundQuestions(std::move(hits)); })
        .then(this, [this](int) { searchEnded(); })
        .orElse(this, [this](const BankError &error) {
            // The hits found before the failure are listed and kept as a search's; the user is
            // told why the rest are not (a keyword too long for a search: to shorten it).
            QString words;
            if ((error.code & 0xff) == kTooBig) {
                qCWarning(lcBankHome).noquote() << error.text;
                words = QStringLiteral("查找内容过长，请缩短后再试。");
            } else {
                words = FailureWords::forBox(this, FailureWords::Step::Search, error);
            }
            if (!words.isEmpty())
                UserNotice::showIn(m_errorBox, {words, nullptr, m_colour});
            searchEnded();
        });
    m_searching = true;
}

void FindQuestionWidget::receiveFoundQuestions(QVector<SearchHit> hits)
{
    // The first hits are listed at the end of this turn of the event loop; later ones
    // together, every kListEveryMs: each listing repaints the view, which costs more than
    // appending thousands of rows.
    if (m_unlisted.isEmpty() && !hits.isEmpty()) {
        if (m_model->rowCount() == 0)
            QMetaObject::invokeMethod(this, &FindQuestionWidget::listUnlisted, Qt::QueuedConnection);
        else if (!m_listTimer.isActive())
            m_listTimer.start();
    }
    m_row += hits.size();
    // Kept as the batch it came in: neither these hits nor those waiting before them are copied.
    if (!hits.isEmpty()) {
        m_unlistedCount += hits.size();
        m_unlisted.append(std::move(hits));
    }
}

void FindQuestionWidget::listUnlisted()
{
    m_listTimer.stop();
    if (m_unlisted.isEmpty())
        return;
    m_unlistedCount = 0;
    m_model->appendHits(std::exchange(m_unlisted, {}));
    // Painted at once: while the bank reader keeps delivering, a repaint asked for the usual way
    // would wait behind its deliveries until the search ends.
    ui->tableView->viewport()->repaint();
}

void FindQuestionWidget::searchEnded()
{
    listUnlisted();
    m_searching = false;
    const int rows = m_model->rowCount();
    m_countedHits = rows;
    m_model->setHeaderText(countLine(m_searchText, rows));
    fitCountLine();
    if (rows == 0)
        return;
    if (!m_history.contains(m_searchText))
        m_history.prepend(m_searchText);
    while (m_history.size() > kHistorySize)
        m_history.removeLast();
    if (!m_historyRead.isPending()) // else stored with the history once it arrives
        storeHistory();
}

void FindQuestionWidget::storeHistory()
{
    // A history the bank holds (or is asked to hold) already is not written again (a durable
    // write costs a few syncs of the disk).
    const QString history = m_history.join(kHistorySeparator);
    if (history == m_askedHistory)
        return;
    m_askedHistory = history;
    BankRequest<Written> request = BankWriter::instance().saveSetting(kHistoryKey, history);
    request.then(this, [this, history](const Written &) {
               m_storedHistory = history;
               m_historyFailureTold = false;
           })
        .orElse(this, [this](const BankError &error) {
            m_askedHistory = m_storedHistory; // asked again with the next change
            // Told once (each search asks again), and again after a save has gone through.
            const QString words = FailureWords::forBox(this, FailureWords::Step::SaveSearchHistory, error);
            if (!m_historyFailureTold && !words.isEmpty())
                UserNotice::showIn(m_errorBox, {words, nullptr, m_colour});
            m_historyFailureTold = true;
        });
    m_historySaves.add(std::move(request));
}

void FindQuestionWidget::on_tableView_clicked(QModelIndex index)
{
    receiveClicked(index.row());
}

void FindQuestionWidget::receiveClicked(int row)
{
    const SearchHit *hit = m_model->hit(row);
    if (!hit)
        return;
    // The hit clicked last is shown: a question still being read for another click is dropped.
    m_lookup = BankReader::instance().searchedQuestion(hit->questionId, hit->typeId);
    m_lookup.then(this, [this, row, stem = hit->stem, text = hit->questionText, prompt = hit->prompt](MainQuestion group) {
                showHit(row, std::move(group), stem, text, prompt);
            })
        .orElse(this, [](const BankError &error) { qCWarning(lcBankHome) << error.text; });
}

void FindQuestionWidget::showHit(int row, MainQuestion group, const QString &stem, const QString &text,
                                 const QString &prompt)
{
    group.publicQueText = stem;
    QuestionData &question = group.questions.first();
    question.queText = text;
    question.prompt = prompt;
    question.publicQueText = stem;
    // The viewer keeps its own copy of the group.
    ui->widget_cell->setFindText(m_keyword);
    ui->widget_cell->setQuestion(group, row, CellMode::Search);
    if (ui->widget_cell->isHidden()) {
        // The list keeps half the width, so its texts stay readable.
        const int width = ui->splitter->width();
        ui->widget_cell->show();
        ui->splitter->setSizes({width / 2, width - width / 2});
    }
    emit hitShown(row);
}

void FindQuestionWidget::keyPressEvent(QKeyEvent *event)
{
    // The keys the search box leaves to the page (its completion list, Return to search). What
    // the hit list or the question shown did not take is none of the box's: Return on a hit has
    // opened it already, and must not start the search again (which would empty the list).
    QWidget *focus = window()->focusWidget();
    if (focus && focus != ui->lineEdit && isAncestorOf(focus)) {
        QWidget::keyPressEvent(event);
        return;
    }
    ui->lineEdit->keyPressDeal(event);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && ui->lineEdit->isCompleted())
        on_btnSearch_clicked();
}

void FindQuestionWidget::clearData()
{
    ui->lineEdit->hidePopup();
    ui->widget_cell->clearQuestion();
    dropHits();
    // Nothing more of the search reaches the page; it ends at its next batch.
    m_search.drop();
    m_lookup.drop();
    m_searching = false;
    ui->widget_cell->hide();
    m_row = 0;
}
