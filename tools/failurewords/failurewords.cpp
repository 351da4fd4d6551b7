// Prints every failure text studydesk can show the user, as the one place that words them makes
// it (widgets/FailureWords.h): a Markdown table of each step with each cause it can meet
// (FailureWords::causesOf), the file or folder a step of that kind names standing in brackets
// where the program fills in the real path.
//
//     ./build/tools/failurewords > failure-texts.md

#include <QCoreApplication>
#include <QTextStream>

#include "core/FailureCause.h"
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
    return 0;
}
