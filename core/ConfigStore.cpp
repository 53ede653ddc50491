#include "core/ConfigStore.h"

#include "platform/core/Registry.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr double Hour = 1.0 / 24;

constexpr ConfigKeyInfo Keys[] = {
    // The new-study command stores "Memory card" when it finds it empty.
    {"acquisition/source", ConfigKind::Text, "", "Memory card", 0.0},
    // Built in; nothing writes it.
    {"acquisition/sourceName", ConfigKind::Text, "kbn01", nullptr, 0.0},
    // Pressure limits in mmHg, as decimal text.
    {"acquisition/AwakePS", ConfigKind::Text, "", "140", 0.0},
    {"acquisition/AwakePD", ConfigKind::Text, "", "90", 0.0},
    {"acquisition/AsleepPS", ConfigKind::Text, "", "120", 0.0},
    {"acquisition/AsleepPD", ConfigKind::Text, "", "80", 0.0},
    // Times of day as a fraction of a day.
    {"acquisition/AwakeInit", ConfigKind::Number, "", nullptr, 8 * Hour},
    {"acquisition/AsleepInit", ConfigKind::Number, "", nullptr, 23 * Hour},
    {"acquisition/SpecialInit", ConfigKind::Number, "", nullptr, 0.0},
    {"acquisition/SpecialEnd", ConfigKind::Number, "", nullptr, 0.0},
    // Intervals between readings.
    {"acquisition/AwakeInterval", ConfigKind::Number, "", nullptr, 5.0},
    {"acquisition/AsleepInterval", ConfigKind::Number, "", nullptr, 0.5 * Hour},
    {"acquisition/SpecialInterval", ConfigKind::Number, "", nullptr, 0.0},
    // The default report heading, always written together.
    {"institution/name", ConfigKind::Text, "", nullptr, 0.0},
    {"institution/department", ConfigKind::Text, "", nullptr, 0.0},
    {"institution/data[0]", ConfigKind::Text, "", nullptr, 0.0},
    {"institution/data[1]", ConfigKind::Text, "", nullptr, 0.0},
    {"institution/logo", ConfigKind::Text, "", nullptr, 0.0},
    {"institution/sign", ConfigKind::Text, "", nullptr, 0.0},
    {"institution/printSign", ConfigKind::Text, "", nullptr, 0.0},
    // Language codes; empty: the user's interface language.
    {"language/application", ConfigKind::Text, "", nullptr, 0.0},
    {"language/report", ConfigKind::Text, "", nullptr, 0.0},
};

} // namespace

std::span<const ConfigKeyInfo> configKeyTable()
{
    return Keys;
}

const ConfigKeyInfo* findConfigKey(const std::string& key)
{
    const auto it = std::find_if(std::begin(Keys), std::end(Keys), [&](const ConfigKeyInfo& row) { return key == row.key; });
    return it == std::end(Keys) ? nullptr : &*it;
}

ConfigStore::ConfigStore(const QString& registryKey) : m_key(registryKey) {}

std::string ConfigStore::defaultConfigValue(const std::string& key) const
{
    const ConfigKeyInfo* row = findConfigKey(key);
    return row ? row->defaultText : "";
}

std::string ConfigStore::readConfigString(const std::string& key) const
{
    const RegistryKey settings(m_key);
    const QString name = QString::fromStdString(key);
    if (settings.valueExists(name)) {
        const std::string value = settings.readString(name).toStdString();
        if (!value.empty())
            return value;
    }
    return defaultConfigValue(key);
}

double ConfigStore::readConfigFloat(const std::string& key) const
{
    const RegistryKey settings(m_key);
    const QString name = QString::fromStdString(key);
    return settings.valueExists(name) ? settings.readFloat(name) : 0.0;
}

void ConfigStore::writeConfigString(const std::string& key, const std::string& value)
{
    RegistryKey settings(m_key);
    settings.writeString(QString::fromStdString(key), QString::fromStdString(value));
    settings.flush();
}

void ConfigStore::writeConfigFloat(const std::string& key, double value)
{
    RegistryKey settings(m_key);
    settings.writeFloat(QString::fromStdString(key), value);
    settings.flush();
}
