#pragma once

#include "core/DamagedFile.h"

#include <QString>

#include <map>
#include <memory>
#include <string>

// The report settings of one study: user data (texts that replace values the report would compute,
// such as "studyDateTime") and print options ("true"/"false"). Keys and values are Latin-1 texts.
class TMAPAReportData {
public:
    TMAPAReportData() = default;
    virtual ~TMAPAReportData() = default;
    TMAPAReportData(const TMAPAReportData&) = delete;
    TMAPAReportData& operator=(const TMAPAReportData&) = delete;

    virtual bool hasUserData(const std::string& key) const = 0;
    // The returned texts stay valid until their entry changes or the object is destroyed.
    virtual const std::string& getUserData(const std::string& key) = 0;
    virtual void setUserData(const std::string& key, const std::string& value) = 0;
    virtual void removeUserData(const std::string& key) = 0;
    virtual const std::string& getDefaultOption(const std::string& key) const = 0;
    virtual const std::string& getOption(const std::string& key) const = 0;
    virtual void setOption(const std::string& key, const std::string& value) = 0;
    virtual void save() = 0;

    // Counts the changes of the entries in memory: what was built from them is current while this
    // count stays.
    unsigned long long changes() const { return m_changes; }

protected:
    void noteChange() { ++m_changes; }

private:
    unsigned long long m_changes = 0;
};

// Whether an option value means "on": "true" in any case; every other text, the empty one included,
// means off.
bool isOptionOn(const std::string& value);

// The settings kept in one XML file beside the study file ("%08d.report"): a root "MAPAReport" with
// one "userData" element per user-data entry, then one "option" element per option, each group in
// ascending key order. Defaults live only in memory and are never written.
class TXmlFileMAPAReportData : public TMAPAReportData {
public:
    // createNew: writes a file holding only the empty root at once (replacing any file of that
    // name); otherwise loads the file, when there is one. Throws EXmlParseError for a file that does
    // not parse, EFOpenError for one that cannot be read and EFCreateError when the new file cannot
    // be written; the file is then left as it was.
    TXmlFileMAPAReportData(const QString& fileName, bool createNew);

    // Loads the file as the constructor does; one that does not parse (damaged, or emptied) gives
    // the defaults instead of an error: the readings of its study are sound, and the settings are
    // only how the report is printed. Such a file is kept aside (DamagedFileKeeper) and replaced by
    // the defaults at once; when that cannot be done now, it stays as it is and the first save keeps
    // it before replacing it. reason receives the parser's error, empty when the file read.
    static std::unique_ptr<TXmlFileMAPAReportData> loadOrDefaults(const QString& fileName, std::string& reason);
    // The copy of a damaged file kept aside; empty when none was made.
    const QString& damagedCopy() const { return m_damaged.lastCopy(); }

    const QString& fileName() const { return m_fileName; }

    bool hasUserData(const std::string& key) const override;
    // An absent key is added with an empty value, so the next save writes it.
    const std::string& getUserData(const std::string& key) override;
    void setUserData(const std::string& key, const std::string& value) override;
    void removeUserData(const std::string& key) override;
    const std::string& getDefaultOption(const std::string& key) const override;
    const std::string& getOption(const std::string& key) const override;
    // In memory only; the file changes on save().
    void setOption(const std::string& key, const std::string& value) override;
    // Rewrites the whole file atomically; throws EFCreateError and leaves the old file on failure.
    void save() override;

private:
    struct Unloaded {};
    // The defaults, nothing read or written.
    TXmlFileMAPAReportData(const QString& fileName, Unloaded);
    void load();

    QString m_fileName;
    std::map<std::string, std::string> m_userData;
    std::map<std::string, std::string> m_options;
    std::map<std::string, std::string> m_defaultOptions;
    DamagedFileKeeper m_damaged;
};
