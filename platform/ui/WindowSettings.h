#pragma once

#include <QString>

// Settings of windows and dialogs ("MainForm"/"ShowToolbar", "FormImport"/"LastLocation") in the
// program's registry key, read and written as the class library's registry settings object did: a
// missing value gives the caller's default, integers are read from integer or decimal text values,
// booleans are integers where 0 is false. A value of another kind than asked for (or text that is
// no number) also gives the default: a damaged window setting never stops a window from opening.

namespace zuvo::ui {

class WindowSettings {
public:
    // key: relative to the program's key "Software\Norlix\Tessamond ZUVO", empty for the key itself.
    explicit WindowSettings(const QString& key = QString());

    QString readString(const QString& section, const QString& name, const QString& defaultValue) const;
    int readInteger(const QString& section, const QString& name, int defaultValue) const;
    bool readBool(const QString& section, const QString& name, bool defaultValue) const;

    // Written at once; throw ERegistryException when the settings file cannot be written.
    void writeString(const QString& section, const QString& name, const QString& value);
    void writeInteger(const QString& section, const QString& name, int value);
    void writeBool(const QString& section, const QString& name, bool value);

private:
    QString sectionKey(const QString& section) const;
    QString m_key;
};

} // namespace zuvo::ui
