/*
 * Turns a failed step of the bank, its files or the settings into the sentence the user reads, and
 * offers the data repair when the bank is damaged. A table gives each Step a log name, a kind and
 * the two halves of the sentence. reason() supplies the middle from the FailureCause and the file
 * involved, mostly through CauseWords. Bank errors become a cause through FailureCauses. tell,
 * meet, forBox and partForBox log the error and then either hand a damaged bank to the single
 * RepairOffer or build the text. RepairOffer asks at most once until forget() runs after
 * bankReplaced.
 */
#include "widgets/FailureWords.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include "core/BankReader.h"
#include "core/SqliteClass.h"
#include "platform/CauseWords.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/Logging.h"
#include "widgets/Theme.h"
#include "widgets/UserNotice.h"

namespace FailureWords {

namespace {
// Kind selects reason()'s wording for an unknown cause: Read for database reads, FileRead for
// reading a file, Open for opening the bank, Write and File for the rest. Every File step also has
// its own list in causesOf, while Write steps share the bank list.
enum class Kind { Write, File, FileRead, Open, Read };

// What each step is to the user: what failed, and what it means for what the user has.
struct Row {
    // The key rowOf looks for; the first row with this step wins.
    Step step;
    // Latin-1 name written to the log and returned by name().
    const char *name;
    Kind kind;
    // Starts the sentence, and the repair question too.
    const char *head; // what failed
    // Follows the reason after a full stop; an empty tail ends the sentence at the reason.
    const char *tail; // what it means (may be empty)
};

// clang-format off
const Row kRows[] = {
    {Step::SaveAnswer,           "SaveAnswer",           Kind::Write, "答题记录没有保存",               "练习可以继续，但本页的答案不会被记住。"},
    {Step::ClearRecords,         "ClearRecords",         Kind::Write, "记录没有清除",                   "本节的记录没有改变。"},
    {Step::SaveChapterChoice,    "SaveChapterChoice",    Kind::Write, "章节选择没有保存",               "下次打开时仍是原来的选择。"},
    {Step::SaveExamCounts,       "SaveExamCounts",       Kind::Write, "题目数量没有保存",               "下次打开时仍是原来的数量。"},
    {Step::SaveExamDate,         "SaveExamDate",         Kind::Write, "考试时间没有保存",               "请在问题解决后重新设置。"},
    {Step::SaveLessonProgress,   "SaveLessonProgress",   Kind::Write, "该视频的下载和播放进度没有保存", ""},
    {Step::SaveExamReport,       "SaveExamReport",       Kind::Write, "本次考试的报告没有保存到学习记录中", ""},
    {Step::DeleteLearningRecord, "DeleteLearningRecord", Kind::Write, "学习记录没有删除",               ""},
    {Step::SaveSearchHistory,    "SaveSearchHistory",    Kind::Write, "查找记录没有保存",               "查找可以继续，但这次的关键字不会留在查找记录中。"},
    {Step::SaveSyncRecords,      "SaveSyncRecords",      Kind::Write, "下载的同步数据没有导入",         "本次没有上传任何记录，下次同步将重新下载。"},
    {Step::SaveSyncState,        "SaveSyncState",        Kind::Write, "数据已上传，但同步状态没有保存", "下次同步将重新上传这些记录。"},
    {Step::SavePhone,            "SavePhone",            Kind::Write, "手机号没有保存",                 "本次提交仍使用原来的手机号。"},
    {Step::SaveSettings,         "SaveSettings",         Kind::File,  "设置没有保存",                   ""},
    {Step::Backup,               "Backup",               Kind::File,  "备份失败",                       "原来的备份没有改变。"},
    {Step::Restore,              "Restore",              Kind::File,  "还原失败",                       "题库没有改变。"},
    {Step::RepairCheck,          "RepairCheck",          Kind::File,  "数据修复没有开始",               "题库没有改变，也没有下载任何数据。"},
    {Step::RepairDownload,       "RepairDownload",       Kind::File,  "数据包下载失败",                 "题库没有改变。"},
    {Step::RepairUnpack,         "RepairUnpack",         Kind::File,  "数据包解压失败",                 "题库没有改变。"},
    {Step::RepairPackage,        "RepairPackage",        Kind::File,  "数据包不能用于修复这个题库",     "题库没有改变。"},
    {Step::RepairCopy,           "RepairCopy",           Kind::File,  "备份数据库失败",                 "题库没有改变。"},
    {Step::RepairRescue,         "RepairRescue",         Kind::File,  "修复损坏的题库失败",             "题库没有改变。"},
    {Step::RepairMerge,          "RepairMerge",          Kind::File,  "数据合并失败",                   "题库没有改变。"},
    {Step::RepairImages,         "RepairImages",         Kind::File,  "拷贝图片失败",                   "题库没有改变。"},
    {Step::RepairPutInPlace,     "RepairPutInPlace",     Kind::File,  "还原数据库失败",                 "题库没有改变。"},
    {Step::OpenBank,             "OpenBank",             Kind::Open,  "题库没有打开",                   ""},
    {Step::ReadVideoList,        "ReadVideoList",        Kind::FileRead, "视频列表没有读出",            "添加视频后将重新保存列表。"},
    {Step::SaveVideoList,        "SaveVideoList",        Kind::File,  "视频列表没有保存",               "这次的改动下次打开时不会出现。"},
    {Step::ReadRecentChapters,   "ReadRecentChapters",   Kind::Read,  "最近的学习记录未能读出",         ""},
    {Step::ReadCounts,           "ReadCounts",           Kind::Read,  "做题数量未能读出",               ""},
    {Step::ReadChapters,         "ReadChapters",         Kind::Read,  "章节未能读出",                   ""},
    {Step::ReadSections,         "ReadSections",         Kind::Read,  "本章的小节未能读出",             ""},
    {Step::ReadRecords,          "ReadRecords",          Kind::Read,  "记录未能读出",                   ""},
    {Step::ReadLearningRecords,  "ReadLearningRecords",  Kind::Read,  "学习记录未能读出",               ""},
    {Step::ReadLearningRecord,   "ReadLearningRecord",   Kind::Read,  "该学习记录未能读出",             ""},
    {Step::ReadPapers,           "ReadPapers",           Kind::Read,  "试卷列表未能读出",               ""},
    {Step::ReadPaper,            "ReadPaper",            Kind::Read,  "试卷未能从题库中读出",           ""},
    {Step::ReadTestSites,        "ReadTestSites",        Kind::Read,  "考点未能读出",                   ""},
    {Step::Search,               "Search",               Kind::Read,  "查找没有完成",                   "列出的只是已找到的题目。"},
    {Step::ReadChapterCounts,    "ReadChapterCounts",    Kind::Read,  "已选章节的题目数量未能读出",     ""},
    {Step::ReadExamTypes,        "ReadExamTypes",        Kind::Read,  "考试的题型未能读出",             ""},
    {Step::ReadSyncJournal,      "ReadSyncJournal",      Kind::Read,  "需要同步的记录未能读出",         "本次没有上传任何记录。"},
    {Step::ReadSubject,          "ReadSubject",          Kind::Read,  "题库所属的科目未能读出",         ""},
    {Step::ReadModules,          "ReadModules",          Kind::Read,  "题库的模块设置未能读出，题库等模块暂不显示", ""},
};
// clang-format on

const Row &rowOf(Step step)
{
    // Linear search over the short table.
    for (const Row &row : kRows) {
        if (row.step == step)
            return row;
    }
    // A step missing from the table falls back to the first row's words.
    return kRows[0];
}

// What the file at place is to the user, by its name.
QString nounOf(const QString &place)
{
    // Only the file name counts, so the same file in any folder gets the same noun. The bank and
    // backup names match exactly; the settings name matches case-insensitively.
    const QString name = QFileInfo(place).fileName();
    if (name == QLatin1String("DarezedAD.db"))
        return QStringLiteral("题库文件");
    if (name == QLatin1String("BKDarezedAD.db"))
        return QStringLiteral("备份文件");
    if (name.compare(QLatin1String("Config.ini"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("设置文件");
    if (name == QLatin1String("config.xml"))
        return QStringLiteral("视频列表文件");
    // The checks run in order, so a zip whose name starts like the bank's is still called a data
    // package.
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return QStringLiteral("数据包");
    if (name.startsWith(QLatin1String("DarezedAD")))
        return QStringLiteral("题库的临时文件");
    // Only an unrecognised name touches the file system, to tell a folder from a file.
    if (QFileInfo(place).isDir())
        return QStringLiteral("文件夹");
    return QStringLiteral("文件");
}

// Why, in words: the cause with the place it was met (the words of the causes are the one
// table both programs tell, platform/CauseWords.h; the bank's own remedies are added here).
QString reason(Kind kind, FailureCause cause, const QString &place)
{
    const QString noun = nounOf(place);
    switch (cause) {
    case FailureCause::Damaged:
        // Damage to the bank file, or damage with no place, names the repair as the remedy. Damage
        // to any other file falls through to the shared words with that file's noun.
        if (noun == QStringLiteral("题库文件") || place.isEmpty())
            return QStringLiteral("题库文件已损坏，请使用“数据修复”修复题库");
        break;
    case FailureCause::Held:
        // A held file is always spoken of as the bank, whatever the place.
        return CauseWords::why(cause, QStringLiteral("题库"), place);
    case FailureCause::Unknown:
        // An unknown cause on a database read suggests reopening the bank, then repair. File reads
        // ask CauseWords for the read wording.
        if (kind == Kind::Read)
            return QStringLiteral("题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库");
        if (kind == Kind::FileRead)
            return CauseWords::why(cause, noun, place, CauseWords::Act::Read);
        // A failure of the bank named nowhere else is its file's.
        return CauseWords::why(cause, place.isEmpty() ? QStringLiteral("题库文件") : noun, place,
                               kind == Kind::Open ? CauseWords::Act::Open : CauseWords::Act::Write);
    default:
        break;
    }
    // Every other cause, and damage outside the bank file, uses the shared words with the file's
    // noun.
    return CauseWords::why(cause, noun, place);
}

QString bankFile()
{
    // The bank's path, given to FailureCauses as the place of every bank error.
    return BankReader::dataDir() + QStringLiteral("/DarezedAD.db");
}

// The cause a bank file step's result stands for, where the step found none itself.
FileFailure causeOfResult(const BankFileOutcome &outcome)
{
    // A cause the step found itself wins over its result.
    if (outcome.cause != FailureCause::Unknown)
        return {outcome.cause, outcome.place};
    switch (outcome.result) {
    case BankFileResult::Busy:
        return {FailureCause::Held, outcome.place};
    case BankFileResult::Damaged:
        return {FailureCause::Damaged, outcome.place};
    case BankFileResult::DiskFull:
        return {FailureCause::DiskFull, outcome.place};
    case BankFileResult::NotWritable:
        return {FailureCause::NoPermission, outcome.place};
    case BankFileResult::Changed:
        return {FailureCause::Changed, outcome.place};
    case BankFileResult::InUse:
        return {FailureCause::InUse, outcome.place};
    case BankFileResult::Missing:
        return {FailureCause::Missing, outcome.place};
    // Done and Failed carry no cause of their own and stay Unknown.
    case BankFileResult::Done:
    case BankFileResult::Failed:
        break;
    }
    return {FailureCause::Unknown, outcome.place};
}
} // namespace

QVector<Step> allSteps()
{
    // One step per table row, in table order.
    QVector<Step> steps;
    for (const Row &row : kRows)
        steps << row.step;
    return steps;
}

QString name(Step step)
{
    return QString::fromLatin1(rowOf(step).name);
}

bool isRead(Step step)
{
    // Only Kind::Read counts; FileRead steps do not.
    return rowOf(step).kind == Kind::Read;
}

QVector<FailureCause> causesOf(Step step)
{
    using C = FailureCause;
    // What the bank's database can refuse, and what the file system says of its file.
    const QVector<C> bank{C::Unknown,  C::ReadOnlyFile, C::ReadOnlyFolder, C::NoPermission, C::ReadOnlyDisk, C::DiskFull,
                          C::Damaged,  C::Held,         C::Unreadable,     C::Missing,      C::FolderMissing, C::FileInPlace};
    // What a copy of a bank file meets besides.
    const QVector<C> copy{C::Unknown,  C::ReadOnlyFile, C::ReadOnlyFolder, C::NoPermission, C::ReadOnlyDisk, C::DiskFull,
                          C::Damaged,  C::Held,         C::Unreadable,     C::Missing,      C::FolderMissing, C::FileInPlace,
                          C::InUse};
    // Every File step has its own list here; the rest fall to the defaults below.
    switch (step) {
    case Step::SaveSettings:
        return {C::Unknown, C::ReadOnlyFile, C::ReadOnlyFolder, C::NoPermission, C::ReadOnlyDisk, C::DiskFull, C::FolderMissing,
                C::FileInPlace};
    case Step::Backup:
        return copy;
    case Step::Restore:
        // A restore also meets a changed bank, a folder or link in the file's place, and a package
        // of another subject.
        return copy + QVector<C>{C::Changed, C::FolderInPlace, C::BrokenLink, C::LinkLoop, C::OtherSubject};
    case Step::RepairCheck:
        return {C::ReadOnlyFile, C::ReadOnlyFolder, C::NoPermission, C::Unreadable, C::ReadOnlyDisk, C::FolderInPlace,
                C::BrokenLink, C::LinkLoop, C::Missing, C::FolderMissing, C::FileInPlace};
    case Step::RepairPackage:
        // Another subject's, or a package whose bank does not open.
        return {C::OtherSubject, C::Damaged};
    case Step::RepairUnpack:
        // Besides the folder: a package that cannot be unpacked.
        return {C::Unknown, C::ReadOnlyFolder, C::NoPermission, C::ReadOnlyDisk, C::DiskFull, C::FolderMissing, C::FileInPlace,
                C::Damaged};
    case Step::RepairDownload:
    case Step::RepairImages:
        return {C::Unknown, C::ReadOnlyFolder, C::NoPermission, C::ReadOnlyDisk, C::DiskFull, C::FolderMissing, C::FileInPlace};
    case Step::RepairCopy:
    case Step::RepairRescue:
    case Step::RepairMerge:
        return copy;
    case Step::RepairPutInPlace:
        return copy + QVector<C>{C::Changed};
    case Step::OpenBank:
        return {C::Unknown, C::Damaged, C::WrongKey, C::Held, C::Unreadable, C::FolderInPlace, C::BrokenLink, C::LinkLoop,
                C::FileInPlace};
    case Step::ReadVideoList:
        return {C::Unknown, C::Damaged, C::Unreadable, C::FolderInPlace};
    case Step::SaveVideoList:
        return {C::Unknown, C::ReadOnlyFile, C::ReadOnlyFolder, C::NoPermission, C::ReadOnlyDisk, C::DiskFull, C::FolderMissing,
                C::FolderInPlace, C::FileInPlace};
    default:
        break;
    }
    // Database reads get the read list; every other step gets the bank's list.
    if (isRead(step))
        return {C::Unknown, C::Damaged, C::Held, C::Unreadable, C::Missing};
    return bank;
}

QString text(Step step, FailureCause cause, const QString &place)
{
    const Row &row = rowOf(step);
    // The sentence is head, a full-width colon, the reason, a full-width stop, then the tail.
    // Example: SaveChapterChoice with DiskFull gives its head, the disk-full words, and the tail
    // about keeping the old choice.
    return QString::fromUtf8(row.head) + QStringLiteral("：") + reason(row.kind, cause, place) + QStringLiteral("。")
        + QString::fromUtf8(row.tail);
}

QString text(Step step, const FileFailure &failure)
{
    return text(step, failure.cause, failure.place);
}

FileFailure causeOf(const BankError &error)
{
    // Every bank error is placed at the bank file.
    return FailureCauses::ofBankError(error, bankFile());
}

QString settingsNotSaved(const QStringList &names, const FileFailure &failure)
{
    const QString general = text(Step::SaveSettings, failure);
    // Names are quoted and duplicates dropped, keeping the order of first appearance.
    QStringList quoted;
    for (const QString &name : names) {
        const QString one = QStringLiteral("“%1”").arg(name);
        if (!quoted.contains(one))
            quoted << one;
    }
    // With no names, the general sentence is returned as it is.
    if (quoted.isEmpty())
        return general;
    // "设置没有保存：…" with the settings named after its first word.
    return QStringLiteral("设置") + quoted.join(QStringLiteral("、")) + general.mid(2);
}

QString text(Step step, const BankError &error)
{
    return text(step, causeOf(error));
}

QString text(Step step, const BankFileOutcome &outcome)
{
    return text(step, causeOfResult(outcome));
}

void tell(QWidget *page, Step step, const BankError &error)
{
    // The raw error text and code are logged first on every path.
    qCWarning(lcWidgets).noquote() << name(step) << error.text << error.code;
    const FileFailure cause = causeOf(error);
    // A damaged bank is told only by the repair question, not also by a notice.
    if (cause.cause == FailureCause::Damaged) {
        RepairOffer::instance().offer(page, step);
        return;
    }
    // Without a page the notice gets no parent window.
    UserNotice::show({text(step, cause), page ? page->window() : nullptr, Theme::current().color()});
}

QString meet(QWidget *page, Step step, const BankError &error)
{
    qCWarning(lcWidgets).noquote() << name(step) << error.text << error.code;
    const FileFailure cause = causeOf(error);
    // Unlike forBox, the text is returned even when the repair is offered, so the caller can still
    // show it in place.
    if (cause.cause == FailureCause::Damaged)
        RepairOffer::instance().offer(page, step);
    return text(step, cause);
}

QString forBox(QWidget *page, Step step, const BankError &error)
{
    qCWarning(lcWidgets).noquote() << name(step) << error.text << error.code;
    const FileFailure cause = causeOf(error);
    if (cause.cause == FailureCause::Damaged) {
        RepairOffer::instance().offer(page, step);
        // An empty text means the repair question has already spoken.
        return QString();
    }
    return text(step, cause);
}

QString partForBox(QWidget *page, Step step, const BankError &error, const QString &failed, const QString &shown)
{
    qCWarning(lcWidgets).noquote() << name(step) << error.text << error.code;
    const FileFailure cause = causeOf(error);
    if (cause.cause == FailureCause::Damaged) {
        RepairOffer::instance().offer(page, step);
        return QString();
    }
    // The caller's own head and tail surround the step's reason, with the same separators text()
    // uses.
    return failed + QStringLiteral("：") + reason(rowOf(step).kind, cause.cause, cause.place) + QStringLiteral("。") + shown;
}

RepairOffer::RepairOffer(QObject *parent)
    : QObject(parent)
{
    // A bank put in place (a restore, a repair) is another bank: its damage is told anew.
    connect(SqliteClass::getSqliteClass(), &SqliteClass::bankReplaced, this, [this] { forget(); }, Qt::QueuedConnection);
}

RepairOffer &RepairOffer::instance()
{
    // The QPointer empties if the offer is deleted, and a new one is then made; the application
    // object owns it.
    static QPointer<RepairOffer> offer;
    if (!offer)
        offer = new RepairOffer(QCoreApplication::instance());
    return *offer;
}

bool RepairOffer::offer(QWidget *page, Step step)
{
    // Once offered, later damage gets no question until forget(); false tells the caller that no
    // question was made.
    if (m_offered)
        return false;
    m_offered = true;
    auto *question = new ChoiceDialog(page ? page->window() : nullptr);
    // Each question deletes itself on close; m_offered is not reset with it.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setTitle(QStringLiteral("提示"));
    question->setButtonColor(Theme::current().color());
    question->setOkText(QStringLiteral("数据修复"));
    question->setMessage(QString::fromUtf8(rowOf(step).head)
                         + QStringLiteral("：题库文件已损坏。现在用“数据修复”修复吗？能读出的学习记录都会保留。"));
    // OK is passed on as repairWanted; whoever listens runs the repair.
    connect(question, &ChoiceDialog::sendOk, this, &RepairOffer::repairWanted);
    question->show();
    question->raise();
    return true;
}

} // namespace FailureWords
