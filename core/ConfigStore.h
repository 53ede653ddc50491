#pragma once

#include <QString>

#include <span>
#include <string>

// The program's settings by slash-path keys ("acquisition/sourceName"), kept in the registry under
// "Software\Norlix\Tessamond ZUVO\DB", section "Config": texts as text values, numbers as their
// 8 bytes. Texts cross this interface as UTF-8.

enum class ConfigKind { Text, Number };

// One setting the program reads or writes. defaultText is what reading a missing or empty text
// gives; a missing number reads 0.0. fallback* is what the form that edits the setting stores
// when it finds it empty (texts) or not a number (numbers); nullptr / 0.0 where it stores nothing.
struct ConfigKeyInfo {
    const char* key;
    ConfigKind kind;
    const char* defaultText;
    const char* fallbackText;
    double fallbackNumber;
};

// Every key, in one table.
std::span<const ConfigKeyInfo> configKeyTable();
// The row of key, or nullptr for a key the program does not use.
const ConfigKeyInfo* findConfigKey(const std::string& key);

class ConfigStore {
public:
    // registryKey: the store's key; the program uses the default.
    explicit ConfigStore(const QString& registryKey = QStringLiteral("Software\\Norlix\\Tessamond ZUVO\\DB\\Config"));

    // "kbn01" for "acquisition/sourceName", an empty text for any other key.
    std::string defaultConfigValue(const std::string& key) const;
    // The stored text, or the default when it is missing or empty. Throws ERegistryException when
    // the value is stored as another kind.
    std::string readConfigString(const std::string& key) const;
    // The stored number; 0.0 when missing. Throws ERegistryException when the value is not an 8-byte
    // number (a text, for instance).
    double readConfigFloat(const std::string& key) const;
    // Both create the section when needed and throw ERegistryException when the registry cannot be
    // written.
    void writeConfigString(const std::string& key, const std::string& value);
    void writeConfigFloat(const std::string& key, double value);

private:
    QString m_key;
};
