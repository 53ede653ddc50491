/*
 * Reads and writes the data-folder XML of the study database: the "study" and "patient" elements
 * that index files and study files share, the index files, and the whole "mapaStudy" study file
 * with its patient, study, protocol and resultSet. The tables kStudyTexts, kProtocolTexts and
 * kPatientTexts pair each element name with a record member. Writing and reading walk the same
 * table, so its order is the order of the fields the streaming reader hands back. Each thing has
 * two readers: one through a DOM (readStudyElement, readProtocol, readSignal, readStudyFile) and
 * one through readDataFileTables. That reader passes rows per table to a callback and calls a
 * reset callback when it starts over. The streaming readers give the same values and raise the
 * same errors, in the same order. importedStudyFile reads a study and writes it out again under a
 * new id through studyFileBytes.
 */
#include "core/StudyFileFormat.h"

#include "core/DataFileReader.h"
#include "core/RawFileSignal.h"
#include "core/StoredValues.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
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
    // A preorder walk without recursion: go down to the first child when there is one, else climb
    // until a node has a next sibling. For element > A > B, with B a leaf, the walk visits A, then
    // B, climbs to A, then to element, and answers empty.
    QDomNode node = element.firstChild();
    while (!node.isNull()) {
        if (node.isElement() && node.toElement().tagName() == name)
            return node.toElement().text();
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climbing back to element means its whole subtree was searched without a match.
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
    // A missing attribute gives 0; a present one goes to StrToInt, so text that is not a number
    // raises instead of reading as 0.
    return id.isNull() ? 0 : StrToInt(id);
}

// Texts the user typed are stored without surrounding blanks and control characters.
void trimmedElement(XmlWriter& w, const char* name, const std::string& text)
{
    w.textElement(QLatin1String(name), Trim(text));
}

// The position of a word is the status number: writeStudyElement writes word d.status for 0 to 2,
// and setStatus maps a word back to its position.
const char* const kStatusWords[] = {"NEW_STUDY", "ACQUIRED_STUDY", "PROCESSED_STUDY"};

using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

// The texts of a "study" element, in the order they are written. The date-times are written as
// stored; the texts the user typed without surrounding blanks.
struct StudyText {
    const char* name;
    // A member pointer lets one entry drive both writeTexts and the readers that assign fields by
    // position.
    std::string StudyData::*member;
    bool trimmed;
};
// Order matters. readStudyTable and readStudyFileRows put "status" before these names, so
// kStudyTexts[i] is fields[i + 1] there; readImportedStudy has no status, so it is fields[i].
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
// patientFromFields assigns by position, so the order here is the order of the reader's fields.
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

// Handed to the streaming reader so that row.fields come back in kPatientTexts order.
std::vector<const char*> patientFieldNames()
{
    std::vector<const char*> names;
    for (const PatientText& t : kPatientTexts)
        names.push_back(t.name);
    return names;
}

std::vector<const char*> protocolFieldNames()
{
    std::vector<const char*> names;
    for (const StudyText& t : kProtocolTexts)
        names.push_back(t.name);
    return names;
}

// The readings of a study file as the reader hands their rows over. The first bad event's error
// counts only once the reader has found the whole file well formed: the DOM would name a damage
// further on first.
class ReadingRows {
public:
    // Once an event has failed, later rows are ignored. The error is held until signal(), which
    // callers reach only after the reader returned, so a damage later in the file is reported
    // first.
    void add(const DataFileRow& row)
    {
        if (m_badEvent)
            return;
        try {
            m_events.push_back(TRawFileSignal<signed char>::eventOf(row));
        } catch (...) {
            m_badEvent = std::current_exception();
        }
    }
    // The reader starts over: the rows handed over so far do not count.
    void clear()
    {
        // Called from the reader's reset callback, so a restart also forgets an earlier bad event.
        m_events.clear();
        m_badEvent = nullptr;
    }
    // The signal of the readings; the first bad event's error.
    std::unique_ptr<TRawFileSignal<signed char>> signal()
    {
        if (m_badEvent)
            std::rethrow_exception(m_badEvent);
        auto read = std::make_unique<TRawFileSignal<signed char>>();
        // The events are moved out, so a second call answers an empty signal.
        read->data = std::move(m_events);
        return read;
    }

private:
    std::vector<TSignal::dataStruct> m_events;
    std::exception_ptr m_badEvent;
};

