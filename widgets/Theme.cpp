#include "widgets/Theme.h"

#include "core/PublicData.h"
#include "widgets/PracticeColors.h"

Theme::Theme()
{
    PublicData *data = PublicData::getPublicData();
    m_skin.name = PublicData::firstSkinName();
    if (const SkinColors *colors = data->skinTable.value(m_skin.name)) {
        m_skin.color = colors->mainColor;
        m_skin.light = colors->lightColor;
    }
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
    connect(&current(), &Theme::changed, context, apply);
}
