#pragma once
// The calculator the exam window opens: the desktop's calculator program when one is
// installed, else a small calculator window of our own.
//
// The programs tried are a list of entries, each a program name or absolute path followed by
// its arguments ("gnome-calculator", "xcalc -rpn"), split like a command line but never run
// through a shell. A name is looked up in PATH; the first entry that is installed and starts
// is kept running until the next open() or until the DesktopCalculator goes, which ends it.
// When no entry starts, our own window opens instead; so it does at once where the desktop would
// leave another program's window unusable (X11 without a window manager).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/CalculatorWindow.h"

class QProcess;

// Starts one calculator program and reports whether it started. The desktop's launcher runs
// it as a child process; tests install their own.
class CalculatorLauncher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CalculatorLauncher() override;

    // Starts the program (an absolute path) with the arguments; answers later or at once with
    // started() or failedToStart().
    virtual void start(const QString &program, const QStringList &arguments) = 0;
    // Ends the program it started, if it still runs.
    virtual void stop() = 0;

signals:
    void started();
    void failedToStart();
};

class ProcessCalculatorLauncher : public CalculatorLauncher
{
    Q_OBJECT
public:
    using CalculatorLauncher::CalculatorLauncher;
    ~ProcessCalculatorLauncher() override;

    void start(const QString &program, const QStringList &arguments) override;
    void stop() override;

private:
    QProcess *m_process = nullptr;
};

class DesktopCalculator : public QObject
{
    Q_OBJECT
public:
    explicit DesktopCalculator(QObject *parent = nullptr);
    ~DesktopCalculator() override;

    // The calculators tried when no setting names others, in this order.
    static QStringList defaultPrograms();
    // Parses a setting value: entries separated by ";" (empty entries dropped); an empty value
    // gives the default list.
    static QStringList programsFromSetting(const QString &value);

    void setPrograms(const QStringList &entries);
    // Takes ownership of the launcher.
    void setLauncher(CalculatorLauncher *launcher);
    // How a program name is turned into an absolute path ("" when not installed); by default
    // a PATH look-up.
    void setProgramFinder(std::function<QString(const QString &)> finder);

    // Ends what an earlier open() started, then starts the first calculator that is installed
    // and starts; opens our own window when none does.
    void open();

    // The program running now ("" when none), and our own window while it is open.
    QString runningProgram() const { return m_running; }
    CalculatorWindow *ownWindow() const { return m_window; }

signals:
    // A program started (its absolute path), or our own window opened ("").
    void opened(const QString &program);

private:
    void tryNext();
    void placeBesideOpener();
    void closeAll();

    QStringList m_entries;
    CalculatorLauncher *m_launcher = nullptr;
    std::function<QString(const QString &)> m_finder;
    QList<QPair<QString, QStringList>> m_candidates;
    QString m_trying;
    QString m_running;
    QPointer<CalculatorWindow> m_window;
};