// The texts of a patient element as the reader gives them in Latin-1, in kPatientTexts order.
void patientFromFields(const std::vector<std::string>& fields, PatientData& d)
{
    // fields needs at least one entry per kPatientTexts; callers size their vectors to that.
    for (std::size_t i = 0; i < std::size(kPatientTexts); ++i)
        d.*kPatientTexts[i].member = fields[i];
    d.fitToWidths();
}

template <std::size_t N>
void writeTexts(XmlWriter& w, const StudyData& d, const StudyText (&texts)[N])
{
    // The trimmed flag picks Trim per entry, so date-times and protocol times stay byte for byte.
    for (const StudyText& t : texts)
        w.textElement(QLatin1String(t.name), t.trimmed ? Trim(d.*t.member) : d.*t.member);
}

// Another word, or none, leaves the status as it was.
void setStatus(StudyData& d, const std::string& word)
{
    // There is no default here: each caller sets it first (readStudyTable 0, readStudyFileRows 1,
    // readStudyElement whatever d held).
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
        // A size that does not fit qsizetype falls through to the ordinary reading.
        if (size >= 0 && size < std::numeric_limits<qsizetype>::max()) {
            QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
            char unexpected = 0;
            // The extra one-byte read must find the end. A short read, or a file longer than
            // size() reported, falls back instead of returning partial bytes.
            if (file.read(bytes.data(), size) == size && file.read(&unexpected, 1) == 0)
                return bytes;
        }
    }
    return readWholeFile(path);
}

// A row whose id is not a number makes the whole index unreadable; the user is told which.
[[noreturn]] void throwBadRowId(const QString& id)
{
    throw EConvertError(qtr("el número de fila «%1» no es válido").arg(id).toStdString());
}

[[noreturn]] void throwRowWithoutId()
{
    throw EConvertError(qtr("una fila no tiene número (atributo «id»)").toStdString());
}

// The index rows. Any error throws: a row without an id makes the whole index unreadable.
template <typename Row, typename FromFast>
void readIndex(const QString& path, IndexRows<Row>& rows, std::vector<QByteArray>& rowXml, QByteArray& fileBytes,
               const char* rowName, const std::vector<const char*>& fieldNames, FromFast fromFast)
{
    // rowXml holds raw-data views into fileBytes, so fileBytes is assigned before any view is made
    // and must stay unchanged while they are used.
    fileBytes = readIndexBytes(path);
    const QByteArray& bytes = fileBytes;
    rows.clear();
    rowXml.clear();
    Row read; // reused: its texts keep their room from row to row
    const std::vector<DataFileTable> tables = {{nullptr, rowName, DataFileTable::Rows::Named, fieldNames, {}}};
    readDataFileTables(
        bytes, path, tables, DataFileTexts::Latin1,
        [&](size_t, DataFileRow& row) {
            // The check comes before the view is pushed and before fromFast runs.
            if (!row.hasId)
                throwRowWithoutId();
            // Views into the bytes read, which the caller keeps: no copy of each row. None for a row
            // that cannot be written back as it stands.
            rowXml.push_back(row.verbatim ? QByteArray::fromRawData(bytes.constData() + row.begin, row.end - row.begin)
                                          : QByteArray());
            // fromFast raises EConvertError from StrToInt on the row id. It is raised again naming
            // that id; for id "12a" the message quotes «12a».
            try {
                fromFast(row, read);
            } catch (const EConvertError&) {
                throwBadRowId(QString::fromLatin1(row.id.data(), static_cast<qsizetype>(row.id.size())));
            }
            // read is copied into rows and then refilled by the next row.
            rows.push_back(read);
        },
        [&] {
            // The reader starts over: rows and views made so far are dropped together, so their
            // counts stay equal.
            rows.clear();
            rowXml.clear();
        });
}

} // namespace

// patientId is written, but readStudyElement and readStudyTable set it from the id. A status
// outside 0 to 2 writes no status element, so reading back keeps the reader's default.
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

