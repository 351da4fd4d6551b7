/*
 * Drives the question-bank home page: the study counts with two progress bars, the list of
 * recently studied chapters, the study-state sentence and, for some editions, a service area of
 * three links. On construction it checks once whether the bank needs maintenance and may run it in
 * a modal dialog. A call to initData made while maintenance runs is remembered and repeated by
 * maintenanceOver. initData asks the bank reader for the counts and the recent chapters; the
 * chapters become row cells a few per event-loop turn. m_records holds the chapters listed, so
 * that a row index sent by a cell maps back to its chapter until the records are released.
 */
#include "bankhome/HomePageWidget.h"
#include "ui_HomePageWidget.h"

#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QTimer>
#include <QUrl>

#include "bankhome/HomePageTableCell.h"
#include "bankhome/Logging.h"
#include "bankhome/RemoveExtraDataDialog.h"
#include "core/InstalledEdition.h"
#include "core/Kinds.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/Records.h"
#include "platform/DesktopBrowser.h"
#include "widgets/DialogStyles.h"
#include "widgets/FailureWords.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

namespace {
// Matches the 60-pixel height that HomePageTableCell gives itself.
const int kHomeRowHeight = 60;
// Rows of the continue-learning list made in one turn of the event loop: each is a small form
// with its own style sheet, and the whole list at once would keep input waiting.
const int kRowsPerTurn = 4;

// Remove/Type: 0 nothing done, 1 the clean-up done, 2 clean-up and regrade done.
const int kCleanedUp = 1;
// A run that finds this value stored in the ini skips the maintenance check entirely.
const int kMaintained = 2;

// A share as a percentage with two decimals, the sign after the number ("37.50%").
QString percentText(double ratio)
{
    // Width 0, format 'f' and precision 2: a ratio of 1/3 gives "33.33%" and 1.0 gives "100.00%".
    return QStringLiteral("%1%").arg(ratio * 100, 0, 'f', 2);
}
} // namespace

HomePageWidget::HomePageWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HomePageWidget)
{
    ui->setupUi(this);
    ui->tableWidget->setColumnCount(1);
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableWidget->horizontalHeader()->hide();
    ui->tableWidget->verticalHeader()->hide();
    // The page starts on the first page of the stack; showStudyState later picks the records page
    // or the not-started page.
    ui->stackedWidget->setCurrentIndex(0);

    // The stored LogoType number selects the edition, which decides the layout applyServiceArea
    // builds.
    m_edition = editionFromStored(ConfigIni().value(ConfigKeys::LogoType).toInt());
    // Nothing is said of the user's study before it is read (the form's sample sentence would
    // say they came yesterday).
    ui->label_studystate->setText(loadingText());
    showNoCounts();
    applyServiceArea();
    // Started last, after the placeholders are shown; its outcome arrives later through the
    // reader's callbacks.
    runOneTimeMaintenance();
    Theme::follow(this, [this] { applySkin(); });
}

HomePageWidget::~HomePageWidget()
{
    // Reads still running never arrive; nobody waits for them.
    m_maintenanceCheck.drop();
    m_counts.drop();
    m_recent.drop();
    delete m_maintenance; // waits for a maintenance still running
    // Besides clearing the records, this ends a listing that is still adding rows slice by slice.
    releaseRecords();
    delete ui;
}

// --- service area ---------------------------------------------------------------------------

