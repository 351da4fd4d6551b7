#pragma once
// What happens when studydesk starts, without a widget: where the bank lies, its open (on a
// thread of its own while the window prepares, then taken over), the versions raised, the
// modules the bank offers, whether the synchronisation runs at start and the updater's hand-over.
// The main window owns one, connects its signals and shows what they say; a test drives it alone.
//
// start() runs on the GUI thread and emits, in this order, one of:
//   catalogueWanted()                                    no usable bank in the configured folder
//                                                        or in "./data"
//   bankOpening(), bankFailed(failure), catalogueWanted() the bank did not open (the file
//                                                        stays as it is: its records may be
//                                                        recovered); failure: its cause, which
//                                                        the window words (FailureWords), and
//                                                        the open's result code
//   bankOpening(), modulesAbsent(modules), bankOpened() [, synchronisationWanted()]
// bankOpening() comes while the key of the bank is derived on the other thread: what needs no
// bank is done then. The slots connected run before start() goes on (bankFailed may wait for
// the user: the catalogue follows once it returns).

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "core/BankResult.h"
#include "core/FailureCause.h"
#include "core/Kinds.h"
#include "core/ModuleSet.h"

class QTimer;

class StartUpController : public QObject
{
    Q_OBJECT
public:
    // Why the bank did not open. What the user reads is FailureWords::text(Step::OpenBank,
    // cause); the open's result code decides what is offered (a damaged bank: 数据修复); the data
    // layer's own text goes to the log only.
    struct OpenFailure {
        FileFailure cause;
        int code = -1;
        QString logText;
        BankError::Kind kind() const { return BankError::kindOf(code); }
    };
    // What start() ended in.
    enum class Result { Window, Catalogue };
    // How long after start the updater's hand-over waits (the updater may still be running).
    static constexpr int kUpdaterDelayMs = 15000;

    explicit StartUpController(QObject *parent = nullptr);
    ~StartUpController() override;

    // The bank folder start() looks in first (Data/DBPath, "./data" when none is set); start()
    // leaves the folder it opened (or chose) here.
    void setBankFolder(const QString &folder) { m_folder = folder; }
    QString bankFolder() const { return m_folder; }
    // Whether the main window offers the synchronisation (its button is there): without it no
    // synchronisation runs at start.
    void setSynchronisationOffered(bool offered) { m_syncOffered = offered; }

    Result start();
    // start() in two steps, for a start spread over turns of the event loop: begin() up to
    // bankOpening() (false when it ended in catalogueWanted(): nothing follows), finish() the
    // rest (the open taken over, the modules, bankOpened()). What the caller does between them
    // runs while the bank's key is derived, as the slots of bankOpening() do.
    bool begin();
    Result finish();
    // Called by main() once the program runs (single instance claimed), before the main window
    // is made: when the bank folder Config.ini names (or "./data" when it names none) holds a
    // bank and no disc installation is to be taken over, the bank begins to open on its thread
    // at once (SqliteClass::prepareOpen), so its key derivation runs while the window is made
    // and not only from start() on. start() of that folder then takes that open over.
    static void prepareConfiguredBank();

    // The program's version and the configured bank folder of Config.ini (Version/PROGRAM,
    // Data/DBPath) into PublicData, where the request header, the about box and start() read
    // them. The main window calls it once, when it reads its settings.
    static void takeStoredSettings();
    // A disc installation ("subject.ini" beside the program, not taken over yet) names the bank
    // folder once: it becomes Data/DBPath and is returned; otherwise an empty text.
    static QString takeOverDiscInstallation();
    // Built-in versions that the stored ones are raised to at start.
    static const char *const ProgramVersion;
    static const char *const DatabaseVersion;
    static const char *const ImagesVersion;
    // Raises the versions stored in Config.ini to the built-in ones where they are lower.
    static void raiseStoredVersions();
    // Makes a file writable for its owner (the program's files must not be read-only); the
    // log says whether it had to and whether that worked.
    static void makeWritable(const QString &filePath);
    // Opens the bank of folder and takes its settings into PublicData: the edition's settings of
    // Config.ini, the bank file and Config.ini made writable, the open, the question types and
    // the bank's sysConfig rows. Empty when it opened; else why it did not.
    static std::optional<OpenFailure> openBank(const QString &folder);
    // The edition's settings of Config.ini (openBank's first step), taken into InstalledEdition
    // and PublicData: read before the window prepares, as they need no bank.
    static void readEditionSettings();
    // The modules whose buttons go for the bank's sysGoodsHave rows and the edition (circled
    // papers take the place of the predicted papers); ModuleSet::current() is set on the way. A
    // failed read stops there: ok is then false, failure says why, and the modules not decided
    // before it are absent and out of the set (the title bar and the home offer neither).
    static Modules absentModules(Edition edition, bool *ok = nullptr, BankError *failure = nullptr);
    // Puts a new updater ("NewUpdateKestra") in place of the old one; stops the timer of start.
    void takeOverUpdater();

private:
    // openBank after readEditionSettings.
    static std::optional<OpenFailure> openBankFiles(const QString &folder);

signals:
    void catalogueWanted();
    void bankOpening();
    void bankFailed(const StartUpController::OpenFailure &failure);
    void modulesAbsent(Modules absent);
    // The modules the bank offers could not be read (its settings): those not decided are not
    // shown, and the window tells why.
    void modulesNotRead(const BankError &failure);
    void bankOpened();
    void synchronisationWanted();

private:
    QString m_folder;
    bool m_syncOffered = true;
    QTimer *m_updaterTimer = nullptr;
};
