/*
 * Fetches the subject catalogue as JSON from the API host and builds a tree of category, region
 * and subject rows, each a SelectSubjectCell. The user can search the rows, switch to an installed
 * subject, delete one, or download and install a package. WebDownload signals carry the network
 * results, and m_pending records which request is outstanding so that an error goes either to
 * catalogueFailed or to downloadFailed. A finished package download is handed to a
 * PackageInstaller, whose sendInstalled result writes the configured bank path. Search rows are
 * copies that share their tree row's cell id, so every state change is applied to both lists;
 * startLoad must be called to begin any loading.
 */
#include "dataservices/SelectSubjectsDialog.h"
#include "ui_SelectSubjectsDialog.h"

#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QRegularExpression>

#include <memory>

#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/ByteProgress.h"
#include "dataservices/Logging.h"
#include "dataservices/WebDownload.h"
#include "dataservices/InstalledSubjects.h"
#include "dataservices/SelectSubjectCell.h"
#include "dataservices/SubjectPackage.h"
#include "dataservices/WebRequest.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/DialogStyles.h"
#include "widgets/MyMessageBox.h"
#include "widgets/UserNotice.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

namespace {
// The download kind used for subject packages: downloadFile rewrites only links of this kind
// through packageUrl, and httpFinished installs only downloads of this kind.
const int kPackageKind = 3;
const int kPickState = 3; // a row's state where the catalogue is opened to pick a subject
// Fallback texts passed to WebRequest::message and userMessage when a failure has no more specific
// wording.
const QString kCatalogueFailed = QStringLiteral("科目列表加载失败");
const QString kPackageFailed = QStringLiteral("科目下载失败");

// A catalogue value as text: texts as they are, numbers in decimal, anything else empty.
QString textOf(const QJsonObject &object, const QString &key)
{
    // Example: a value of 12 gives "12" and true gives "true" through QVariant, while an object,
    // an array or a missing key gives an empty text.
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

// A missing or non-array key gives an empty array, so the nested loops in loadCatalogue simply
// skip that level.
QJsonArray listOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}
} // namespace

SelectSubjectsDialog::SelectSubjectsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SelectSubjectsDialog)
{
    // setupUi runs inside the frameless set-up, so the ui widgets exist only after this call and
    // every line below depends on that.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog,
                           FramelessDialog::Option::Modal | FramelessDialog::Option::DeleteOnClose
                               | FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    // Downloads are written into this folder and startLoad empties it, so it must exist first.
    m_packageFolder = SubjectPackage::PackageFolder;
    if (!QDir(m_packageFolder).exists())
        QDir().mkpath(m_packageFolder);

    FramelessDialog::closeButton(ui->pushButton_exit);
    ui->treeWidget->setHeaderHidden(true);
    ui->tableWidget->horizontalHeader()->hide();
    ui->tableWidget->verticalHeader()->hide();
    ui->tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    ui->treeWidget->setFocusPolicy(Qt::NoFocus);
    ui->tableWidget->setFocusPolicy(Qt::NoFocus);
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    // The search box's own search signal runs the same search as the button.
    connect(ui->lineEdit_subject, &SearchLineEdit::sendSearch, this,
            &SelectSubjectsDialog::on_pushButton_searchsubject_clicked);

    // Shown in place of the tree when the catalogue could not be loaded: why, and a retry.
    m_loadFailed = new QWidget(ui->tab);
    m_loadFailed->setObjectName(QStringLiteral("widget_loadFailed"));
    auto *failedLayout = new QVBoxLayout(m_loadFailed);
    m_loadFailedText = new QLabel(m_loadFailed);
    m_loadFailedText->setObjectName(QStringLiteral("label_loadFailed"));
    m_loadFailedText->setAlignment(Qt::AlignCenter);
    m_loadFailedText->setWordWrap(true);
    m_loadFailedText->setStyleSheet(QStringLiteral("color: rgb(34, 34, 34);font: 11pt \"微软雅黑\";"));
    m_retry = new QPushButton(QStringLiteral("重试"), m_loadFailed);
    m_retry->setObjectName(QStringLiteral("pushButton_retry"));
    m_retry->setFixedSize(100, 32);
    m_retry->setCursor(Qt::PointingHandCursor);
    failedLayout->addStretch(1);
    failedLayout->addWidget(m_loadFailedText);
    failedLayout->addSpacing(12);
    failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(2);
    // The failure panel sits in the same layout as the tree and stays hidden until catalogueFailed
    // swaps the two.
    ui->verticalLayout_subjects->addWidget(m_loadFailed);
    m_loadFailed->hide();
    connect(m_retry, &QPushButton::clicked, this, &SelectSubjectsDialog::retryCatalogue);

    m_net = new WebDownload(this);
    connect(m_net, &WebDownload::sendGetJsonFinish, this, &SelectSubjectsDialog::httpJsonFinished);
    connect(m_net, &WebDownload::sendDownFileFinish, this, &SelectSubjectsDialog::httpFinished);
    connect(m_net, &WebDownload::sendNetworkError, this, &SelectSubjectsDialog::receiveerror);
    connect(m_net, &WebDownload::sendUpdateDataProgress, this, &SelectSubjectsDialog::updateDataReadProgress);
    Theme::follow(this, [this] { applySkin(); });
}

