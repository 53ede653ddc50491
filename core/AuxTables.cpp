#include "core/AuxTables.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Xml.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Table {
    const char* element;
    const char* item;       // the element each entry is written as
    bool onlyNamedItems;    // reading takes only items of that name (plans); otherwise any child
};
// In the order of AuxTables::List, which is the order of the file.
constexpr Table Tables[AuxTables::ListCount] = {
    {"PlansTable", "Plan", true},
    {"DoctorsTable", "Doctors", false},
    {"RefersTable", "Refers", false},
    {"TreatmentTable", "Treatment", false},
    {"MedicationTable", "Medication", false},
    {"CommentsTable", "Comment", false},
};

} // namespace

AuxTables::AuxTables(const QString& dataFolder)
    : m_fileName(QDir(dataFolder).filePath(QStringLiteral("AUXTABLES")))
{
}

void AuxTables::loadAuxTables()
{
    for (QStringList& list : m_lists)
        list.clear();
    if (!QFileInfo::exists(m_fileName))
        return;
    try {
        const QDomElement root = readXmlFile(m_fileName).documentElement();
        for (int i = 0; i < ListCount; ++i) {
            const QString tableName = QString::fromLatin1(Tables[i].element);
            const QString itemName = Tables[i].onlyNamedItems ? QString::fromLatin1(Tables[i].item) : QString();
            for (QDomElement table = root.firstChildElement(tableName); !table.isNull();
                 table = table.nextSiblingElement(tableName)) {
                for (QDomElement item = table.firstChildElement(itemName); !item.isNull();
                     item = item.nextSiblingElement(itemName))
                    m_lists[i].append(item.text());
            }
        }
    } catch (const Exception&) {
        for (QStringList& list : m_lists)
            list.clear();
        m_damaged.markDamaged();
    }
}

void AuxTables::saveAuxTables()
{
    XmlWriter xml;
    xml.startElement(QStringLiteral("AuxiliarTables"));
    xml.attribute(QStringLiteral("version"), QStringLiteral("1"));
    for (int i = 0; i < ListCount; ++i) {
        xml.startElement(QString::fromLatin1(Tables[i].element));
        const QString itemName = QString::fromLatin1(Tables[i].item);
        for (const QString& entry : m_lists[i])
            xml.textElement(itemName, entry);
        xml.endElement();
    }
    xml.endElement();
    m_damaged.keepBeforeSave(m_fileName);
    xml.save(m_fileName);
}
