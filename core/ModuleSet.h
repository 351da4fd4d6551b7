#pragma once
// The modules the open bank holds, as one set: each is a "sysGoodsHave…" row of the bank's
// sysConfig ("Y" present). The main window reads them when the bank opens (for the video and
// secret papers only in the edition with every module; circled papers take the place of the
// predicted papers); the home screen shows a button per module present.
//
// Threads: the GUI thread's (set at start, read by the pages it builds).

#include <QFlags>
#include <QString>

enum class Module : unsigned {
    QuestionBank = 0x01,    // "sysGoodsHave2"
    PredictedPapers = 0x02, // "sysGoodsHave4"
    Video = 0x04,           // "sysGoodsHave1"
    SecretPapers = 0x08,    // "sysGoodsHave7"
    TestSites = 0x10,       // "sysGoodsHave8"
    CircledPapers = 0x20,   // "sysGoodsHave9"
};
Q_DECLARE_FLAGS(Modules, Module)
Q_DECLARE_OPERATORS_FOR_FLAGS(Modules)

class ModuleSet
{
public:
    // The set of the program (empty until the main window has read the bank).
    static ModuleSet &current();

    Modules modules() const { return m_modules; }
    bool has(Module module) const { return m_modules.testFlag(module); }
    void set(Module module, bool present) { m_modules.setFlag(module, present); }
    void setModules(Modules modules) { m_modules = modules; }
    void clear() { m_modules = {}; }

    // The sysConfig key that stores the module ("sysGoodsHave2" …).
    static QString storedKey(Module module);

private:
    Modules m_modules;
};
