/*
 * Keeps the program's one module set as a static made on first use, and maps each single module to
 * the sysConfig key that records it.
 */
#include "core/ModuleSet.h"

ModuleSet &ModuleSet::current()
{
    static ModuleSet set;
    return set;
}

QString ModuleSet::storedKey(Module module)
{
    switch (module) {
    case Module::QuestionBank:
        return QStringLiteral("sysGoodsHave2");
    case Module::PredictedPapers:
        return QStringLiteral("sysGoodsHave4");
    case Module::Video:
        return QStringLiteral("sysGoodsHave1");
    case Module::SecretPapers:
        return QStringLiteral("sysGoodsHave7");
    case Module::TestSites:
        return QStringLiteral("sysGoodsHave8");
    case Module::CircledPapers:
        return QStringLiteral("sysGoodsHave9");
    }
    // Reached only for a value that names no single module.
    return QString();
}