void HomePageWidget::applyServiceArea()
{
    // Any other edition loses both the separator and the whole right-hand column.
    if (!isMakerOrPartnerSite(m_edition)) {
        ui->line_serviceArea->hide();
        ui->widget_right->hide();
        return;
    }
    if (m_edition == Edition::PartnerSite)
        return; // the form's three tutoring links

    // Editions 0 and 2: the maker's three service pages.
    {
        ConfigIni ini;
        const QString appPage = WebServices::address(WebServices::Host::WebSite, QStringLiteral("/app"));
        // The three pages are written only when the first one differs from the current app page,
        // so an ini that is up to date is not rewritten.
        if (ini.value(ConfigKeys::HygienicQualification).toString() != appPage) {
            ini.setValue(ConfigKeys::HygienicQualification, appPage);
            ini.setValue(ConfigKeys::PhysicianQualification,
                         WebServices::address(WebServices::Host::WebSite, QStringLiteral("/chanpin")));
            ini.setValue(ConfigKeys::LicensedPharmacist,
                         WebServices::address(WebServices::Host::WebSite, QStringLiteral("/gift.html")));
        }
    }
    ui->label_new_6->setText(QStringLiteral("<html><head/><body><p><span style=\" font-size:14pt; "
                                            "font-weight:600;\">用户服务专区</span></p></body></html>"));
    QStringList texts = {QStringLiteral("手机版下载"), QStringLiteral("更多辅导产品"), QStringLiteral("领取活动礼包")};
    QStringList icons = {QStringLiteral(":/HomePage/images/HomePage/Hygienicqualification.png"),
                         QStringLiteral(":/HomePage/images/HomePage/Physicianqualification.png"),
                         QStringLiteral(":/HomePage/images/HomePage/Licensedpharmacist.png")};
    const InstalledEdition &edition = InstalledEdition::current();
    // An edition with its own first button text replaces all three texts; its icons replace the
    // defaults only when the first icon file exists.
    if (!edition.proxyButtonText(0).isEmpty()) {
        texts = QStringList{edition.proxyButtonText(0), edition.proxyButtonText(1), edition.proxyButtonText(2)};
        const QString base = InstalledEdition::proxyButtonPath();
        if (QFile::exists(QStringLiteral("%1_1.png").arg(base))) {
            icons = QStringList{QStringLiteral("%1_1.png").arg(base), QStringLiteral("%1_2.png").arg(base),
                                QStringLiteral("%1_3.png").arg(base)};
        }
    }
    const QList<QPushButton *> buttons = {ui->pushButton_hygienicQualification, ui->pushButton_physicianQualification, ui->pushButton_licensedPharmacist};
    for (int i = 0; i < buttons.size(); ++i) {
        // The two leading spaces keep the text apart from the icon.
        buttons.at(i)->setText(QStringLiteral("  %1").arg(texts.at(i)));
        buttons.at(i)->setIcon(QIcon(icons.at(i)));
    }
}

void HomePageWidget::openContactUrl(const QString &key)
{
    // The address is read under the ContactUs group; an empty value ends here without any notice
    // to the user.
    const QString address = ConfigIni().value(QStringLiteral("ContactUs/%1").arg(key)).toString();
    if (address.isEmpty())
        return;
    if (DesktopBrowser::open(address))
        return;
    qCWarning(lcBankHome) << "HomePageWidget: link not opened:" << key << address;
    UserNotice::showAndWait({QStringLiteral("无法打开该网页链接。"), nullptr, m_skinColor});
}

void HomePageWidget::on_pushButton_hygienicQualification_clicked()
{
    openContactUrl(QStringLiteral("Hygienicqualification"));
}

void HomePageWidget::on_pushButton_physicianQualification_clicked()
{
    openContactUrl(QStringLiteral("Physicianqualification"));
}

void HomePageWidget::on_pushButton_licensedPharmacist_clicked()
{
    openContactUrl(QStringLiteral("Licensedpharmacist"));
}

// --- one-time maintenance -------------------------------------------------------------------

void HomePageWidget::runOneTimeMaintenance()
{
    if (ConfigIni().value(ConfigKeys::RemoveType).toInt() == kMaintained)
        return;
    // The page reads the bank once the check, and the maintenance it starts, have ended
    // (initData waits for them).
    m_maintenanceCheck = BankReader::instance().maintenanceDue();
    m_maintenanceCheck.then(this, [this](MaintenanceDue due) { startMaintenance(due); })
        .orElse(this, [this](const BankError &error) {
            qCWarning(lcBankHome) << "HomePageWidget: maintenance check:" << error.text;
            maintenanceOver();
        });
}