SelectSubjectsDialog::~SelectSubjectsDialog()
{
    // An install still running is stopped and waited for; its staging folder goes with it.
    delete m_installer;
    m_installer = nullptr;
    delete m_net; // ends a request still in progress; a partial download is dropped
    m_net = nullptr;
    // Waits for the scan of installed subjects, whose result callback writes into this dialog,
    // before the members it uses are destroyed.
    m_jobs->wait();
    // The tree owns the row widgets set on its items, so clearing it frees the tree rows; search
    // rows are deleted explicitly next.
    ui->treeWidget->clear();
    qDeleteAll(m_searchRows);
    // The exit confirmation is created without a parent, so it must be deleted here.
    delete m_exitConfirm;
    delete m_messageBox;
    delete ui;
}

void SelectSubjectsDialog::applySkin()
{
    // The colour is put inside rgba(%1), so the theme's colour text must be an rgba argument list;
    // hover states use a lightened version of it.
    const QString colour = Theme::current().color();
    m_skinColor = colour;
    m_retry->setStyleSheet(QStringLiteral("QPushButton{background-color: rgba(%1);border:none;border-radius:5px;"
                                          "color: rgb(255, 255, 255);font: 11pt \"微软雅黑\";}"
                                          "QPushButton:hover{background-color: rgba(%2);}")
                               .arg(colour, PublicData::lightenColor(colour)));
    ui->pushButton_searchsubject->setStyleSheet(
        QStringLiteral("QPushButton{background-color: rgba(%1);border:none;border-top-right-radius:5px;"
                       "border-bottom-right-radius:5px;}QPushButton:hover{background-color: rgba(%2);}")
            .arg(colour, PublicData::lightenColor(colour)));
    ui->progressBar->setStyleSheet(
        QStringLiteral("QProgressBar{border:none;background-color: rgb(230, 230, 230);text-align:center;"
                       "font: 8pt \"微软雅黑\";}"
                       "QProgressBar::chunk{background-color: rgba(%1);}")
            .arg(colour));
    ui->treeWidget->setStyleSheet(DialogStyles::treeStyle(colour, DialogStyles::Tree::View));
    ui->tabWidget->setStyleSheet(DialogStyles::tabBarStyle(colour));
}

void SelectSubjectsDialog::startLoad(QString url, Load load)
{
    m_loadMode = load;
    m_loadUrl = url;
    // Every mode starts by removing files left in the package folder, so a new download starts
    // from an empty folder.
    SubjectPackage::emptyPackageFolder(m_packageFolder);
    qCDebug(lcServices) << "edition code" << InstalledEdition::current().code();
    // Package mode skips the catalogue and downloads url directly; m_downloadCellId stays -1, so
    // no row is touched by later refreshes.
    if (load == Load::Package) {
        ui->label_title->setText(QStringLiteral("正在下载科目，请稍候……"));
        ui->widget_subjectChoice->hide();
        setWindowTitle(QStringLiteral("正在下载科目"));
        // Only the title row and the progress bar remain, in a frame of narrower margins.
        ui->verticalLayout_frame->setContentsMargins(24, 16, 24, 18);
        // The layout is activated so the narrower margins and the hidden choice widget take effect
        // before the fixed resize.
        layout()->activate();
        resize(740, 100);
        downloadFile(url, kPackageKind);
        return;
    }
    if (load == Load::Pick) {
        ui->label_title->setText(QStringLiteral("<b>选择要修复的科目</b>"));
        setWindowTitle(QStringLiteral("选择要修复的科目"));
    }
    // Catalogue and Pick modes both load the catalogue; Pick differs only in its title and in the
    // state its rows get.
    requestCatalogue();
}

