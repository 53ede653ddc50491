#include "platform/ui/WindowSettings.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Registry.h"

namespace zuvo::ui {

WindowSettings::WindowSettings(const QString& key) : m_key(key) {}

QString WindowSettings::sectionKey(const QString& section) const
{
    return m_key.isEmpty() ? section : m_key + QLatin1Char('\\') + section;
}

QString WindowSettings::readString(const QString& section, const QString& name, const QString& defaultValue) const
{
    const RegistryKey key(sectionKey(section));
    try {
        switch (key.kindOf(name)) {
        case RegistryKey::Kind::String: return key.readString(name);
        case RegistryKey::Kind::Integer: return QString::number(key.readInteger(name));
        default: return defaultValue;
        }
    } catch (const ERegistryException&) {
        return defaultValue; // a damaged integer value
    }
}

int WindowSettings::readInteger(const QString& section, const QString& name, int defaultValue) const
{
    const RegistryKey key(sectionKey(section));
    try {
        switch (key.kindOf(name)) {
        case RegistryKey::Kind::Integer: return key.readInteger(name);
        case RegistryKey::Kind::String: {
            bool ok = false;
            const int value = key.readString(name).trimmed().toInt(&ok);
            return ok ? value : defaultValue;
        }
        default: return defaultValue;
        }
    } catch (const ERegistryException&) {
        return defaultValue; // a damaged integer value
    }
}

bool WindowSettings::readBool(const QString& section, const QString& name, bool defaultValue) const
{
    return readInteger(section, name, defaultValue ? 1 : 0) != 0;
}

void WindowSettings::writeString(const QString& section, const QString& name, const QString& value)
{
    RegistryKey key(sectionKey(section));
    key.writeString(name, value);
    key.flush();
}

void WindowSettings::writeInteger(const QString& section, const QString& name, int value)
{
    RegistryKey key(sectionKey(section));
    key.writeInteger(name, value);
    key.flush();
}

void WindowSettings::writeBool(const QString& section, const QString& name, bool value)
{
    writeInteger(section, name, value ? 1 : 0);
}

} // namespace zuvo::ui
