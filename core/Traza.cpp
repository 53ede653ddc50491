#include "core/Traza.h"

#include "core/RegManager.h"
#include "platform/core/FileMask.h"
#include "platform/core/Folders.h"
#include "platform/core/Text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Longer formats are taken for a fault of the caller and dropped.
constexpr std::size_t MaxFormatLength = 2048;
constexpr std::size_t MaxRegistryText = 1024;

const char* const ValuePath = "PathArchivo";
const char* const ValuePrefix = "PrefijoArchivo";
const char* const ValueExtension = "ExtensionArchivo";
const char* const ValueDays = "DuracionArchivo";
const char* const ModulesSubkey = "\\Modulos";

} // namespace

std::function<QDateTime()> Traza::s_clock;

Traza* Traza::getInstance()
{
    // Never destroyed: lines may still be written while static objects are torn down.
    static Traza* const instance = new Traza;
    return instance;
}

Traza::Traza()
{
    m_config.path = traceFolderPath().toStdString();
    m_config.prefix = "Traza";
    m_config.extension = "txt";
    m_config.days = 10;
}

QDateTime Traza::now()
{
    return s_clock ? s_clock() : QDateTime::currentDateTime();
}

void Traza::setPath(const std::string& path)
{
    m_config.path = path;
}

void Traza::setFilePrefix(const std::string& prefix)
{
    m_config.prefix = prefix;
}

void Traza::configure(const std::string& registryKey, const std::vector<std::string>& moduleNames,
                      MissingSettings missing)
{
    for (const std::string& name : moduleNames)
        addModule(name);
    loadConfiguration(registryKey);
    if (missing == MissingSettings::WriteNow)
        writeMissingSettings();
    ensureDirectory();
    purgeOldFiles();
    openLogFile();
}

void Traza::addModule(const std::string& name)
{
    m_modules.push_back(ConfiguracionModulo{name, true});
}

// A missing key or subkey is written later with the values it stands for now
// (writeMissingSettings): the path, prefix, extension and days as configured, every module on.
void Traza::loadConfiguration(const std::string& registryKey)
{
    RegManager key(registryKey);
    RegManager modules(registryKey + ModulesSubkey);
    m_missing = {registryKey, !key.open(), !modules.open()};

    m_config.path = key.readString(ValuePath, m_config.path, MaxRegistryText);
    m_config.prefix = key.readString(ValuePrefix, m_config.prefix, MaxRegistryText);
    m_config.extension = key.readString(ValueExtension, m_config.extension, MaxRegistryText);
    m_config.days = key.readInteger(ValueDays, m_config.days);
    for (ConfiguracionModulo& module : m_modules)
        module.enabled = modules.readInteger(module.name, 1) != 0;
}

void Traza::writeMissingSettings()
{
    const PendingSettings missing = std::exchange(m_missing, {});
    if (!missing.key && !missing.modules)
        return;
    // Both keys are opened, then written, then closed: the settings file is written once.
    RegManager key(missing.registryKey);
    RegManager modules(missing.registryKey + ModulesSubkey);
    if (missing.key)
        key.create();
    if (missing.modules)
        modules.create();
    if (missing.key) {
        key.writeString(ValuePath, m_config.path);
        key.writeString(ValuePrefix, m_config.prefix);
        key.writeString(ValueExtension, m_config.extension);
        key.writeInteger(ValueDays, m_config.days);
    }
    if (missing.modules) {
        for (const ConfiguracionModulo& module : m_modules)
            modules.writeInteger(module.name, 1);
    }
}

std::string Traza::ensureTrailingSeparator(const std::string& path)
{
    if (!path.empty() && path.back() == '/')
        return path;
    return path + '/';
}

void Traza::ensureDirectory()
{
    if (m_config.path.empty())
        return;
    const QString folder = QString::fromStdString(ensureTrailingSeparator(m_config.path));
    // One level only: a missing data folder means the program is not installed there, and the
    // trace must not invent it.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
}

QDateTime Traza::cutoffFileTime() const
{
    return now().toUTC().addSecs(-static_cast<qint64>(m_config.days) * 86400);
}

void Traza::purgeOldFiles()
{
    // An empty path would otherwise name the root folder.
    if (m_config.path.empty())
        return;
    const QString folder = QString::fromStdString(m_config.path);
    const QString mask = QStringLiteral("*.") + QString::fromStdString(m_config.extension);
    const QDateTime cutoff = cutoffFileTime();

    // Regular files only: a folder or a link with the extension is never followed or removed.
    QStringList doomed;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.isSymLink() || !info.isFile() || !matchesMask(info.fileName(), mask))
            continue;
        // Not every file system keeps a creation time; the last write is never earlier than it.
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        if (created.toUTC() < cutoff)
            doomed.append(info.filePath());
    }
    for (const QString& path : doomed)
        QFile::remove(path);
}

int Traza::todayStamp(const QDateTime& now)
{
    const QDate date = now.date();
    return date.year() * 10000 + date.month() * 100 + date.day();
}

std::string Traza::buildFileName(const QDateTime& now) const
{
    const QDate date = now.date();
    return ensureTrailingSeparator(m_config.path)
        + cFormat("%s_%04d-%02d-%02d.%s", m_config.prefix.c_str(), date.year(), date.month(), date.day(),
                  m_config.extension.c_str());
}

void Traza::openLogFile()
{
    const QDateTime current = now();
    const int today = todayStamp(current);
    if (today == m_openDate)
        return;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_config.path.empty()) {
        const QByteArray name = QFile::encodeName(QString::fromStdString(buildFileName(current)));
        m_file = std::fopen(name.constData(), "ae");
    }
    // Also after a failure: the next attempt comes with the next date.
    m_openDate = today;
}

void Traza::writeLine(int module, const std::string& text)
{
    openLogFile();

    std::string name = "Indefinido";
    bool write = true;
    // Computed wide so that the lowest int cannot overflow; with no module at all every line is
    // "Indefinido".
    const long long index = static_cast<long long>(module) - 1;
    if (!m_modules.empty() && index < static_cast<long long>(m_modules.size())) {
        const ConfiguracionModulo& entry = m_modules[static_cast<std::size_t>(std::max(index, 0LL))];
        name = entry.name;
        write = entry.enabled;
    }
    if (!write || !m_file)
        return;

    const QTime time = now().time();
    std::string line = cFormat("%s - %02d:%02d:%02d:%04d  ", name.c_str(), time.hour(), time.minute(),
                               time.second(), time.msec());
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

void Traza::logFormatted(int module, const char* format, va_list args)
{
    if (!format || std::strlen(format) > MaxFormatLength)
        return;
    // Measured first, so that no argument can overflow the text.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    writeLine(module, text);
}

void Traza::log(int module, const char* format, ...)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    va_list args;
    va_start(args, format);
    logFormatted(module, format, args);
    va_end(args);
}

void Traza::logDefault(const char* format, ...)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    va_list args;
    va_start(args, format);
    logFormatted(0, format, args);
    va_end(args);
}

void Traza::logString(int module, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    writeLine(module, text);
}