// Reading the fields by name ignores the written patientId element.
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

// id comes from the element's own attribute; readPatientFile replaces it with the root's.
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
    // "status" first, so the row's fields[0] is the status word and fields[i + 1] is
    // kStudyTexts[i].
    std::vector<const char*> names = {"status"};
    for (const StudyText& t : kStudyTexts)
        names.push_back(t.name);
    readIndex<StudyData>(
        path, rows, rowXml, fileBytes, "study", names,
        [](const DataFileRow& row, StudyData& d) {
            // StrToInt failures here become the row-naming error in readIndex. A row without a
            // known status word reads as 0, "NEW_STUDY".
            d.id = d.patientId = StrToInt(row.id);
            d.status = 0;
            setStatus(d, row.fields[0]);
            for (std::size_t i = 0; i < std::size(kStudyTexts); ++i)
                d.*kStudyTexts[i].member = row.fields[i + 1];
            d.fitToWidths();
        });
}

void readPatientTable(const QString& path, IndexRows<PatientData>& rows,
                                            std::vector<QByteArray>& rowXml, QByteArray& fileBytes)
{
    readIndex<PatientData>(path, rows, rowXml, fileBytes, "patient", patientFieldNames(),
                           [](const DataFileRow& row, PatientData& d) {
                               d.id = StrToInt(row.id);
                               patientFromFields(row.fields, d);
                           });
}