void SelectSubjectsDialog::requestCatalogue()
{
    QString path;
    // Editions with skill practice use a catalogue path without an agent id; all others pass the
    // installed edition's agent id.
    if (hasSkillPractice(InstalledEdition::current().edition()))
        path = QStringLiteral("/mobi/verData_Brisa.php");
    else
        path = QStringLiteral("/courseMenu/cataData.php?agentId=%1&ct=client").arg(InstalledEdition::current().agentId());
    // Set before the request, so retryCatalogue and the search can tell that a load is in flight.
    m_pending = Pending::Catalogue;
    m_net->getJson(WebServices::address(WebServices::Host::Api, path));
}

void SelectSubjectsDialog::catalogueFailed(const QString &message)
{
    // Makes httpJsonFinished ignore a late reply and makes the search answer with
    // searchWithoutCatalogueText until a retry clears it.
    m_networkError = true;
    ui->pushButton_searchsubject->setEnabled(false);
    m_lastMessage = message;
    m_loadFailedText->setText(message);
    ui->treeWidget->hide();
    ui->progressBar->hide();
    m_loadFailed->show();
}

void SelectSubjectsDialog::retryCatalogue()
{
    // A retry while a catalogue request is still in flight is ignored, so only one request runs at
    // a time.
    if (m_pending == Pending::Catalogue)
        return;
    m_networkError = false;
    m_loadFailed->hide();
    ui->treeWidget->show();
    ui->progressBar->show();
    ui->pushButton_searchsubject->setEnabled(true);
    requestCatalogue();
}

void SelectSubjectsDialog::httpJsonFinished(const QByteArray &body)
{
    // Cleared before the error check, so even an ignored reply ends the pending state and allows a
    // retry.
    m_pending = Pending::None;
    if (m_networkError)
        return;
    loadCatalogue(body);
}

void SelectSubjectsDialog::loadCatalogue(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    QStringList words;
    // A body that parses but is not an array also fails; the user message tells an HTML page apart
    // from unreadable data.
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
        qCWarning(lcServices).noquote() << QStringLiteral("SelectSubjectsDialog: catalogue is not a JSON array:")
                           << parseError.errorString() << QStringLiteral("at") << parseError.offset;
        catalogueFailed(WebRequest::message(
            WebRequest::refused(WebRequest::looksLikeWebPage(body) ? WebRequest::Refusal::HtmlPage : WebRequest::Refusal::Unreadable, 200),
            kCatalogueFailed));
        return;
    }
    const QJsonArray categories = doc.isArray() ? doc.array() : QJsonArray();
    // Ids count only the rows actually added, so a skipped subject leaves no gap and each cell id
    // equals the row's index in m_rows, which markDownloading, refreshRows and receiveLocalSubject
    // rely on.
    int nextCellId = 0;
    for (const QJsonValue &categoryValue : categories) {
        const QJsonObject category = categoryValue.toObject();
        const QString categoryName = textOf(category, QStringLiteral("name"));
        auto *categoryItem = new QTreeWidgetItem(ui->treeWidget);
        categoryItem->setText(0, categoryName);
        for (const QJsonValue &regionValue : listOf(category, QStringLiteral("address"))) {
            const QJsonObject region = regionValue.toObject();
            const QString regionName = textOf(region, QStringLiteral("DQname"));
            auto *regionItem = new QTreeWidgetItem(categoryItem);
            regionItem->setText(0, regionName);
            for (const QJsonValue &subjectValue : listOf(region, QStringLiteral("subject"))) {
                const QJsonObject subject = subjectValue.toObject();
                const QString name = textOf(subject, QStringLiteral("Subname"));
                // The completion list gets every subject name, including the one skipped just
                // below.
                words << name;
                const QString url = SubjectPackage::packageUrl(textOf(subject, QStringLiteral("downlink")));
                const QString folder = SubjectPackage::localFolder(SubjectPackage::packageName(url));
                if (folder == SubjectPackage::DataFolder + QStringLiteral("/DarezedAD"))
                    continue;
                // Only subject items carry a row widget; category and region items hold text
                // alone.
                auto *item = new QTreeWidgetItem(regionItem);
                SelectSubjectCell *row = newRow();
                row->setRegionName(regionName);
                row->setCategoryName(categoryName);
                // In Pick mode every row gets kPickState whatever is on disk; otherwise its state
                // comes from the folder's bank file.
                row->setCellData(nextCellId++, folder, name, url, m_loadMode == Load::Pick ? kPickState : stateOf(folder));
                m_rows << row;
                ui->treeWidget->setItemWidget(item, 0, row);
            }
        }
    }
    ui->lineEdit_subject->setWordList(words);
    // With the tree built, the scan looks for banks that hold a catalogue subject in another
    // folder under data.
    findInstalledSubjects();
}

