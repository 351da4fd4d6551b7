/*
 * Keeps the single Theme, created on first use with the table's first skin, and the fixed skin
 * table it chooses from. use replaces the skin and emits changed only when something differs.
 * follow runs a page's apply at once and again on each changed, so pages read colours from
 * current() instead of storing them.
 */
#include "widgets/Theme.h"

#include "widgets/PracticeColors.h"

const QVector<Skin> &Theme::skins()
{
    // Built once on first call. Its order matters because first() is the default for both
    // knownSkin and the constructor.
    static const QVector<Skin> table = {
        {QStringLiteral("blue"), QStringLiteral("95,182,2,255"), QStringLiteral("239,245,233,255")},
        {QStringLiteral("green"), QStringLiteral("39,153,250,255"), QStringLiteral("239,246,252,255")},
        {QStringLiteral("pink"), QStringLiteral("255,127,167,255"), QStringLiteral("254,242,245,255")},
        {QStringLiteral("back"), QStringLiteral("53,53,53,255"), QStringLiteral("244,244,244,255")},
        {QStringLiteral("skin_5"), QStringLiteral("0, 159, 168,255"), QStringLiteral("236,245,246,255")},
        {QStringLiteral("skin_6"), QStringLiteral("251,65,65,255"), QStringLiteral("250,245,245,255")},
        {QStringLiteral("skin_7"), QStringLiteral("0, 126, 138,255"), QStringLiteral("0, 126, 138,30")},
        {QStringLiteral("skin_8"), QStringLiteral("0, 123, 168,255"), QStringLiteral("0, 123, 168,30")},
    };
    return table;
}

std::optional<Skin> Theme::skinNamed(const QString &name)
{
    for (const Skin &skin : skins()) {
        if (skin.name == name)
            return skin;
    }
    return std::nullopt;
}

Skin Theme::knownSkin(const QString &name)
{
    // For example, knownSkin("red") finds no entry and returns "blue", the table's first skin.
    return skinNamed(name).value_or(skins().first());
}

Theme::Theme()
    : m_skin(skins().first())
{
}

Theme &Theme::current()
{
    static Theme theme;
    return theme;
}

QColor Theme::mainColor() const
{
    return PracticeColors::fromText(m_skin.color);
}

QColor Theme::lightColor() const
{
    return PracticeColors::fromText(m_skin.light);
}

void Theme::use(const Skin &skin)
{
    // Comparing all three fields means repeating the current skin does not re-run every follower.
    if (skin.name == m_skin.name && skin.color == m_skin.color && skin.light == m_skin.light)
        return;
    m_skin = skin;
    emit changed();
}

void Theme::useColor(const QString &color)
{
    use({m_skin.name, color, m_skin.light});
}

void Theme::follow(QObject *context, const std::function<void()> &apply)
{
    apply();
    // With context as the receiver, Qt drops the connection when context is destroyed.
    connect(&current(), &Theme::changed, context, apply);
}
