/*
 * Wraps one registry subkey for storing settings: open attaches to a key that already exists,
 * create to one that is made on close, and close writes out pending changes and releases the key.
 * Without an open key, writes do nothing and reads return the fallback, as do reads that fail.
 */
#include "core/RegManager.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Registry.h"

#include <utility>

RegManager::RegManager(std::string subkey) : m_subkey(std::move(subkey)) {}

RegManager::~RegManager()
{
    close();
}

bool RegManager::open()
{
    // Closing first means the previous key's pending creation and flush happen before it is
    // replaced.
    close();
    auto key = std::make_unique<RegistryKey>(QString::fromStdString(m_subkey));
    if (!key->exists())
        return false;
    m_key = std::move(key);
    return true;
}

bool RegManager::create()
{
    close();
    m_key = std::make_unique<RegistryKey>(QString::fromStdString(m_subkey));
    m_create = true;
    return true;
}

void RegManager::close()
{
    if (!m_key)
        return;
    try {
        // exchange clears the flag so the key is created only once, at close, after the writes.
        if (std::exchange(m_create, false))
            m_key->create();
        m_key->flush();
    } catch (const Exception&) {
        // Settings that cannot be stored are simply not kept.
    }
    m_key.reset();
}

void RegManager::writeString(const std::string& name, const std::string& value)
{
    if (m_key)
        m_key->writeString(QString::fromStdString(name), QString::fromStdString(value));
}

void RegManager::writeInteger(const std::string& name, int value)
{
    if (m_key)
        m_key->writeInteger(QString::fromStdString(name), value);
}

std::string RegManager::readString(const std::string& name, const std::string& fallback,
                                   std::size_t maxLength) const
{
    if (!m_key)
        return fallback;
    try {
        const std::string value = m_key->readString(QString::fromStdString(name)).toStdString();
        // A value longer than maxLength gives the fallback; it is not cut.
        return value.size() <= maxLength ? value : fallback;
    } catch (const Exception&) {
        return fallback;
    }
}

int RegManager::readInteger(const std::string& name, int fallback) const
{
    if (!m_key)
        return fallback;
    try {
        return m_key->readInteger(QString::fromStdString(name));
    } catch (const Exception&) {
        return fallback;
    }
}