void HomePageWidget::startMaintenance(MaintenanceDue due)
{
    // When there is no bank or the bank is already done, no dialog opens; Done also stores the
    // maintained value so the next run skips the check.
    if (due == MaintenanceDue::NoBank)
        return maintenanceOver(); // no bank, nothing to tidy
    if (due == MaintenanceDue::Done) {
        // This bank was tidied before (the user switched subjects back to it).
        ConfigIni().setValue(ConfigKeys::RemoveType, kMaintained);
        return maintenanceOver();
    }
    // Created without a parent, so it is a top-level modal window; it is kept in m_maintenance,
    // which the destructor deletes.
    auto *dialog = new RemoveExtraDataDialog(nullptr);
    m_maintenance = dialog;
    connect(dialog, &RemoveExtraDataDialog::maintenanceEnded, this, &HomePageWidget::maintenanceDone);
    dialog->setModal(true);
    dialog->show();
    // removeData is called after show so the dialog is visible while it works; its
    // maintenanceEnded signal then reaches maintenanceDone.
    dialog->removeData();
}

void HomePageWidget::maintenanceDone(const MaintenanceResult &result)
{
    recordMaintenance(result);
    if (m_maintenance)
        m_maintenance->close(); // deletes it later, not inside its own signal
    // Cleared so that the destructor does not delete a dialog that close has already handed off.
    m_maintenance = nullptr;
    maintenanceOver();
}

void HomePageWidget::maintenanceOver()
{
    // The signal comes before any deferred refresh, so listeners hear that maintenance has ended
    // before initData reads the bank.
    emit maintenanceEnded();
    if (m_refreshAfterMaintenance) {
        m_refreshAfterMaintenance = false;
        // The flag is reset before initData runs, so a refresh asked for during maintenance runs
        // once here.
        initData();
    }
}

void HomePageWidget::recordMaintenance(const MaintenanceResult &result)
{
    ConfigIni ini;
    // A successful clean-up stores 1, and a successful regrade then raises it to 2. A regrade that
    // succeeds after a failed clean-up still stores 2.
    if (result.cleanUp)
        ini.setValue(ConfigKeys::RemoveType, kCleanedUp);
    else
        qCWarning(lcBankHome) << "maintenance: clean-up:" << QStringLiteral("[Error:]") + result.cleanUp.error();
    if (!result.regrade) {
        qCWarning(lcBankHome) << "maintenance: regrade:" << QStringLiteral("[Error:]") + result.regrade.error();
        return;
    }
    ini.setValue(ConfigKeys::RemoveType, kMaintained);
}

// --- refreshing ---------------------------------------------------------------------------

int HomePageWidget::initData()
{
    // A refresh asked for during maintenance is only flagged; maintenanceOver runs it later.
    if (isMaintaining()) {
        m_refreshAfterMaintenance = true;
        return 0;
    }
    // While isLoading() holds, the call is ignored, not queued.
    if (isLoading())
        return 0;

    // The counts shown stay until the new ones arrive.
    m_counts = BankReader::instance().questionStateCounts();
    m_counts.then(this, [this](const QuestionStateCounts &counts) { showCounts(counts); })
        .orElse(this, [this](const BankError &error) {
            // Not "nothing done yet": the counts are not known. A damaged bank is offered the
            // repair (once).
            showCountsFailed(FailureWords::meet(this, FailureWords::Step::ReadCounts, error));
        });

    // Old rows and records go before the new chapters arrive, so an index from an old cell cannot
    // reach a new record.
    releaseRecords();
    ui->tableWidget->clearContents();
    ui->tableWidget->setColumnCount(1);
    ui->tableWidget->setRowCount(0);

    m_recent = BankReader::instance().recentChapters();
    m_recent
        .then(this,
              [this](QVector<RecentChapter> chapters) {
                  // The chapters wait in m_unlisted until they are listed. m_listing lets
                  // releaseRecords stop the listing partway.
                  m_unlisted = std::move(chapters);
                  m_nextUnlisted = 0;
                  m_listing = true;
                  listRecentSlice(); // the first rows in this turn already
              })
        .orElse(this, [this](const BankError &error) {
            showStudyState();
            // Not "never studied": what was studied could not be read, and why.
            ui->label_studystate->setText(recentNotReadText(error));
            // label_11 is shown on the not-started page that showStudyState has just picked; its
            // own text is overwritten here.
            ui->label_11->setText(QStringLiteral("最近学习的章节无法列出。"));
            FailureWords::meet(this, FailureWords::Step::ReadRecentChapters, error);
        });
    return 0;
}

