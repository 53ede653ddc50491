#pragma once

#include <cstddef>
#include <memory>
#include <string>

class RegistryKey;

// One key of the current user's registry, opened or created on demand, for settings that must never
// stop the program: reads fall back to a default on any failure and nothing is thrown. Names and texts
// are UTF-8.
class RegManager {
public:
    // subkey: a key path such as "Software\\Norlix\\Tessamond ZUVO\\TrazaAplicacion".
    explicit RegManager(std::string subkey);
    ~RegManager();
    RegManager(const RegManager&) = delete;
    RegManager& operator=(const RegManager&) = delete;

    // True when the key exists; it then stays open.
    bool open();
    // Opens the key for writing; a key that is missing is created when closed. Opening a key reads
    // the settings file, and writes what another open key changed already: keys written together are
    // all opened first.
    bool create();
    // Writes pending values; a registry that cannot be written is ignored.
    void close();

    // Both do nothing while no key is open.
    void writeString(const std::string& name, const std::string& value);
    void writeInteger(const std::string& name, int value);

    // The default when the key is not open, the value is missing, of another kind, or longer than
    // maxLength bytes.
    std::string readString(const std::string& name, const std::string& fallback, std::size_t maxLength) const;
    int readInteger(const std::string& name, int fallback) const;

private:
    std::string m_subkey;
    std::unique_ptr<RegistryKey> m_key;
    bool m_create = false;
};
