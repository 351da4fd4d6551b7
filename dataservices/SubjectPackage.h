#pragma once
// Subject packages: the names the catalogue and the installer share, the guarded removal of an
// installed subject, and PackageInstaller, which puts a downloaded package in place off the
// GUI thread.
//
// A package is unpacked into a staging folder beside its target; its inner "images.zip" is
// unpacked there too; the bank "DarezedAD.db" must then open with the bank key. Only then the
// staged files take the target's place (a rename), so a failed install leaves the target and
// Config.ini as they were. The unpacked tree is made durable in one flush (a sync of its file
// system) before anything is renamed, every folder is synced after its rename, and the bank is
// renamed in last, over the old one in one step: after a power cut the subject holds either
// its old bank or the whole new one.

#include <QString>
#include <QObject>

#include <atomic>

namespace SubjectPackage {

// The folder of all subjects, and the one that holds downloaded packages (program folder).
inline const QString DataFolder = QStringLiteral("data");
inline const QString PackageFolder = QStringLiteral("IniFilePath");
inline const QString BankFile = QStringLiteral("DarezedAD.db");

// The catalogue's "downlink" as it is requested: every "install_" becomes "installnew_".
QString packageUrl(const QString &downlink);
// The package name: the last element of the address's path (percent escapes decoded) cut
// before its first "."; empty when that is not one plain file-name segment ("", ".", "..",
// separators, control characters).
QString packageName(const QString &packageUrl);
// "data/" + name, or an empty text when the name is empty.
QString localFolder(const QString &name);
// True when folder holds a bank file that can be one (not empty, whole pages).
bool isInstalled(const QString &folder);
// Puts back what an install interrupted between moving an old folder of the subject aside
// (".replaced-<name>") and moving the new one in; drops such copies whose original is there.
// The number put back.
int restoreReplaced(const QString &folder);

// Removes an installed subject's folder. Only "data/<plain name>" is ever removed, never
// "data" itself nor the folder of currentFolder (the subject in use). 0 when removed or not
// there, -1 when refused or when an entry could not be removed.
int removeSubjectFolder(const QString &folder, const QString &currentFolder);
// Removes the files of the package folder, in name order; -1 at the first that cannot go.
int emptyPackageFolder(const QString &folder);

} // namespace SubjectPackage

class BackgroundJob;

// The install is a job of its own BackgroundJob: sendProgress comes from the install's thread,
// sendInstalled on this object's thread with the install's result.
class PackageInstaller : public QObject
{
    Q_OBJECT
public:
    // package: the downloaded archive (removed after a successful install); target: the
    // subject folder ("data/<name>", or "data" itself for the direct download).
    PackageInstaller(const QString &package, const QString &target, const QString &bankKey,
                     QObject *parent = nullptr);
    ~PackageInstaller() override; // stops and waits

    void start();
    void requestStop() { m_stop = true; }
    bool isRunning() const;
    QString target() const { return m_target; }

signals:
    // 10 started, 50 package unpacked, 80 images unpacked, 100 in place.
    void sendProgress(int value);
    // ok: the subject is in place; otherwise message is for the user, detail for the log.
    void sendInstalled(bool ok, QString message, QString detail);

private:
    struct Outcome {
        bool ok = false;
        QString message;
        QString detail;
    };
    Outcome run();
    bool install(QString *message, QString *detail);
    bool moveIntoPlace(const QString &staging, QString *detail);

    QString m_package;
    QString m_target;
    QString m_key;
    std::atomic<bool> m_stop{false};
    BackgroundJob *m_job;
};