void HomePageWidget::showNoCounts()
{
    // Until the first counts arrive: the words without numbers.
    ui->progress_study_progress->setRange(0, 100);
    ui->progress_study_progress->setValue(0);
    ui->progress_right_rate->setRange(0, 100);
    ui->progress_right_rate->setValue(0);
    ui->label_yizuoti->clear();
    ui->label_righttext->clear();
    showCountLabels(true);
    ui->label_total->setText(QStringLiteral("总题量："));
    ui->label_yizuo->setText(QStringLiteral("已做题："));
    ui->label_right->setText(QStringLiteral("正确："));
    ui->label_error->setText(QStringLiteral("错误："));
    ui->label_subjecttive->setText(QStringLiteral("主观题："));
}

void HomePageWidget::showCountLabels(bool shown)
{
    for (QLabel *label : {ui->label_yizuo, ui->label_right, ui->label_error, ui->label_subjecttive})
        label->setVisible(shown);
    ui->label_total->setWordWrap(!shown); // the words of a failure take the row's width
    ui->label_total->setToolTip(QString());
}

void HomePageWidget::showCountsFailed(const QString &words)
{
    // Not "nothing done yet" (zeros), nor counts without a word of why: the failure in their place.
    showNoCounts();
    // The count labels are hidden so the failure words can fill label_total alone.
    showCountLabels(false);
    ui->label_total->setText(words);
    ui->label_total->setToolTip(words);
}

QString HomePageWidget::loadingText()
{
    return QStringLiteral("正在读取学习记录……");
}

void HomePageWidget::showCounts(const QuestionStateCounts &counts)
{
    showCountLabels(true);
    const int total = counts.all;
    const int done = counts.done;
    const int right = counts.right;
    const int wrong = counts.wrong;
    const int unjudged = counts.unjudged;

    // With a total of 200 and 50 done, the bar shows 50 of 200 and the label shows "25.00%". A
    // total of 0 shows 0 of 100, so nothing is divided by zero.
    if (total > 0) {
        ui->progress_study_progress->setRange(0, total);
        ui->progress_study_progress->setValue(done);
        ui->label_yizuoti->setText(percentText(double(done) / total));
    } else {
        ui->progress_study_progress->setRange(0, 100);
        ui->progress_study_progress->setValue(0);
        ui->label_yizuoti->setText(percentText(0));
    }
    double rate = 0;
    // With 40 done and 30 right, the bar shows 30 of 40 and the label shows "75.00%". With nothing
    // done, right is set on a 0–100 scale and the rate shows "0.00%".
    if (done > 0) {
        ui->progress_right_rate->setRange(0, done);
        rate = double(right) / done;
    } else {
        ui->progress_right_rate->setRange(0, 100);
    }
    ui->progress_right_rate->setValue(right);
    ui->label_righttext->setText(percentText(rate));

    ui->label_total->setText(QStringLiteral("总题量：%1").arg(total));
    ui->label_yizuo->setText(QStringLiteral("已做题：%1").arg(done));
    ui->label_right->setText(QStringLiteral("正确：%1").arg(right));
    // The number of wrong answers is drawn in red through the label's rich text.
    ui->label_error->setText(QStringLiteral("错误：<font color=\"#FF0000\">%1</font>").arg(wrong));
    ui->label_subjecttive->setText(QStringLiteral("主观题：%1").arg(unjudged));
}

void HomePageWidget::receivetQueLogAnswerHistory(int index, const RecentChapter &chapter)
{
    // A negative index adds no row and no record.
    if (index < 0)
        return;
    auto *cell = new HomePageTableCell;
    connect(cell, &HomePageTableCell::sendTableCellData, this, &HomePageWidget::receiveTableCellData);
    cell->setData(index, chapter.parentName, chapter.chapter.name, chapter.lastQuestionText, chapter.chapter.lastAnswer);
    // Clamped so that an index past the end appends. Rows are listed in order, so m_records grows
    // in step and a cell's index is its record's position.
    const int row = qMin(index, ui->tableWidget->rowCount());
    ui->tableWidget->insertRow(row);
    ui->tableWidget->setCellWidget(row, 0, cell);
    ui->tableWidget->setRowHeight(row, kHomeRowHeight);
    m_records.append(chapter);
}