void writeProtocolElement(XmlWriter& w, const StudyData& d)
{
    w.startElement(QStringLiteral("protocol"));
    // Always id "1"; readProtocol does not read it.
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
    // Only a direct child of root counts; within it, field finds each name at any depth.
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
    // A null signal writes an empty resultSet.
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

bool readProtocolAndSignal(const QByteArray& bytes, const QString& sourceName, StudyData& d,
                           std::unique_ptr<TRawFileSignal<signed char>>& signal, bool generalOnly,
                           PatientData* patient)
{
    using Signal = TRawFileSignal<signed char>;
    // The positions of the tables are the enum values below. The patient table is appended only
    // when requested, so table Patient exists only then.
    std::vector<DataFileTable> tables = {{nullptr, "protocol", DataFileTable::Rows::FirstNamed, protocolFieldNames(), {}},
                                         Signal::eventTable("resultSet")};
    if (patient != nullptr)
        tables.push_back({nullptr, "patient", DataFileTable::Rows::FirstNamed, patientFieldNames(), {}});
    enum { Protocol, Events, Patient };
    std::vector<std::string> protocol;
    bool hasProtocol = false;
    // Pre-sized so patientFromFields finds every index even when the file has no patient element.
    std::vector<std::string> patientTexts(std::size(kPatientTexts));
    ReadingRows readings;
    std::vector<char> found;
    // found receives one flag per table. Only found[Events] is used, so an empty resultSet still
    // counts as present.
    const bool fast = readDataFileTables(
        bytes, sourceName, tables, DataFileTexts::Utf8,
        [&](size_t table, DataFileRow& row) {
            if (table == Protocol) {
                protocol = row.fields;
                hasProtocol = true;
            } else if (table == Patient) {
                patientTexts = row.fields;
            } else {
                readings.add(row);
            }
        },
        [&] {
            protocol.clear();
            hasProtocol = false;
            readings.clear();
            patientTexts.assign(std::size(kPatientTexts), std::string());
        },
        &found, generalOnly ? DataFileReading::GeneralOnly : DataFileReading::Any);
    // In the order readProtocol and readSignal find them.
    if (!hasProtocol)
        throwNoProtocol();
    // Each text is turned into a string by dataFileText and then to Latin-1. Checks run protocol,
    // then resultSet, then bad events, in the DOM's order.
    for (size_t i = 0; i < std::size(kProtocolTexts); ++i)
        d.*kProtocolTexts[i].member = toLatin1(dataFileText(protocol[i]));
    d.fitToWidths();
    if (!found[Events])
        throwNoResultSet();
    // Raises the first bad event's error, if any.
    signal = readings.signal();
    if (patient != nullptr) {
        // Read in UTF-8 with the readings' notes: the record holds Latin-1.
        for (std::string& text : patientTexts)
            text = toLatin1(dataFileText(text));
        *patient = PatientData();
        patientFromFields(patientTexts, *patient);
    }
    return fast;
}

std::unique_ptr<TRawFileSignal<signed char>> readProtocolAndSignal(const QString& path, StudyData& d,
                                                                   PatientData* patient)
{
    const QByteArray bytes = readWholeFile(path);
    std::unique_ptr<TRawFileSignal<signed char>> signal;
    readProtocolAndSignal(bytes, path, d, signal, false, patient);
    return signal;
}

void readStudyFileRows(const QByteArray& bytes, const QString& path, StudyData& study, PatientData& patient)
{
    std::vector<const char*> studyNames = {"status"};
    for (const StudyText& t : kStudyTexts)
        studyNames.push_back(t.name);
    // The Root table gives the document element's id. Texts are asked for in Latin-1 and used as
    // they come, without dataFileText as in the UTF-8 readers.
    const std::vector<DataFileTable> tables = {
        {nullptr, nullptr, DataFileTable::Rows::Root, {}, {}},
        {nullptr, "study", DataFileTable::Rows::FirstNamed, studyNames, {}},
        {nullptr, "patient", DataFileTable::Rows::FirstNamed, patientFieldNames(), {}}};
    enum { Root, Study, Patient };
    bool hasId = false;
    std::string id;
    std::vector<std::string> studyTexts(studyNames.size());
    std::vector<std::string> patientTexts(std::size(kPatientTexts));
    readDataFileTables(
        bytes, path, tables, DataFileTexts::Latin1,
        [&](size_t table, DataFileRow& row) {
            if (table == Root) {
                hasId = row.hasId;
                id = row.id;
            } else if (table == Study) {
                studyTexts = row.fields;
            } else {
                patientTexts = row.fields;
            }
        },
        [&] {
            // id is not cleared: hasId false alone keeps it unused.
            hasId = false;
            studyTexts.assign(studyNames.size(), std::string());
            patientTexts.assign(std::size(kPatientTexts), std::string());
        });
    StudyData s;
    // A file from an older index may lack its status word: it was saved, so it was acquired.
    s.status = 1;
    // No id attribute gives 0. An id that is not a number makes StrToInt raise, after the whole
    // file has read.
    s.id = s.patientId = hasId ? StrToInt(id) : 0;
    setStatus(s, studyTexts[0]);
    for (std::size_t i = 0; i < std::size(kStudyTexts); ++i)
        s.*kStudyTexts[i].member = studyTexts[i + 1];
    s.fitToWidths();
    PatientData p;
    patientFromFields(patientTexts, p);
    // The patient row takes the study's id, not an id of the patient element.
    p.id = s.id;
    study = std::move(s);
    patient = std::move(p);
}

// Both readers work on one reading of the file. An Exception from either, or an id of 0 or less,
// answers false and leaves bytes as they were.
bool studyFileWithPatient(const QString& path, const PatientData& patient, QByteArray& bytes)
{
    StudyData d;
    PatientData held;
    std::unique_ptr<TRawFileSignal<signed char>> signal;
    try {
        const QByteArray file = readWholeFile(path);
        readStudyFileRows(file, path, d, held);
        readProtocolAndSignal(file, path, d, signal);
    } catch (const Exception&) {
        return false;
    }
    if (d.id <= 0)
        return false;
    PatientData wanted = patient;
    // With the ids made equal, only the texts are compared. Equal texts give empty bytes, meaning
    // there is nothing to write again.
    wanted.id = held.id;
    // The rewrite uses d, which carries the study row and the protocol just read, the new patient
    // and the readings.
    bytes = held == wanted ? QByteArray() : studyFileBytes(d, patient, signal.get());
    return true;
}

void writeStudyFile(const QString& path, const StudyData& study, const PatientData& patient,
                                          const TSignal* signal)
{
    // The whole file is built in memory first, so a refused signal raises before anything is
    // saved.
    saveFileAtomically(path, studyFileBytes(study, patient, signal));
}

QByteArray studyFileBytes(const StudyData& study, const PatientData& patient, const TSignal* signal)
{
    XmlWriter w;
    w.startElement(QStringLiteral("mapaStudy"));
    w.attribute(QStringLiteral("version"), QStringLiteral("1"));
    w.attribute(QStringLiteral("id"), QString::number(study.id));
    w.attribute(QStringLiteral("patientId"), QString::number(study.patientId));
    // The patient element always carries the study's id, whatever id the caller's record holds.
    PatientData filePatient = patient;
    filePatient.id = study.id;
    writePatientElement(w, filePatient);
    writeStudyElement(w, study);
    writeProtocolElement(w, study);
    writeResultSetElement(w, signal);
    w.endElement();
    return w.toBytes();
}

// Through the DOM. Any Exception answers false and leaves out untouched. patientId and status are
// set however the file reads.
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
        // The root's "id" replaces the id readPatientElement took from the patient element.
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
    // The first start element is the document element. Its id matters here only for the error
    // StrToInt raises when it is not a number.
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
// its DOM walk, in the same order.
void readImportedStudy(const QByteArray& bytes, const QString& sourceName, StudyData& d, PatientData& p,
                       bool& hasPatient, std::unique_ptr<TRawFileSignal<signed char>>& signal)
{
    using Signal = TRawFileSignal<signed char>;
    // No "status" here: fields[i] is kStudyTexts[i]. importedStudyFile sets the status itself.
    std::vector<const char*> studyNames;
    for (const StudyText& t : kStudyTexts)
        studyNames.push_back(t.name);
    const std::vector<DataFileTable> tables = {
        {nullptr, "study", DataFileTable::Rows::FirstNamed, studyNames, {}},
        {nullptr, "patient", DataFileTable::Rows::FirstNamed, patientFieldNames(), {}},
        {nullptr, "protocol", DataFileTable::Rows::FirstNamed, protocolFieldNames(), {}},
        Signal::eventTable("resultSet")};
    enum { Study, Patient, Protocol, Events };
    // Indexed by Study, Patient and Protocol: copies of the rows, read once the reader has
    // returned.
    std::optional<DataFileRow> rows[3];
    ReadingRows readings;
    std::vector<char> found;
    readDataFileTables(
        bytes, sourceName, tables, DataFileTexts::Utf8,
        [&](size_t table, DataFileRow& row) {
            if (table != Events)
                rows[table] = row;
            else
                readings.add(row);
        },
        [&] {
            for (std::optional<DataFileRow>& row : rows)
                row.reset();
            readings.clear();
        },
        &found);
    const auto text = [](const DataFileRow& row, size_t i) { return toLatin1(dataFileText(row.fields[i])); };
    // The value is dropped, since the new id replaces it. Only its error matters, raised where the
    // DOM reading of the id would raise it.
    const auto checkId = [](const std::optional<DataFileRow>& row) {
        if (row && row->hasId)
            StrToInt(dataFileText(row->id));
    };
    // Errors are raised in this order: study id, protocol, resultSet, bad event.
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
    signal = readings.signal();
    // From here an Exception drops the patient rather than refusing the study: a bad patient id,
    // text or root id gives hasPatient false and an empty record.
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
}

} // namespace

QByteArray importedStudyFile(const QByteArray& bytes, const QString& sourceName, int newId, StudyData& study,
                             PatientData& patient, bool& hasPatient)
{
    StudyData d;
    PatientData p;
    std::unique_ptr<TRawFileSignal<signed char>> signal;
    // Any error from the reading reaches the caller unchanged, and study and patient stay as they
    // were.
    readImportedStudy(bytes, sourceName, d, p, hasPatient, signal);
    // Opening it checks its date before it shows it: a study listed that way would never open.
    stored::studyDate(d.studyDateTime);
    // Every id becomes newId and the status becomes 1. fitToWidths runs again after the ids are
    // set.
    d.id = newId;
    d.patientId = newId;
    d.status = 1;
    d.fitToWidths();
    p.id = newId;
    p.fitToWidths();
    study = d;
    patient = p;
    // The file is written again from the records, so the root id, patientId and patient id inside
    // it are all newId.
    return studyFileBytes(d, p, signal.get());
}
