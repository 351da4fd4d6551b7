#include "shell/SkinController.h"

#include "core/PublicData.h"
#include "core/PublicIniData.h"

namespace {
// Writes a setting only when it changes: each write replaces Config.ini and syncs it to disk.
void writeSetting(const QString &key, const QString &value)
{
    ConfigIni ini;
    if (ini.value(key).toString() != value)
        ini.setValue(key, value);
}
} // namespace

SkinController::SkinController(QObject *parent)
    : QObject(parent)
{
}

const Skin &SkinController::load()
{
    PublicData *data = PublicData::getPublicData();
    const QString stored = ConfigIni().value(ConfigKeys::SkinImage).toString();
    m_skin.name = data->knownSkinName(stored);
    const SkinColors *colors = data->skinTable.value(m_skin.name);
    m_skin.color = colors->mainColor;
    m_skin.light = colors->lightColor;
    data->skinName = m_skin.name;
    data->mainColor = m_skin.color;
    data->lightColor = m_skin.light;
    Theme::current().use(m_skin);
    return m_skin;
}

void SkinController::choose(const Skin &skin)
{
    m_skin = skin;
    PublicData *data = PublicData::getPublicData();
    data->lightColor = skin.light;
    data->skinColor = skin.color;
    writeSetting(ConfigKeys::SkinColor, skin.color);
    writeSetting(ConfigKeys::SkinImage, skin.name);
    Theme::current().use(skin);
    emit skinChanged(skin);
}
