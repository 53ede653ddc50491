#pragma once

#include <QDateTime>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Where the trace files go and how long they are kept.
struct ConfiguracionTraza {
    std::string path;       // the trace folder (UTF-8)
    std::string prefix;     // start of each file name
    std::string extension;  // without the dot
    int days = 10;          // files created more than this many days ago are deleted at configuration
};

// One module of the trace; its lines are written while it is enabled.
struct ConfiguracionModulo {
    std::string name;
    bool enabled = true;
};

// The program's diagnostic log: one text file per local day, lines stamped with the local time, old
// files purged when configured, settings kept in the registry. Nothing is ever reported or thrown;
// while no file is open, lines are dropped. Texts are UTF-8.
class Traza {
public:
    static Traza* getInstance();

    void setPath(const std::string& path);
    void setFilePrefix(const std::string& prefix);

    // When the settings missing from the registry are written: at once, or by writeMissingSettings,
    // so that a first start shows its window before it writes any file.
    enum class MissingSettings { WriteNow, WriteLater };

    // Registers the modules (module n is the n-th name, 1-based), loads the settings from
    // registryKey (the current ones stand for a missing key, and are written there), makes the
    // folder, deletes old files and opens today's file. Called once, at start-up, before any line.
    void configure(const std::string& registryKey, const std::vector<std::string>& moduleNames,
                   MissingSettings missing = MissingSettings::WriteNow);
    // Writes what configure found missing, in one write of the settings file; nothing when nothing
    // is missing or it was written already.
    void writeMissingSettings();

    // printf-style line of a module; module numbers below 1 count as the first module.
    void log(int module, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The text as it stands (a "%" in it is no format).
    void logString(int module, const std::string& text);
    // A line of the first module.
    void logDefault(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    Traza();
    ~Traza() = delete;

    void addModule(const std::string& name);
    void loadConfiguration(const std::string& registryKey);
    void ensureDirectory();
    void purgeOldFiles();
    void openLogFile();
    void writeLine(int module, const std::string& text);
    void logFormatted(int module, const char* format, va_list args);
    static int todayStamp(const QDateTime& now);
    std::string buildFileName(const QDateTime& now) const;
    static std::string ensureTrailingSeparator(const std::string& path);
    QDateTime cutoffFileTime() const;
    static QDateTime now();

    // The key of the settings and what configure found missing from it.
    struct PendingSettings {
        std::string registryKey;
        bool key = false;
        bool modules = false;
    };

    std::recursive_mutex m_lock;
    PendingSettings m_missing;
    std::vector<ConfiguracionModulo> m_modules;
    ConfiguracionTraza m_config;
    int m_openDate = 0;     // local date of the open file as yyyymmdd; 0 = none yet
    std::FILE* m_file = nullptr;

    // Tests replace the clock to cross midnight or age files; empty = the system clock.
    static std::function<QDateTime()> s_clock;
    friend struct TrazaTestHook;
};
