#include "core/StudyFileFormat.h"

#include "core/IndexTableReader.h"
#include "core/RawFileSignal.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"

#include <QDomElement>
#include <QXmlStreamReader>
#include <QFile>

#include <exception>
#include <limits>
#include <optional>

namespace {

// The text of the first element named name at any depth below element (document order).
QString getElementText(const QDomElement& element, const QString& name)
{
    QDomNode node = element.firstChild();
    while (!node.isNull()) {
        if (node.isElement() && node.toElement().tagName() == name)
            return node.toElement().text();
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node == element)
                return {};
        }
        node = node.nextSibling();
    }
    return {};
}

// A Latin-1 field; the record cuts it to its width afterwards.
std::string field(const QDomElement& element, const char* name)
{
    return toLatin1(getElementText(element, QLatin1String(name)));
}

int idAttribute(const QDomElement& element)
{
    const QString id = element.attribute(QStringLiteral("id"));
    return id.isNull() ? 0 : StrToInt(id);
}

// Texts the user typed are stored without surrounding blanks and control characters.
void trimmedElement(XmlWriter& w, const char* name, const std::string& text)
{
    w.textElement(QLatin1String(name), Trim(text));
}

const char* const kStatusWords[] = {"NEW_STUDY", "ACQUIRED_STUDY", "PROCESSED_STUDY"};

using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

// The texts of a "study" element, in the order they are written. The date-times are written as
// stored; the texts the user typed without surrounding blanks.
struct StudyText {
    const char* name;
    std::string StudyData::*member;
    bool trimmed;
};
const StudyText kStudyTexts[] = {
    {"studyDateTime", &StudyData::studyDateTime, false},
    {"recordingDateTime", &StudyData::recordingDateTime, false},
    {"patientAge", &StudyData::patientAge, true},
    {"patientWeight", &StudyData::patientWeight, true},
    {"patientHeight", &StudyData::patientHeight, true},
    {"institutionName", &StudyData::institutionName, true},
    {"doctorName", &StudyData::doctorName, true},
    {"referringDoctorName", &StudyData::referringDoctorName, true},
    {"treatment", &StudyData::treatment, true},
    {"indication", &StudyData::indication, true},
    {"comments", &StudyData::comments, true},
    {"conclusions", &StudyData::conclusions, true},
};

// The children of a "protocol" element, in the order they are written. The times are written as
// stored ("HH:nn").
const StudyText kProtocolTexts[] = {
    {"sleepTime", &StudyData::sleepTime, false},
    {"sleepFrec", &StudyData::sleepFrec, false},
    {"wakeupTime", &StudyData::wakeupTime, false},
    {"wakeupFrec", &StudyData::wakeupFrec, false},
    {"specialTimeInit", &StudyData::specialTimeInit, false},
    {"specialTimeEnd", &StudyData::specialTimeEnd, false},
    {"specialFrec", &StudyData::specialFrec, false},
    {"asleepPD", &StudyData::asleepPD, true},
    {"asleepPS", &StudyData::asleepPS, true},
    {"awakePD", &StudyData::awakePD, true},
    {"awakePS", &StudyData::awakePS, true},
    {"buttonEnabled", &StudyData::buttonEnabled, true},
    {"displayEnabled", &StudyData::displayEnabled, true},
};

// The texts of a "patient" element, in the order they are written.
struct PatientText {
    const char* name;
    std::string PatientData::*member;
};
const PatientText kPatientTexts[] = {
    {"name", &PatientData::name},
    {"surname", &PatientData::surname},
    {"gender", &PatientData::gender},
    {"birthDate", &PatientData::birthDate},
    {"personID", &PatientData::personID},
    {"hospitalID", &PatientData::hospitalID},
    {"socialSecurity", &PatientData::socialSecurity},
    {"address", &PatientData::address},
    {"city", &PatientData::city},
    {"state", &PatientData::state},
    {"phoneNumber", &PatientData::phoneNumber},
};