void SelectSubjectsDialog::findInstalledSubjects()
{
    // A subject to pick is offered as one, installed or not.
    if (m_jobs->isBusy() || m_loadMode == Load::Pick)
        return;
    // Each bank's subject code is read on a thread of its own: opening a bank derives its key.
    const QString current = PublicData::getPublicData()->getConfigValue(ConfigKeys::DBPath);
    // The bank key and the configured path are read here and captured by value, so the worker
    // reads no dialog state.
    const QString key = SqliteClass::bankKey();
    m_jobs->run(
        this,
        [current, key](JobControl &) { return InstalledSubjects::byCode(SubjectPackage::DataFolder, key, current); },
        [this](const QMap<QString, QString> &found, const QString &) {
            m_installedByCode = found;
            applyInstalledSubjects();
        });
}

void SelectSubjectsDialog::applyInstalledSubjects()
{
    // Skips the row being downloaded and rows whose catalogue folder already has a bank; any other
    // row whose package's subject code was found in the scan is repointed at that folder.
    for (SelectSubjectCell *treeRow : qAsConst(m_rows)) {
        if ((m_downloading && treeRow->cellId() == m_downloadCellId) || SubjectPackage::isInstalled(treeRow->localPath()))
            continue;
        const QString code = InstalledSubjects::codeOfPackage(SubjectPackage::packageName(treeRow->downlink()));
        const QString folder = m_installedByCode.value(code);
        if (code.isEmpty() || folder.isEmpty())
            continue;
        // The tree row and all of its search copies get the found folder, so either list can
        // switch to it.
        treeRow->setCellData(treeRow->cellId(), folder, treeRow->subjectName(), treeRow->downlink(), stateOf(folder));
        for (SelectSubjectCell *row : qAsConst(m_searchRows)) {
            if (row->cellId() == treeRow->cellId())
                row->setCellData(row->cellId(), folder, row->subjectName(), row->downlink(), stateOf(folder));
        }
        // refreshRows recomputes the state from the new path and rewrites the labels of both
        // lists.
        refreshRows(treeRow->cellId());
    }
}

SelectSubjectCell *SelectSubjectsDialog::newRow()
{
    // Rows are created without a parent; the tree or the table takes them over through
    // setItemWidget or setCellWidget.
    auto *row = new SelectSubjectCell(nullptr);
    // Tree rows and search copies report to the same slots, identified by their cell id.
    connect(row, &SelectSubjectCell::sendDeleteSubject, this, &SelectSubjectsDialog::receiveDeleteSubject);
    connect(row, &SelectSubjectCell::sendLocalSubject, this, &SelectSubjectsDialog::receiveLocalSubject);
    return row;
}

int SelectSubjectsDialog::stateOf(const QString &folder)
{
    if (!SubjectPackage::isInstalled(folder))
        return 0;
    return InstalledSubjects::sameFolder(folder, PublicData::getPublicData()->getConfigValue(ConfigKeys::DBPath)) ? 2 : 1;
}

void SelectSubjectsDialog::receiveerror(QNetworkReply::NetworkError error)
{
    qCWarning(lcServices).noquote() << QStringLiteral("SelectSubjectsDialog::receiveerror(QNetworkReply::NetworkError error):")
                       << int(error);
    // The pending kind is read before it is cleared, so the error reaches the handler of the
    // request that failed; with no package pending, including when nothing was pending, it is
    // shown as a catalogue failure.
    const Pending pending = m_pending;
    m_pending = Pending::None;
    if (pending == Pending::Package) {
        downloadFailed(m_net->userMessage(kPackageFailed));
        return;
    }
    catalogueFailed(m_net->userMessage(kCatalogueFailed));
}

