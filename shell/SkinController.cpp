#include "shell/SkinController.h"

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
    m_skin = Theme::knownSkin(ConfigIni().value(ConfigKeys::SkinImage).toString());
    Theme::current().use(m_skin);
    return m_skin;
}

void SkinController::choose(const Skin &skin)
{
    m_skin = skin;
    writeSetting(ConfigKeys::SkinColor, skin.color);
    writeSetting(ConfigKeys::SkinImage, skin.name);
    Theme::current().use(skin);
    emit skinChanged(skin);
}
