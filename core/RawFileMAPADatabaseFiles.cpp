// The data-folder file formats of the study database: the "study" and "patient" elements shared by
// the indexes and the study files, and the study file itself.
#include "core/RawFileMAPADatabase.h"

#include "core/RawFileSignal.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"

#include <QDomElement>

namespace {

// The text of the first element named name at any depth below element (document order).
QString getElementText(const QDomElement& element, const QString& name)
{
    // Walks the subtree depth-first without recursion: it steps into a node's children first,
    // otherwise climbs parents until one has a next sibling, and stops when the climb reaches
    // element itself. For <study><a><status>X</status></a></study> and the name "status" it visits
    // a, then status, and returns "X". A null element or no match yields a null QString.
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

// A Latin-1 field of at most width - 1 characters.
std::string field(const QDomElement& element, const char* name, std::size_t width)
{
    // The width counts one slot more than the text may use, so a width of 11 keeps at most 10
    // characters, and a longer text is cut rather than rejected.
    std::string text = toLatin1(getElementText(element, QLatin1String(name)));
    if (text.size() > width - 1)
        text.resize(width - 1);
    return text;
}

int idAttribute(const QDomElement& element)
{
    // A missing id attribute reads as 0; any text that is present, even one that is not a number,
    // goes to StrToInt.
    const QString id = element.attribute(QStringLiteral("id"));
    return id.isNull() ? 0 : StrToInt(id);
}

// Texts the user typed are stored without surrounding blanks and control characters.
void trimmedElement(XmlWriter& w, const char* name, const std::string& text)
{
    w.textElement(QLatin1String(name), Trim(text));
}

// Indexed by the numeric study status: 0, 1 and 2 map to these words when writing and back to
// their index when reading.
const char* const kStatusWords[] = {"NEW_STUDY", "ACQUIRED_STUDY", "PROCESSED_STUDY"};

} // namespace

// The two date-time texts go out as stored, while every text the user typed is trimmed first.
void TRawFileMAPADatabase::writeStudyElement(XmlWriter& w, const StudyData& d)
{
    w.startElement(QStringLiteral("study"));
    w.attribute(QStringLiteral("id"), QString::number(d.id));
    w.textElement(QStringLiteral("patientId"), QString::number(d.patientId));
    // A status outside 0 to 2 has no word, so the element is left out, and a later read keeps
    // whatever status the reader started with.
    if (d.status >= 0 && d.status <= 2)
        w.textElement(QStringLiteral("status"), QLatin1String(kStatusWords[d.status]));
    w.textElement(QStringLiteral("studyDateTime"), d.studyDateTime);
    w.textElement(QStringLiteral("recordingDateTime"), d.recordingDateTime);
    trimmedElement(w, "patientAge", d.patientAge);
    trimmedElement(w, "patientWeight", d.patientWeight);
    trimmedElement(w, "patientHeight", d.patientHeight);
    trimmedElement(w, "institutionName", d.institutionName);
    trimmedElement(w, "doctorName", d.doctorName);
    trimmedElement(w, "referringDoctorName", d.referringDoctorName);
    trimmedElement(w, "treatment", d.treatment);
    trimmedElement(w, "indication", d.indication);
    trimmedElement(w, "comments", d.comments);
    trimmedElement(w, "conclusions", d.conclusions);
    w.endElement();
}

void TRawFileMAPADatabase::readStudyElement(const QDomElement& e, StudyData& d)
{
    // The id comes from the attribute and also serves as the patient id; the patientId element
    // that writeStudyElement writes is not read here.
    d.id = idAttribute(e);
    d.patientId = d.id;
    // A missing or unknown status word matches none of the three, so d.status keeps the value it
    // had on entry.
    const QString status = getElementText(e, QStringLiteral("status"));
    for (int i = 0; i < 3; ++i)
        if (status == QLatin1String(kStatusWords[i]))
            d.status = i;
    // Each text is cut to its StudyData width minus one; nothing is trimmed on reading, only on
    // writing.
    d.studyDateTime = field(e, "studyDateTime", StudyData::DateTimeWidth);
    d.recordingDateTime = field(e, "recordingDateTime", StudyData::DateTimeWidth);
    d.patientAge = field(e, "patientAge", StudyData::FigureWidth);
    d.patientWeight = field(e, "patientWeight", StudyData::FigureWidth);
    d.patientHeight = field(e, "patientHeight", StudyData::FigureWidth);
    d.institutionName = field(e, "institutionName", StudyData::NameWidth);
    d.doctorName = field(e, "doctorName", StudyData::NameWidth);
    d.referringDoctorName = field(e, "referringDoctorName", StudyData::NameWidth);
    d.treatment = field(e, "treatment", StudyData::TextWidth);
    d.indication = field(e, "indication", StudyData::TextWidth);
    d.comments = field(e, "comments", StudyData::TextWidth);
    d.conclusions = field(e, "conclusions", StudyData::ConclusionsWidth);
}

// All eleven patient texts are trimmed; the id attribute is whatever the caller puts in d.id,
// which writeStudyFile sets to the study id.
void TRawFileMAPADatabase::writePatientElement(XmlWriter& w, const PatientData& d)
{
    w.startElement(QStringLiteral("patient"));
    w.attribute(QStringLiteral("id"), QString::number(d.id));
    trimmedElement(w, "name", d.name);
    trimmedElement(w, "surname", d.surname);
    trimmedElement(w, "gender", d.gender);
    trimmedElement(w, "birthDate", d.birthDate);
    trimmedElement(w, "personID", d.personID);
    trimmedElement(w, "hospitalID", d.hospitalID);
    trimmedElement(w, "socialSecurity", d.socialSecurity);
    trimmedElement(w, "address", d.address);
    trimmedElement(w, "city", d.city);
    trimmedElement(w, "state", d.state);
    trimmedElement(w, "phoneNumber", d.phoneNumber);
    w.endElement();
}

void TRawFileMAPADatabase::readPatientElement(const QDomElement& e, PatientData& d)
{
    // The attribute id is only a starting value: readPatientFile replaces it with the id on the
    // document's root.
    d.id = idAttribute(e);
    d.name = field(e, "name", PatientData::NameWidth);
    d.surname = field(e, "surname", PatientData::NameWidth);
    d.gender = field(e, "gender", PatientData::GenderWidth);
    d.birthDate = field(e, "birthDate", PatientData::DateWidth);
    d.personID = field(e, "personID", PatientData::NameWidth);
    d.hospitalID = field(e, "hospitalID", PatientData::NameWidth);
    d.socialSecurity = field(e, "socialSecurity", PatientData::NameWidth);
    d.address = field(e, "address", PatientData::NameWidth);
    d.city = field(e, "city", PatientData::NameWidth);
    d.state = field(e, "state", PatientData::NameWidth);
    d.phoneNumber = field(e, "phoneNumber", PatientData::NameWidth);
}

void TRawFileMAPADatabase::writeProtocolElement(XmlWriter& w, const StudyData& d)
{
    w.startElement(QStringLiteral("protocol"));
    // Always id 1: writeStudyFile writes a single protocol per study file.
    w.attribute(QStringLiteral("id"), QStringLiteral("1"));
    // The protocol times are written as stored ("HH:nn").
    w.textElement(QStringLiteral("sleepTime"), d.sleepTime);
    w.textElement(QStringLiteral("sleepFrec"), d.sleepFrec);
    w.textElement(QStringLiteral("wakeupTime"), d.wakeupTime);
    w.textElement(QStringLiteral("wakeupFrec"), d.wakeupFrec);
    w.textElement(QStringLiteral("specialTimeInit"), d.specialTimeInit);
    w.textElement(QStringLiteral("specialTimeEnd"), d.specialTimeEnd);
    w.textElement(QStringLiteral("specialFrec"), d.specialFrec);
    // The pressure limits and the two settings are trimmed, unlike the times and frequencies
    // above.
    trimmedElement(w, "asleepPD", d.asleepPD);
    trimmedElement(w, "asleepPS", d.asleepPS);
    trimmedElement(w, "awakePD", d.awakePD);
    trimmedElement(w, "awakePS", d.awakePS);
    trimmedElement(w, "buttonEnabled", d.buttonEnabled);
    trimmedElement(w, "displayEnabled", d.displayEnabled);
    w.endElement();
}

void TRawFileMAPADatabase::readProtocol(const QDomElement& root, StudyData& d)
{
    // Only a direct child of root counts, though the texts inside are then found at any depth
    // below protocol; with no protocol element the read fails with Exception before d is touched.
    const QDomElement p = root.firstChildElement(QStringLiteral("protocol"));
    if (p.isNull())
        throw Exception("El archivo del estudio no contiene el protocolo (elemento \"protocol\").");
    // Every time and frequency shares TimeWidth, so each keeps at most TimeWidth - 1 characters.
    d.sleepTime = field(p, "sleepTime", StudyData::TimeWidth);
    d.sleepFrec = field(p, "sleepFrec", StudyData::TimeWidth);
    d.wakeupTime = field(p, "wakeupTime", StudyData::TimeWidth);
    d.wakeupFrec = field(p, "wakeupFrec", StudyData::TimeWidth);
    d.specialTimeInit = field(p, "specialTimeInit", StudyData::TimeWidth);
    d.specialTimeEnd = field(p, "specialTimeEnd", StudyData::TimeWidth);
    d.specialFrec = field(p, "specialFrec", StudyData::TimeWidth);
    d.asleepPD = field(p, "asleepPD", StudyData::LimitWidth);
    d.asleepPS = field(p, "asleepPS", StudyData::LimitWidth);
    d.awakePD = field(p, "awakePD", StudyData::LimitWidth);
    d.awakePS = field(p, "awakePS", StudyData::LimitWidth);
    d.buttonEnabled = field(p, "buttonEnabled", StudyData::SettingWidth);
    d.displayEnabled = field(p, "displayEnabled", StudyData::SettingWidth);
}

void TRawFileMAPADatabase::writeResultSetElement(XmlWriter& w, const TSignal* signal)
{
    w.startElement(QStringLiteral("resultSet"));
    // A null signal still yields an empty resultSet element, so readSignal later finds the element
    // and loads no readings.
    if (signal != nullptr) {
        // Only the signed char file signal can write its events; any other TSignal throws here,
        // and because writeStudyFile saves only after every element is built, nothing is written
        // to the path.
        const auto* fileSignal = dynamic_cast<const TRawFileSignal<signed char>*>(signal);
        // Refuse rather than write a study file without its readings.
        if (fileSignal == nullptr)
            throw Exception("Las mediciones del estudio no se pueden guardar en su archivo.");
        fileSignal->saveToXml(w);
    }
    w.endElement();
}

std::unique_ptr<TRawFileSignal<signed char>> TRawFileMAPADatabase::readSignal(const QDomElement& root)
{
    // Like the protocol, the element must be a direct child of root; if an event is bad,
    // loadFromXml throws and the unique_ptr frees the half-built signal during unwinding.
    const QDomElement resultSet = root.firstChildElement(QStringLiteral("resultSet"));
    if (resultSet.isNull())
        throw Exception("El archivo del estudio no contiene las mediciones (elemento \"resultSet\").");
    auto signal = std::make_unique<TRawFileSignal<signed char>>();
    signal->loadFromXml(resultSet);
    return signal;
}

void TRawFileMAPADatabase::writeStudyFile(const QString& path, const StudyData& study, const PatientData& patient,
                                          const TSignal* signal)
{
    XmlWriter w;
    // The root carries the study id and patient id as attributes, followed by four elements in the
    // order patient, study, protocol, resultSet.
    w.startElement(QStringLiteral("mapaStudy"));
    w.attribute(QStringLiteral("version"), QStringLiteral("1"));
    w.attribute(QStringLiteral("id"), QString::number(study.id));
    w.attribute(QStringLiteral("patientId"), QString::number(study.patientId));
    // A copy, so the caller's patient keeps its own id while the file's patient element carries
    // the study id.
    PatientData filePatient = patient;
    filePatient.id = study.id;
    writePatientElement(w, filePatient);
    writeStudyElement(w, study);
    writeProtocolElement(w, study);
    writeResultSetElement(w, signal);
    w.endElement();
    // Saving comes last, so a throw while the elements are built leaves the file as it was.
    w.save(path);
}

bool TRawFileMAPADatabase::readStudyFile(const QString& path, StudyData& out)
{
    try {
        const QDomDocument doc = readXmlFile(path);
        StudyData d;
        // Without a study element, the null element reads as id 0 with empty texts, and the call
        // still succeeds.
        readStudyElement(doc.documentElement().firstChildElement(QStringLiteral("study")), d);
        d.patientId = d.id;
        // The status word in the file is overridden: every study read from a file comes back with
        // status 1, ACQUIRED_STUDY.
        d.status = 1;
        out = d;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TRawFileMAPADatabase::readPatientFile(const QString& path, PatientData& out)
{
    try {
        const QDomDocument doc = readXmlFile(path);
        const QDomElement root = doc.documentElement();
        PatientData d;
        readPatientElement(root.firstChildElement(QStringLiteral("patient")), d);
        // The patient's id is the root's id attribute, which writeStudyFile sets to the study id.
        d.id = idAttribute(root);
        out = d;
        return true;
    } catch (const Exception&) {
        return false;
    }
}