void SelectSubjectsDialog::on_treeWidget_clicked(const QModelIndex &)
{
    // One click toggles the current item, so categories and regions open and close without a
    // double click.
    QTreeWidgetItem *item = ui->treeWidget->currentItem();
    if (item)
        item->setExpanded(!item->isExpanded());
}

void SelectSubjectsDialog::on_pushButton_searchsubject_clicked()
{
    // Earlier search rows are deleted first; each search rebuilds its copies from m_rows.
    qDeleteAll(m_searchRows);
    m_searchRows.clear();
    ui->lineEdit_subject->hidePopup();
    ui->tableWidget->clear();
    ui->tableWidget->setColumnCount(1);
    ui->tableWidget->setRowCount(0);
    ui->tableWidget->horizontalHeader()->setStretchLastSection(true);
    // Without the catalogue there is nothing to search: the empty pane is said why.
    if (m_pending == Pending::Catalogue) {
        showMessage(searchWhileLoadingText());
        return;
    }
    if (m_networkError) {
        showMessage(searchWithoutCatalogueText());
        return;
    }
    // Whitespace is collapsed, then matched as a case-sensitive substring; an empty key matches
    // every row.
    const QString key = ui->lineEdit_subject->text().simplified();
    for (SelectSubjectCell *treeRow : qAsConst(m_rows)) {
        if (!treeRow->subjectName().contains(key, Qt::CaseSensitive))
            continue;
        SelectSubjectCell *row = newRow();
        row->setRegionName(treeRow->regionName());
        row->setCategoryName(treeRow->categoryName());
        // The copy shares the tree row's cell id, path and state, so later updates find it by id.
        row->setCellData(treeRow->cellId(), treeRow->localPath(), treeRow->subjectName(), treeRow->downlink(),
                         treeRow->localStatus());
        row->setLabelText(treeRow->categoryName() + QStringLiteral("->") + treeRow->regionName() + QStringLiteral("->")
                          + treeRow->subjectName());
        // A copy of the row being downloaded shows the downloading text instead of its state's
        // button.
        if (m_downloading && treeRow->cellId() == m_downloadCellId)
            row->setButtonText(QStringLiteral("正在下载"));
        const int at = ui->tableWidget->rowCount();
        ui->tableWidget->insertRow(at);
        ui->tableWidget->setRowHeight(at, 40);
        ui->tableWidget->setCellWidget(at, 0, row);
        m_searchRows << row;
    }
}

void SelectSubjectsDialog::receiveLocalSubject(int cellid, int LocalStatus, QString str)
{
    // Only one download or install runs at a time; any row action during one is refused with a
    // notice.
    if (m_downloading) {
        showMessage(QStringLiteral("操作还未完成，请等待。"));
        return;
    }
    // State 0 downloads str as a package link, state 1 switches to the installed folder str, and
    // kPickState announces the pick; state 2, the configured subject, does nothing.
    if (LocalStatus == 0) {
        ui->progressBar->setRange(0, 100);
        ui->progressBar->setValue(0);
        m_downloadCellId = cellid;
        markDownloading(cellid);
        downloadFile(str, kPackageKind);
    } else if (LocalStatus == 1) {
        emit sendCurrentDBPath(str);
    } else if (LocalStatus == kPickState && cellid >= 0 && cellid < m_rows.size()) {
        emit subjectPicked(str, m_rows.at(cellid)->subjectName());
        close();
    }
}

void SelectSubjectsDialog::markDownloading(int cellid)
{
    // The tree row is found by index, the search copy by id; the search makes at most one copy per
    // tree row, so the loop stops at the first match.
    if (cellid >= 0 && cellid < m_rows.size())
        m_rows.at(cellid)->setButtonText(QStringLiteral("正在下载"));
    for (SelectSubjectCell *row : qAsConst(m_searchRows)) {
        if (row->cellId() == cellid) {
            row->setButtonText(QStringLiteral("正在下载"));
            break;
        }
    }
}

