#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class QSettings;

// The current user's registry, kept in one INI file: <XDG config home>/Norlix/Tessamond ZUVO.ini,
// resolved at each construction. A key path below "Software\Norlix\Tessamond ZUVO" (either slash)
// becomes an INI group path. Values keep their kind, as a .reg file writes them: text, a 32-bit
// integer ("dword:") or binary data ("hex:"); reading a value as another kind throws
// ERegistryException.
class RegistryKey {
public:
    // key: a path such as "Software\\Norlix\\Tessamond ZUVO\\DB\\Config" or one relative to the
    // program's own key ("DB\\Config").
    explicit RegistryKey(const QString& key);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    static QString iniFilePath();
    // The INI group of a key path.
    static QString groupOf(const QString& key);

    bool exists() const;                          // the key has at least one value or subkey
    bool valueExists(const QString& name) const;
    QStringList valueNames() const;
    QStringList subkeyNames() const;

    enum class Kind { None, String, Integer, Binary };
    Kind kindOf(const QString& name) const;

    QString readString(const QString& name) const;              // throws when missing or not text
    int readInteger(const QString& name) const;                 // throws when missing or not an integer
    QByteArray readBinary(const QString& name) const;           // throws when missing or not binary
    double readFloat(const QString& name) const;                // 8 binary bytes; throws otherwise

    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBinary(const QString& name, const QByteArray& value);
    void writeFloat(const QString& name, double value);        // as its 8 bytes

    void deleteValue(const QString& name);
    // Creates the key even while it holds no value (an empty group marker).
    void create();
    // Writes pending changes to the file; throws ERegistryException when the file cannot be written.
    void flush();

private:
    QString raw(const QString& name) const;
    QString m_group;
    std::unique_ptr<QSettings> m_settings;
};
