/*
 * Holds the report headings in memory and keeps them in the XML file "HEADINGS", loading them
 * lazily on the first getHeadings call. One Fields table drives both write and loadHeadingTable,
 * so elements are read in the order they are written. A missing file is first created empty, then
 * read. A file that cannot be read is marked damaged, so the next write keeps a copy of it before
 * replacing it.
 */
#include "core/HeadingTable.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Xml.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Element names in the order they are written.
struct Field {
    const char* element;
    // A pointer to member lets one loop write or read every field of a heading.
    QString HeadingData::*member;
};
constexpr Field Fields[] = {
    {"name", &HeadingData::name},           {"department", &HeadingData::department},
    {"logo", &HeadingData::logo},           {"data0", &HeadingData::data0},
    {"data1", &HeadingData::data1},         {"sign", &HeadingData::sign},
    {"printSign", &HeadingData::printSign}, {"selected", &HeadingData::selected},
};

} // namespace

HeadingTable::HeadingTable(const QString& dataFolder)
    : m_fileName(QDir(dataFolder).filePath(QStringLiteral("HEADINGS")))
{
}

void HeadingTable::write(const std::vector<HeadingData>& headings)
{
    XmlWriter xml;
    xml.startElement(QStringLiteral("headingTable"));
    xml.attribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const HeadingData& heading : headings) {
        xml.startElement(QStringLiteral("heading"));
        for (const Field& field : Fields)
            xml.textElement(QString::fromLatin1(field.element), heading.*field.member);
        xml.endElement();
    }
    xml.endElement();
    // The damaged file must be copied aside before save overwrites it.
    m_damaged.keepBeforeSave(m_fileName);
    xml.save(m_fileName);
}

void HeadingTable::createHeadingFile()
{
    write({});
}

std::vector<HeadingData>& HeadingTable::getHeadings()
{
    if (!m_loaded)
        loadHeadingTable();
    return m_headings;
}

void HeadingTable::saveHeadingTable()
{
    write(getHeadings());
}

void HeadingTable::loadHeadingTable()
{
    // This is set before anything can fail, so a failed load is not retried on every getHeadings
    // call.
    m_loaded = true;
    m_headings.clear();
    try {
        if (!QFileInfo::exists(m_fileName))
            createHeadingFile();
    } catch (const Exception&) {
        // No folder to write in yet: no heading, and the next save says why.
        return;
    }
    try {
        const QDomElement root = readXmlFile(m_fileName).documentElement();
        for (QDomElement e = root.firstChildElement(QStringLiteral("heading")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("heading"))) {
            HeadingData heading;
            for (const Field& field : Fields)
                heading.*field.member = childText(e, QString::fromLatin1(field.element));
            m_headings.push_back(heading);
        }
    } catch (const Exception&) {
        // The headings stay as read so far, and the unreadable file is kept by the next write.
        m_damaged.markDamaged();
    }
}
