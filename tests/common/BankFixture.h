#pragma once
// The bank of a test: a template bank written once per test program, a fresh copy of it per
// test in a temporary folder, opened through SqliteClass with its question types loaded and
// closed at the end.
//
//     BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
//     void initTestCase() { QVERIFY2(m_bank.build(), qPrintable(m_bank.error())); }
//     void init() { QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error())); }
//     void cleanup() { m_bank.close(); }

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace BankFixture {

// Writes a template bank (DarezedAD.db and images/) into the folder; false with the reason in
// *error (which may be null).
using Builder = bool (*)(const QString &folder, QString *error);

// The demo subject as makebank writes it from tools/demo/zyys.bank.
bool buildDemo(const QString &folder, QString *error);

// The folder of the builder's template, written the first time it is asked for in this test
// program; an empty text (the reason in *error) when it could not be written.
QString templateFolder(Builder builder, QString *error = nullptr);

// Copies the builder's template into folder (replacing what is there) without opening it: the
// bank a program folder holds for a window that opens it itself.
bool copyTemplate(Builder builder, const QString &folder, QString *error = nullptr);

// Copies the bank of templateFolder into folder (replacing what is there) and opens the copy
// through SqliteClass with its question types loaded; false with the reason in *error.
bool openCopy(const QString &templateFolder, const QString &folder, QString *error = nullptr);

// Runs the event loop until every write asked of the bank writer (core/BankWriter.h) is in the
// bank and its result handed over (and the writes those results asked for); false when writes
// still run after msecs.
bool settleWrites(int msecs = 20000);

// While it stands, the bank writer's thread waits before each write (the writes asked queue up);
// open() or its end lets them go.
class WriterGate
{
public:
    WriterGate();
    ~WriterGate();
    WriterGate(const WriterGate &) = delete;
    WriterGate &operator=(const WriterGate &) = delete;
    void open();
};

// While it stands, the bank reader's thread waits before each call of the given name (as the
// bank reader names its calls: "settings", "userRecords"), so that what the call reads comes
// after what the test does meanwhile; the reader's other calls run. open() or its end lets it go.
// A hold made open (holding false) holds nothing.
class ReaderHold
{
public:
    explicit ReaderHold(const char *call, bool holding = true);
    ~ReaderHold();
    ReaderHold(const ReaderHold &) = delete;
    ReaderHold &operator=(const ReaderHold &) = delete;
    void open();
};

class TemplateBank
{
public:
    explicit TemplateBank(Builder builder);
    // Closes the bank if it is still open.
    ~TemplateBank();
    TemplateBank(const TemplateBank &) = delete;
    TemplateBank &operator=(const TemplateBank &) = delete;

    // Writes the template unless this program has written it already.
    bool build();
    // A fresh copy of the template opened: in a new folder of the fixture's temporary folder
    // (the previous copy there is removed), or in the given folder.
    bool openCopy(const QString &folder = QString());
    // Closes the bank.
    void close();

    // The folder of the copy last opened.
    QString folder() const { return m_folder; }
    QString templateFolder() const { return m_template; }
    QString error() const { return m_error; }

private:
    Builder m_builder;
    std::unique_ptr<QTemporaryDir> m_dir; // made when a copy goes to a folder of its own
    QString m_template;
    QString m_folder;
    QString m_error;
    int m_copies = 0;
    bool m_open = false;
};

} // namespace BankFixture