void SelectSubjectsDialog::refreshRows(int cellid)
{
    // An id out of range, such as -1 in Package mode, changes nothing.
    if (cellid < 0 || cellid >= m_rows.size())
        return;
    SelectSubjectCell *treeRow = m_rows.at(cellid);
    // The state is computed once from the tree row's path and given to every copy, which also
    // replaces a downloading text.
    const int state = stateOf(treeRow->localPath());
    QList<SelectSubjectCell *> rows{treeRow};
    for (SelectSubjectCell *row : qAsConst(m_searchRows)) {
        if (row->cellId() == cellid)
            rows << row;
    }
    for (SelectSubjectCell *row : qAsConst(rows)) {
        // Tree rows show the subject name alone; search copies show category->region->subject.
        const QString label = row == treeRow ? row->subjectName()
                                             : row->categoryName() + QStringLiteral("->") + row->regionName()
                + QStringLiteral("->") + row->subjectName();
        row->setCellData(row->cellId(), row->localPath(), row->subjectName(), row->downlink(), state);
        row->setLabelText(label);
    }
}

void SelectSubjectsDialog::downloadFile(QString urlpath, int type)
{
    // Set before the checks; each failure below goes through downloadFailed, which clears it
    // again.
    m_downloading = true;
    m_kind = type;
    // Example: a link ending in install_ab.zip becomes installnew_ab.zip, and packageName gives
    // installnew_ab, or an empty name if that segment is not a plain file name.
    m_packageUrl = type == kPackageKind ? SubjectPackage::packageUrl(urlpath) : urlpath;
    m_packageName = SubjectPackage::packageName(m_packageUrl);
    // Only Catalogue mode needs the name, since it names the target folder; Package mode installs
    // into DataFolder itself.
    if (m_loadMode == Load::Catalogue && m_packageName.isEmpty()) {
        qCWarning(lcServices).noquote() << QStringLiteral("downloadFile: no usable package name in [%1]").arg(m_packageUrl);
        downloadFailed(QStringLiteral("该科目的下载地址无效，请稍后再试。"));
        return;
    }
    qCDebug(lcServices).noquote() << QStringLiteral("downloadFile:") << m_packageFolder;
    qCDebug(lcServices).noquote() << QStringLiteral("访问地址url：") << m_packageUrl;
    // A non-zero result means the download could not start; m_pending is set only after that
    // check, so an early failure leaves no request marked as in flight.
    if (m_net->downloadFile(m_packageUrl, m_packageFolder) != 0) {
        qCWarning(lcServices).noquote() << QStringLiteral("打开[%1]文件失败").arg(m_net->getErrorString());
        downloadFailed(QStringLiteral("无法保存下载的科目数据，请检查磁盘空间和权限。"));
        return;
    }
    m_pending = Pending::Package;
}

void SelectSubjectsDialog::updateDataReadProgress(qint64 current, qint64 total)
{
    if (!ByteProgress::show(*ui->progressBar, current, total))
        return;
    // In Package mode the bar's text is repeated in the title, since the small window has no tree
    // to show progress.
    if (m_loadMode == Load::Package)
        ui->label_title->setText(QStringLiteral("正在下载科目请稍候：%1...").arg(ui->progressBar->text()));
}

void SelectSubjectsDialog::httpFinished(const QString &path)
{
    m_pending = Pending::None;
    // Any other kind of download ends here without an install.
    if (m_kind != kPackageKind)
        return;
    // Catalogue mode installs into data/<package name>; the other modes install into DataFolder.
    const QString target = m_loadMode == Load::Catalogue ? SubjectPackage::localFolder(m_packageName) : SubjectPackage::DataFolder;
    ui->progressBar->setRange(0, 100);
    if (m_loadMode == Load::Package)
        ui->label_title->setText(QStringLiteral("正在安装科目，请稍候……"));
    // Deleting an earlier installer stops and waits for its job before a new one starts.
    delete m_installer;
    m_installer = new PackageInstaller(path, target, SqliteClass::bankKey(), this);
    // The installer reports 10, 50, 80 and 100 as its steps complete, and these values drive the
    // bar.
    connect(m_installer, &PackageInstaller::sendProgress, ui->progressBar, &QProgressBar::setValue);
    connect(m_installer, &PackageInstaller::sendInstalled, this, &SelectSubjectsDialog::receiveInstalled);
    m_installer->start();
}