template <std::size_t N>
void writeTexts(XmlWriter& w, const StudyData& d, const StudyText (&texts)[N])
{
    for (const StudyText& t : texts)
        w.textElement(QLatin1String(t.name), t.trimmed ? Trim(d.*t.member) : d.*t.member);
}

// Another word, or none, leaves the status as it was.
void setStatus(StudyData& d, const std::string& word)
{
    for (int i = 0; i < 3; ++i)
        if (word == kStatusWords[i])
            d.status = i;
}

// The whole file, in one piece the size of the file: the bytes are kept as long as the rows read
// from them. A file that cannot be read so is read the ordinary way, which also gives the error.
QByteArray readIndexBytes(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        if (size >= 0 && size < std::numeric_limits<qsizetype>::max()) {
            QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
            char unexpected = 0;
            if (file.read(bytes.data(), size) == size && file.read(&unexpected, 1) == 0)
                return bytes;
        }
    }
    return readWholeFile(path);
}

// The index rows, read by the streaming reader, or by the DOM when it leaves the file to it. Any
// error throws: a row without an id makes the whole index unreadable.
template <typename Row, typename FromFast>
void readIndex(const QString& path, IndexRows<Row>& rows, std::vector<QByteArray>& rowXml, QByteArray& fileBytes,
               const char* rowName, const std::vector<const char*>& fieldNames, FromFast fromFast,
               void (*fromDom)(const QDomElement&, Row&))
{
    fileBytes = readIndexBytes(path);
    const QByteArray& bytes = fileBytes;
    rows.clear();
    rowXml.clear();
    Row read; // reused: its texts keep their room from row to row
    const bool handled = readIndexTable(bytes, rowName, fieldNames, [&](IndexTableRow& row) {
        if (!row.hasId)
            throw EConvertError("row without id");
        // Views into the bytes read, which the caller keeps: no copy of each row. None for a row that
        // cannot be written back as it stands.
        rowXml.push_back(row.verbatim ? QByteArray::fromRawData(bytes.constData() + row.begin, row.end - row.begin)
                                      : QByteArray());
        fromFast(row, read);
        rows.push_back(read);
    });
    if (handled)
        return;
    rows.clear();
    rowXml.clear();
    const QDomDocument doc = parseXml(bytes, path);
    const QString name = QLatin1String(rowName);
    for (QDomElement e = doc.documentElement().firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name)) {
        if (!e.hasAttribute(QStringLiteral("id")))
            throw EConvertError("row without id");
        Row row;
        fromDom(e, row);
        rows.push_back(row);
    }
}

} // namespace

void writeStudyElement(XmlWriter& w, const StudyData& d)
{
    w.startElement(QStringLiteral("study"));
    w.attribute(QStringLiteral("id"), QString::number(d.id));
    w.textElement(QStringLiteral("patientId"), QString::number(d.patientId));
    if (d.status >= 0 && d.status <= 2)
        w.textElement(QStringLiteral("status"), QLatin1String(kStatusWords[d.status]));
    writeTexts(w, d, kStudyTexts);
    w.endElement();
}

void readStudyElement(const QDomElement& e, StudyData& d)
{
    d.id = idAttribute(e);
    d.patientId = d.id;
    setStatus(d, field(e, "status"));
    for (const StudyText& t : kStudyTexts)
        d.*t.member = field(e, t.name);
    d.fitToWidths();
}

void writePatientElement(XmlWriter& w, const PatientData& d)
{
    w.startElement(QStringLiteral("patient"));
    w.attribute(QStringLiteral("id"), QString::number(d.id));
    for (const PatientText& t : kPatientTexts)
        trimmedElement(w, t.name, d.*t.member);
    w.endElement();
}

void readPatientElement(const QDomElement& e, PatientData& d)
{
    d.id = idAttribute(e);
    for (const PatientText& t : kPatientTexts)
        d.*t.member = field(e, t.name);
    d.fitToWidths();
}

