/*
 * Keeps one study's report settings as two key-ordered maps of user data and options, read from
 * and written to one XML file, with print-option defaults held in memory only. The constructors
 * fill the defaults, then either load the file or write an empty one; loadOrDefaults turns a parse
 * failure into the defaults plus a copy kept aside. Lookups of options fall back from the stored
 * entry to the defaults. Each change of an entry raises the change count, and save rewrites the
 * whole file from both maps.
 */
#include "core/MAPAReportData.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"

#include <QFileInfo>

#include <cstring>
#include <strings.h>

namespace {

// A static empty text, so getDefaultOption can hand back a reference that outlives the call.
const std::string kEmpty;

// Channel options share the default of their common prefix; none is defined, so they read empty.
const char* const kChannelPrefix = "fullDisclosurePrintChannel";

// One element per entry, in the map's ascending key order; an empty value gives an element with no
// text, which load reads back as an empty value.
void writeEntries(XmlWriter& w, const QString& element, const std::map<std::string, std::string>& entries)
{
    for (const auto& [key, value] : entries) {
        w.startElement(element);
        w.attribute(QStringLiteral("key"), key);
        if (!value.empty())
            w.text(value);
        w.endElement();
    }
}

} // namespace

bool isOptionOn(const std::string& value)
{
    return strcasecmp(value.c_str(), "true") == 0;
}

TXmlFileMAPAReportData::TXmlFileMAPAReportData(const QString& fileName, Unloaded) : m_fileName(fileName)
{
    // Seven print options default to "true"; every other option, the channel ones included,
    // defaults to the empty text, which isOptionOn reads as off.
    for (const char* key : {"printSummaryTable", "printMAPAGraphic", "printDataTable", "printSeriesGraphic",
                            "printCosinorGraphic", "printHistogramGraphic", "printStatistics"})
        m_defaultOptions[key] = "true";
}

TXmlFileMAPAReportData::TXmlFileMAPAReportData(const QString& fileName, bool createNew)
    : TXmlFileMAPAReportData(fileName, Unloaded{})
{
    if (createNew)
        save();
    else
        load();
}

std::unique_ptr<TXmlFileMAPAReportData> TXmlFileMAPAReportData::loadOrDefaults(const QString& fileName,
                                                                               std::string& reason)
{
    // Built without loading, so the parse error is caught here instead of escaping a constructor;
    // errors other than EXmlParseError still reach the caller.
    std::unique_ptr<TXmlFileMAPAReportData> data(new TXmlFileMAPAReportData(fileName, Unloaded{}));
    reason.clear();
    try {
        data->load();
        return data;
    } catch (const EXmlParseError& e) {
        reason = e.message();
    }
    // Reached only after a parse error: the mark makes the save below keep the damaged file aside
    // before writing the defaults over it.
    data->m_damaged.markDamaged();
    try {
        data->save();
    } catch (const Exception&) {
        // No room for the copy or the defaults: the file stays as it is, kept before the first save.
    }
    return data;
}

void TXmlFileMAPAReportData::load()
{
    // A missing file is no error: the maps keep what the constructor put in them.
    if (!QFileInfo::exists(m_fileName))
        return;
    const QDomDocument doc = readXmlFile(m_fileName);
    const QDomElement root = doc.documentElement();
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QDomElement e = n.toElement();
        // Elements without a key, and tags other than the two, are skipped; a key that repeats
        // keeps the last value read.
        if (!e.hasAttribute(QStringLiteral("key")))
            continue;
        const std::string key = toLatin1(e.attribute(QStringLiteral("key")));
        if (e.tagName() == QLatin1String("userData"))
            m_userData[key] = toLatin1(e.text());
        else if (e.tagName() == QLatin1String("option"))
            m_options[key] = toLatin1(e.text());
    }
}

bool TXmlFileMAPAReportData::hasUserData(const std::string& key) const
{
    return m_userData.count(key) != 0;
}

const std::string& TXmlFileMAPAReportData::getUserData(const std::string& key)
{
    // The empty entry is added only when the key is absent, and only that addition counts as a
    // change; reading an existing key leaves changes() as it is.
    const auto [entry, added] = m_userData.try_emplace(key);
    if (added)
        noteChange();
    return entry->second;
}

void TXmlFileMAPAReportData::setUserData(const std::string& key, const std::string& value)
{
    m_userData[key] = value;
    noteChange();
}

void TXmlFileMAPAReportData::removeUserData(const std::string& key)
{
    // Removing a key that is not there changes nothing and is not counted.
    if (m_userData.erase(key) != 0)
        noteChange();
}

const std::string& TXmlFileMAPAReportData::getDefaultOption(const std::string& key) const
{
    const auto it = m_defaultOptions.find(key);
    if (it != m_defaultOptions.end())
        return it->second;
    // A key starting with the channel prefix, such as "fullDisclosurePrintChannel2", falls back to
    // the bare prefix's default; none is set, so it reads empty.
    if (key.compare(0, std::strlen(kChannelPrefix), kChannelPrefix) == 0) {
        const auto channel = m_defaultOptions.find(kChannelPrefix);
        if (channel != m_defaultOptions.end())
            return channel->second;
    }
    return kEmpty;
}

const std::string& TXmlFileMAPAReportData::getOption(const std::string& key) const
{
    const auto it = m_options.find(key);
    // A stored option wins even when its value is empty.
    return it != m_options.end() ? it->second : getDefaultOption(key);
}

void TXmlFileMAPAReportData::setOption(const std::string& key, const std::string& value)
{
    m_options[key] = value;
    noteChange();
}

void TXmlFileMAPAReportData::save()
{
    // A file marked damaged is handed to the keeper before it is overwritten.
    m_damaged.keepBeforeSave(m_fileName);
    XmlWriter w;
    w.startElement(QStringLiteral("MAPAReport"));
    writeEntries(w, QStringLiteral("userData"), m_userData);
    writeEntries(w, QStringLiteral("option"), m_options);
    w.endElement();
    w.save(m_fileName);
}
