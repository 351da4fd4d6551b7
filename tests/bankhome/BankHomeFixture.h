#pragma once
// What the bank-home tests share: widget-test set-up, a program folder with its Config.ini
// and a fresh copy of the data-layer test bank, chapters practised at given times, and
// screenshots.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>

class QWidget;

namespace BankFixture {
class TemplateBank;
}
namespace ShellFixtures {
class ProgramFolder;
}

namespace BankHomeFixture {

// Resources, desktop defaults, no quit on the last window, quiet style-sheet noise.
void initTest();

// A temporary program folder (the current directory) with Config.ini and a fresh copy of the
// test bank (its template written once per test program) open as its bank; closed at the end.
class Bank
{
public:
    // config: "Section/Key" → value; Remove/Type is "2" unless the map names it.
    explicit Bank(const QMap<QString, QString> &config = {});
    ~Bank();
    bool isOpen() const { return m_open; }
    QString folder() const;
    QString bankPath() const;
    QString config(const QString &key) const;
    bool writeConfig(const QMap<QString, QString> &values) const;

private:
    std::unique_ptr<ShellFixtures::ProgramFolder> m_program;
    std::unique_ptr<BankFixture::TemplateBank> m_bank;
    bool m_open = false;
};

// Adds a third-level chapter under chapter 2 with one group and one question, answered at the
// given time (status "2"); returns the chapter's id (1000 + n).
int addPractisedChapter(int n, const QDateTime &answered, const QString &questionText = QString());

// Saves a picture of the widget in the program's picture folder (TestSupport::shotFolder()).
QString screenshot(QWidget *widget, const QString &name);

} // namespace BankHomeFixture