void readStudyTable(const QString& path, IndexRows<StudyData>& rows,
                                          std::vector<QByteArray>& rowXml, QByteArray& fileBytes)
{
    std::vector<const char*> names = {"status"};
    for (const StudyText& t : kStudyTexts)
        names.push_back(t.name);
    readIndex<StudyData>(
        path, rows, rowXml, fileBytes, "study", names,
        [](const IndexTableRow& row, StudyData& d) {
            d.id = d.patientId = StrToInt(row.id);
            d.status = 0;
            setStatus(d, row.fields[0]);
            for (std::size_t i = 0; i < std::size(kStudyTexts); ++i)
                d.*kStudyTexts[i].member = row.fields[i + 1];
            d.fitToWidths();
        },
        readStudyElement);
}

void readPatientTable(const QString& path, IndexRows<PatientData>& rows,
                                            std::vector<QByteArray>& rowXml, QByteArray& fileBytes)
{
    std::vector<const char*> names;
    for (const PatientText& t : kPatientTexts)
        names.push_back(t.name);
    readIndex<PatientData>(
        path, rows, rowXml, fileBytes, "patient", names,
        [](const IndexTableRow& row, PatientData& d) {
            d.id = StrToInt(row.id);
            for (std::size_t i = 0; i < std::size(kPatientTexts); ++i)
                d.*kPatientTexts[i].member = row.fields[i];
            d.fitToWidths();
        },
        readPatientElement);
}

void writeProtocolElement(XmlWriter& w, const StudyData& d)
{
    w.startElement(QStringLiteral("protocol"));
    w.attribute(QStringLiteral("id"), QStringLiteral("1"));
    writeTexts(w, d, kProtocolTexts);
    w.endElement();
}

namespace {

[[noreturn]] void throwNoProtocol()
{
    throw Exception("El archivo del estudio no contiene el protocolo (elemento \"protocol\").");
}

[[noreturn]] void throwNoResultSet()
{
    throw Exception("El archivo del estudio no contiene las mediciones (elemento \"resultSet\").");
}

} // namespace

void readProtocol(const QDomElement& root, StudyData& d)
{
    const QDomElement p = root.firstChildElement(QStringLiteral("protocol"));
    if (p.isNull())
        throwNoProtocol();
    for (const StudyText& t : kProtocolTexts)
        d.*t.member = field(p, t.name);
    d.fitToWidths();
}

void writeResultSetElement(XmlWriter& w, const TSignal* signal)
{
    w.startElement(QStringLiteral("resultSet"));
    if (signal != nullptr) {
        const auto* fileSignal = dynamic_cast<const TRawFileSignal<signed char>*>(signal);
        // Refuse rather than write a study file without its readings.
        if (fileSignal == nullptr)
            throw Exception("Las mediciones del estudio no se pueden guardar en su archivo.");
        fileSignal->saveToXml(w);
    }
    w.endElement();
}

std::unique_ptr<TRawFileSignal<signed char>> readSignal(const QDomElement& root)
{
    const QDomElement resultSet = root.firstChildElement(QStringLiteral("resultSet"));
    if (resultSet.isNull())
        throwNoResultSet();
    auto signal = std::make_unique<TRawFileSignal<signed char>>();
    signal->loadFromXml(resultSet);
    return signal;
}