void SelectSubjectsDialog::receiveInstalled(bool ok, QString message, QString detail)
{
    // The installer is detached from m_installer before deleteLater, so the destructor cannot
    // delete it a second time; its target is read first.
    PackageInstaller *installer = m_installer;
    m_installer = nullptr;
    const QString target = installer ? installer->target() : QString();
    if (installer)
        installer->deleteLater();
    if (!ok) {
        qCWarning(lcServices).noquote() << QStringLiteral("SelectSubjectsDialog: install failed:") << detail;
        downloadFailed(QStringLiteral("科目安装失败：%1。").arg(message));
        return;
    }
    // The configured bank path is written only after a complete install, then the download flag is
    // cleared and the path announced.
    PublicData::getPublicData()->setConfigValue(ConfigKeys::DBPath, target);
    m_downloading = false;
    emit sendCurrentDBPath(target);
}

void SelectSubjectsDialog::downloadFailed(const QString &message)
{
    // Clears the flag, resets the bar, restores the failed row's label from disk and forgets its
    // id, so the row can be tried again.
    m_downloading = false;
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    if (m_loadMode == Load::Package)
        ui->label_title->setText(QStringLiteral("科目下载失败"));
    refreshRows(m_downloadCellId);
    m_downloadCellId = -1;
    showMessage(message);
}

void SelectSubjectsDialog::receiveDeleteSubject(QString datapaht)
{
    const QString current = PublicData::getPublicData()->getConfigValue(ConfigKeys::DBPath);
    // Anything but a direct child of data, data itself or the configured folder is refused with
    // -1.
    const int result = SubjectPackage::removeSubjectFolder(datapaht, current);
    // Rows on the deleted path are refreshed even when the removal failed, so they show what is
    // really on disk.
    for (SelectSubjectCell *row : qAsConst(m_rows)) {
        if (row->localPath() == datapaht)
            refreshRows(row->cellId());
    }
    if (result != 0)
        showMessage(QStringLiteral("删除科目失败，请关闭正在使用该科目的程序后重试。"));
}

QString SelectSubjectsDialog::searchWhileLoadingText()
{
    return QStringLiteral("科目列表还在加载，请稍候再搜索。");
}

QString SelectSubjectsDialog::searchWithoutCatalogueText()
{
    return QStringLiteral("科目列表没有加载成功，无法搜索。请按“重试”重新加载科目列表。");
}

void SelectSubjectsDialog::showMessage(const QString &message)
{
    // Kept so lastMessage() can report the most recent notice.
    m_lastMessage = message;
    UserNotice::showIn(m_messageBox, {message, nullptr, m_skinColor});
}

void SelectSubjectsDialog::on_pushButton_exit_clicked()
{
    // With no download running the dialog closes at once; otherwise the user is asked first.
    if (!m_downloading) {
        close();
        return;
    }
    if (!m_exitConfirm) {
        // Created once without a parent and reused on later clicks; the destructor deletes it.
        m_exitConfirm = new ChoiceDialog(nullptr);
        connect(m_exitConfirm, &ChoiceDialog::sendOk, this, &SelectSubjectsDialog::receiveChoiceDialogExitOk);
    }
    m_exitConfirm->setTitle(QStringLiteral("提示"));
    m_exitConfirm->setMessage(QStringLiteral("正在下载科目，您确定退出吗？"));
    m_exitConfirm->setButtonColor(m_skinColor);
    m_exitConfirm->show();
}

void SelectSubjectsDialog::receiveChoiceDialogExitOk()
{
    close();
}

void SelectSubjectsDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the completion list when it is open, otherwise the dialog as its close
    // button does (asking first while a download runs).
    if (event->key() == Qt::Key_Escape) {
        // Visibility is read before keyPressDeal, since handling Escape may close the list; only
        // an Escape that found no open list closes the dialog.
        QListView *popup = ui->lineEdit_subject->popup();
        const bool listOpen = popup && popup->isVisible();
        ui->lineEdit_subject->keyPressDeal(event);
        if (!listOpen)
            on_pushButton_exit_clicked();
        return;
    }
    ui->lineEdit_subject->keyPressDeal(event);
    // Return or Enter runs the search only when the line edit reports that its completion is done.
    if (ui->lineEdit_subject->isCompleted()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        on_pushButton_searchsubject_clicked();
}

void SelectSubjectsDialog::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    ui->lineEdit_subject->movePopup();
}