void HomePageWidget::listRecentSlice()
{
    if (!m_listing)
        return;
    // Ten chapters list as 4, 4 and 2 rows over three turns of the event loop.
    const int end = qMin(m_unlisted.size(), m_nextUnlisted + kRowsPerTurn);
    for (; m_nextUnlisted < end; ++m_nextUnlisted)
        receivetQueLogAnswerHistory(m_nextUnlisted, m_unlisted.at(m_nextUnlisted));
    if (m_nextUnlisted < m_unlisted.size()) {
        // A zero-delay timer lets input be handled between slices. If releaseRecords stops the
        // listing in between, the m_listing check makes the next call return at once.
        QTimer::singleShot(0, this, &HomePageWidget::listRecentSlice);
        return;
    }
    m_listing = false;
    m_unlisted.clear();
    // The study state waits until every row is made, then reads the first record.
    showStudyState();
}

QString HomePageWidget::recentNotReadText(const BankError &error)
{
    return FailureWords::text(FailureWords::Step::ReadRecentChapters, error);
}

QString HomePageWidget::studyStateText(bool hasRecord, const QDateTime &latest, const QDate &today)
{
    if (!hasRecord)
        return QStringLiteral("开启您的学习之旅吧！");
    const QString format = QStringLiteral("yyyy-MM-dd");
    // Both dates go to daysBetween as yyyy-MM-dd text. qAbs makes the sign irrelevant: a last
    // answer two days away from today in either direction gives "您已经2天没来学习".
    const int days = qAbs(PublicData::daysBetween(latest.date().toString(format), today.toString(format)));
    if (days == 0)
        return QStringLiteral("今天已经学习过了，真勤快！");
    if (days == 1)
        return QStringLiteral("您昨天来学习过，继续保持哦！");
    return QStringLiteral("您已经%1天没来学习，今天要努力了！").arg(days);
}

void HomePageWidget::showStudyState()
{
    // The first record is the chapter at index 0, the first one the reader returned.
    const bool any = !m_records.isEmpty();
    ui->label_studystate->setText(
        studyStateText(any, any ? m_records.first().chapter.lastAnswer : QDateTime(), QDate::currentDate()));
    ui->stackedWidget->setCurrentWidget(any ? ui->page_records : ui->page_notStarted);
    // This also restores label_11 after a failed read has replaced its text.
    ui->label_11->setText(QStringLiteral("您还没开始学习，点击按钮进入练习"));
}

// --- choosing a row -------------------------------------------------------------------------

void HomePageWidget::receiveTableCellData(int row)
{
    // Rows out of range are ignored, including every row once releaseRecords has emptied the
    // records.
    if (row < 0 || row >= m_records.size())
        return;
    // Copied, because releaseRecords clears the vector right after the signal.
    const RecentChapter chosen = m_records.at(row);
    emit chapterChosen(chosen.chapter, SectionEntry::ContinueLearning, chosen.parentName);
    // The module has copied what it needs; a later choice before the next refresh does nothing.
    releaseRecords();
}

void HomePageWidget::on_tableWidget_doubleClicked(QModelIndex index)
{
    receiveTableCellData(index.row());
}

void HomePageWidget::on_pushButton_startlearn_clicked()
{
    emit sendStartlearn();
}

void HomePageWidget::releaseRecords()
{
    // A row chosen while the list is still being made: the rows made so far stay, no more come.
    if (m_listing) {
        // Clearing m_listing makes a slice already queued return without adding rows.
        m_listing = false;
        m_unlisted.clear();
        showStudyState();
    }
    m_records.clear();
}

// --- page life ------------------------------------------------------------------------------

void HomePageWidget::closePage()
{
}

void HomePageWidget::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColor = colour;
    // The skin colour is also kept in m_skinColor for the notices this page shows.
    ui->pushButton_startlearn->setStyleSheet(DialogStyles::largeButtonStyle(colour));
    ui->tableWidget->setStyleSheet(DialogStyles::tableWidgetStyle(colour));
}