bool readProtocolAndSignal(const QByteArray& bytes, StudyData& d,
                                                 std::unique_ptr<TRawFileSignal<signed char>>& signal)
{
    using Signal = TRawFileSignal<signed char>;
    std::vector<const char*> protocolNames;
    for (const StudyText& t : kProtocolTexts)
        protocolNames.push_back(t.name);
    const std::vector<XmlTable> tables = {{nullptr, "protocol", XmlTable::Rows::FirstNamed, protocolNames, {}},
                                          Signal::eventTable("resultSet")};
    enum { Protocol, Events };
    std::vector<std::string> protocol;
    bool hasProtocol = false;
    std::vector<TSignal::dataStruct> events;
    // The first bad event's error counts only once the reader has found the whole file well formed:
    // the DOM would name a damage further on first.
    std::exception_ptr badEvent;
    std::vector<char> found;
    const bool handled = readXmlTables(
        bytes, tables, XmlTexts::Utf8,
        [&](size_t table, IndexTableRow& row) {
            if (table == Protocol) {
                protocol = row.fields;
                hasProtocol = true;
            } else if (!badEvent) {
                try {
                    events.push_back(Signal::eventOf(row));
                } catch (...) {
                    badEvent = std::current_exception();
                }
            }
        },
        &found);
    if (!handled)
        return false;
    // In the order readProtocol and readSignal find them.
    if (!hasProtocol)
        throwNoProtocol();
    for (size_t i = 0; i < std::size(kProtocolTexts); ++i)
        d.*kProtocolTexts[i].member = toLatin1(QString::fromStdString(protocol[i]));
    d.fitToWidths();
    if (!found[Events])
        throwNoResultSet();
    if (badEvent)
        std::rethrow_exception(badEvent);
    signal = std::make_unique<Signal>();
    signal->data = std::move(events);
    return true;
}

std::unique_ptr<TRawFileSignal<signed char>> readProtocolAndSignal(const QString& path,
                                                                                         StudyData& d)
{
    const QByteArray bytes = readWholeFile(path);
    std::unique_ptr<TRawFileSignal<signed char>> signal;
    if (readProtocolAndSignal(bytes, d, signal))
        return signal;
    const QDomDocument doc = parseXml(bytes, path);
    const QDomElement root = doc.documentElement();
    readProtocol(root, d);
    return readSignal(root);
}

void writeStudyFile(const QString& path, const StudyData& study, const PatientData& patient,
                                          const TSignal* signal)
{
    saveFileAtomically(path, studyFileBytes(study, patient, signal));
}

QByteArray studyFileBytes(const StudyData& study, const PatientData& patient, const TSignal* signal)
{
    XmlWriter w;
    w.startElement(QStringLiteral("mapaStudy"));
    w.attribute(QStringLiteral("version"), QStringLiteral("1"));
    w.attribute(QStringLiteral("id"), QString::number(study.id));
    w.attribute(QStringLiteral("patientId"), QString::number(study.patientId));
    PatientData filePatient = patient;
    filePatient.id = study.id;
    writePatientElement(w, filePatient);
    writeStudyElement(w, study);
    writeProtocolElement(w, study);
    writeResultSetElement(w, signal);
    w.endElement();
    return w.toBytes();
}

