/*
 * Maps each family name fontconfig lists to the Chinese name of its font, read once on the first
 * call to shown(). readChineseNames() walks every font, pairs each family name with its language
 * tag, keeps the one chineseRank() ranks best, and keys all of that font's names to it in lower
 * case.
 */
#include "platform/FontNames.h"

#include <QHash>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace FontNames {
namespace {

// The order in which a font's Chinese names are preferred (fontconfig's language tags).
int chineseRank(const QString &language)
{
    static const QStringList preferred{QStringLiteral("zh-cn"), QStringLiteral("zh-sg"), QStringLiteral("zh"),
                                       QStringLiteral("zh-tw"), QStringLiteral("zh-hk"), QStringLiteral("zh-mo")};
    const int rank = preferred.indexOf(language.toLower());
    if (rank >= 0)
        return rank;
    // Any other "zh" tag ranks after all listed ones, and a non-Chinese tag gets -1; e.g. "zh-TW"
    // gives 3, "zh-Hant" gives 6, "en" gives -1.
    return language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? preferred.size() : -1;
}

// Every name of every font (in lower case: Qt matches families regardless of case) to the
// Chinese name of its font, for the fonts that have one.
QHash<QString, QString> readChineseNames()
{
    QHash<QString, QString> names;
    FcPattern *all = FcPatternCreate();
    FcObjectSet *wanted = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    FcFontSet *fonts = all && wanted ? FcFontList(nullptr, all, wanted) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const FcPattern *font = fonts->fonts[i];
        QStringList families;
        QString chinese;
        int best = -1;
        FcChar8 *value = nullptr;
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &value) == FcResultMatch; ++k) {
            families << QString::fromUtf8(reinterpret_cast<const char *>(value));
            FcChar8 *language = nullptr;
            // A name without a language tag still maps, but cannot be the Chinese name.
            if (FcPatternGetString(font, FC_FAMILYLANG, k, &language) != FcResultMatch)
                continue;
            const int rank = chineseRank(QString::fromLatin1(reinterpret_cast<const char *>(language)));
            // The lowest rank wins: "zh-tw" (3) seen first is replaced by a later "zh-cn" (0).
            if (rank >= 0 && (best < 0 || rank < best)) {
                best = rank;
                chinese = families.last();
            }
        }
        // Fonts with no Chinese name add nothing, so shown() returns their names unchanged.
        if (chinese.isEmpty())
            continue;
        for (const QString &family : qAsConst(families))
            names.insert(family.toLower(), chinese);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (wanted)
        FcObjectSetDestroy(wanted);
    if (all)
        FcPatternDestroy(all);
    return names;
}

} // namespace

QString shown(const QString &family)
{
    static const QHash<QString, QString> chinese = readChineseNames();
    // An unknown family comes back as given, in its own case.
    return chinese.value(family.toLower(), family);
}

} // namespace FontNames
