// Prints every failure text studydesk and Jotpad can show the user, as the places that word them
// make it: a Markdown table of each studydesk step with each cause it can meet
// (widgets/FailureWords.h, FailureWords::causesOf), then one of each Jotpad notice of its note
// store with each kind of failure (jotpad/StoreNotice.h); both tell the causes in the same words
// (platform/CauseWords.h). The file or folder a text names stands in angle brackets where the
// program fills in the real path.
//
//     ./build/tools/failurewords > failure-texts.md

#include <QCoreApplication>
#include <QTextStream>

#include "core/FailureCause.h"
#include "jotpad/StoreNotice.h"
#include "widgets/FailureWords.h"

namespace {
using FailureWords::Step;

// The file or folder a failure of step with cause is met on, as the program names it.
QString placeOf(Step step, FailureCause cause)
{
    const QString data = QStringLiteral("〈数据文件夹〉");
    const QString program = QStringLiteral("〈程序文件夹〉");
    const bool folder = cause == FailureCause::ReadOnlyFolder || cause == FailureCause::DiskFull
        || cause == FailureCause::FolderMissing || cause == FailureCause::FileInPlace;
    switch (step) {
    case Step::SaveSettings:
        return folder ? program : program + QStringLiteral("/Config.ini");
    case Step::Backup:
        return folder ? data : data + QStringLiteral("/BKDarezedAD.db");
    case Step::RepairDownload:
    case Step::RepairUnpack:
        return program + QStringLiteral("/DataRecovery");
    case Step::RepairImages:
        return data + QStringLiteral("/images");
    case Step::ReadVideoList:
    case Step::SaveVideoList:
        return folder ? program : program + QStringLiteral("/config.xml");
    default:
        return folder ? data : data + QStringLiteral("/DarezedAD.db");
    }
}
QString jotpadNotice(jotpad::StoreNotice::Told told)
{
    using T = jotpad::StoreNotice::Told;
    switch (told) {
    case T::Start:
        return QStringLiteral("Start");
    case T::Store:
        return QStringLiteral("Store");
    case T::StoreNotInEditor:
        return QStringLiteral("StoreNotInEditor");
    case T::Delete:
        return QStringLiteral("Delete");
    case T::Order:
        return QStringLiteral("Order");
    case T::Read:
        break;
    }
    return QStringLiteral("Read");
}

QString jotpadFailure(jotpad::NoteFailure kind)
{
    using F = jotpad::NoteFailure;
    switch (kind) {
    case F::NotOpen: return QStringLiteral("NotOpen");
    case F::CannotOpen: return QStringLiteral("CannotOpen");
    case F::ReadOnly: return QStringLiteral("ReadOnly");
    case F::NoPermission: return QStringLiteral("NoPermission");
    case F::Unreadable: return QStringLiteral("Unreadable");
    case F::FolderReadOnly: return QStringLiteral("FolderReadOnly");
    case F::FolderNoPermission: return QStringLiteral("FolderNoPermission");
    case F::DiskReadOnly: return QStringLiteral("DiskReadOnly");
    case F::IsFolder: return QStringLiteral("IsFolder");
    case F::DiskFull: return QStringLiteral("DiskFull");
    case F::Damaged: return QStringLiteral("Damaged");
    case F::Busy: return QStringLiteral("Busy");
    case F::Other: break;
    }
    return QStringLiteral("Other");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << "| Step | Cause | What the user reads |\n|---|---|---|\n";
    for (const Step step : FailureWords::allSteps()) {
        for (const FailureCause cause : FailureWords::causesOf(step)) {
            out << "| " << FailureWords::name(step) << " | " << FailureCauses::name(cause) << " | "
                << FailureWords::text(step, cause, placeOf(step, cause)) << " |\n";
        }
    }
    out << "\n| Jotpad notice | Failure | What the user reads |\n|---|---|---|\n";
    const QString store = QStringLiteral("〈程序文件夹〉/NoteBook.db");
    for (const jotpad::StoreNotice::Told told : jotpad::StoreNotice::allTold()) {
        for (const jotpad::NoteFailure kind : jotpad::StoreNotice::allFailures()) {
            out << "| " << jotpadNotice(told) << " | " << jotpadFailure(kind) << " | "
                << jotpad::StoreNotice::text(told, jotpad::StoreNotice::reason(kind, store)) << " |\n";
        }
    }
    return 0;
}