bool readStudyFile(const QString& path, StudyData& out)
{
    try {
        const QDomDocument doc = readXmlFile(path);
        StudyData d;
        readStudyElement(doc.documentElement().firstChildElement(QStringLiteral("study")), d);
        d.patientId = d.id;
        d.status = 1;
        out = d;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool readPatientFile(const QString& path, PatientData& out)
{
    try {
        const QDomDocument doc = readXmlFile(path);
        const QDomElement root = doc.documentElement();
        PatientData d;
        readPatientElement(root.firstChildElement(QStringLiteral("patient")), d);
        d.id = idAttribute(root);
        out = d;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

namespace {

// The "id" attribute of the document element, as idAttribute reads it: 0 when absent.
int rootIdOf(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            return attributes.hasAttribute(QStringLiteral("id"))
                       ? StrToInt(attributes.value(QStringLiteral("id")).toString())
                       : 0;
        }
    return 0;
}

// What importedStudyFile reads of a study file, in one streaming pass: the same values and errors as
// its DOM walk, in the same order. False, with nothing read, when the file is left to the DOM.
bool readImportedStudy(const QByteArray& bytes, StudyData& d, PatientData& p, bool& hasPatient,
                       std::unique_ptr<TRawFileSignal<signed char>>& signal)
{
    using Signal = TRawFileSignal<signed char>;
    std::vector<const char*> studyNames;
    for (const StudyText& t : kStudyTexts)
        studyNames.push_back(t.name);
    std::vector<const char*> patientNames;
    for (const PatientText& t : kPatientTexts)
        patientNames.push_back(t.name);
    std::vector<const char*> protocolNames;
    for (const StudyText& t : kProtocolTexts)
        protocolNames.push_back(t.name);
    const std::vector<XmlTable> tables = {{nullptr, "study", XmlTable::Rows::FirstNamed, studyNames, {}},
                                          {nullptr, "patient", XmlTable::Rows::FirstNamed, patientNames, {}},
                                          {nullptr, "protocol", XmlTable::Rows::FirstNamed, protocolNames, {}},
                                          Signal::eventTable("resultSet")};
    enum { Study, Patient, Protocol, Events };
    std::optional<IndexTableRow> rows[3];
    std::vector<TSignal::dataStruct> events;
    std::exception_ptr badEvent;
    std::vector<char> found;
    const bool handled = readXmlTables(
        bytes, tables, XmlTexts::Utf8,
        [&](size_t table, IndexTableRow& row) {
            if (table != Events) {
                rows[table] = row;
            } else if (!badEvent) {
                try {
                    events.push_back(Signal::eventOf(row));
                } catch (...) {
                    badEvent = std::current_exception();
                }
            }
        },
        &found);
    if (!handled)
        return false;
    const auto text = [](const IndexTableRow& row, size_t i) { return toLatin1(QString::fromStdString(row.fields[i])); };
    const auto checkId = [](const std::optional<IndexTableRow>& row) {
        if (row && row->hasId)
            StrToInt(QString::fromStdString(row->id));
    };
    checkId(rows[Study]);
    if (rows[Study])
        for (size_t i = 0; i < std::size(kStudyTexts); ++i)
            d.*kStudyTexts[i].member = text(*rows[Study], i);
    d.fitToWidths();
    if (!rows[Protocol])
        throwNoProtocol();
    for (size_t i = 0; i < std::size(kProtocolTexts); ++i)
        d.*kProtocolTexts[i].member = text(*rows[Protocol], i);
    d.fitToWidths();
    if (!found[Events])
        throwNoResultSet();
    if (badEvent)
        std::rethrow_exception(badEvent);
    signal = std::make_unique<Signal>();
    signal->data = std::move(events);
    try {
        checkId(rows[Patient]);
        if (rows[Patient])
            for (size_t i = 0; i < std::size(kPatientTexts); ++i)
                p.*kPatientTexts[i].member = text(*rows[Patient], i);
        p.fitToWidths();
        rootIdOf(bytes);
        hasPatient = true;
    } catch (const Exception&) {
        p = PatientData();
        hasPatient = false;
    }
    return true;
}

} // namespace

QByteArray importedStudyFile(const QByteArray& bytes, const QString& sourceName, int newId, StudyData& study,
                             PatientData& patient, bool& hasPatient)
{
    StudyData d;
    PatientData p;
    std::unique_ptr<TRawFileSignal<signed char>> signal;
    if (!readImportedStudy(bytes, d, p, hasPatient, signal)) {
        const QDomDocument doc = parseXml(bytes, sourceName);
        const QDomElement root = doc.documentElement();
        readStudyElement(root.firstChildElement(QStringLiteral("study")), d);
        readProtocol(root, d);
        signal = readSignal(root);
        try {
            readPatientElement(root.firstChildElement(QStringLiteral("patient")), p);
            idAttribute(root);
            hasPatient = true;
        } catch (const Exception&) {
            p = PatientData();
            hasPatient = false;
        }
    }
    d.id = newId;
    d.patientId = newId;
    d.status = 1;
    d.fitToWidths();
    p.id = newId;
    p.fitToWidths();
    study = d;
    patient = p;
    return studyFileBytes(d, p, signal.get());
}
