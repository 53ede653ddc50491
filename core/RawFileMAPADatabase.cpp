#include "core/RawFileMAPADatabase.h"

#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileSignal.h"
#include "core/StudyArchive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileMask.h"
#include "platform/core/FolderListing.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Every name in the data folder, hidden ones too. No file information is asked for: a clinic's folder
// holds tens of thousands of files and this runs for every new id.
template <typename F>
void forEachName(const QString& folder, F f)
{
    for (const QString& name : folderEntryNames(folder))
        f(name);
}

// The id of a data-folder file named by eight (or more) digits and an extension; 0 for any other.
// The name is raw file-system bytes: the digits and the dot are the same bytes in any encoding.
int idOfFileName(std::string_view name)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot < 8 || dot > 10)
        return 0;
    long long id = 0;
    for (size_t i = 0; i < dot; ++i) {
        const char c = name[i];
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + (c - '0');
    }
    return id <= INT_MAX ? static_cast<int>(id) : 0;
}

// The file a temporary save file was to replace: saves write "<name>.XXXXXX" (six letters or
// digits) beside the file and rename it over the file at the end. Empty for any other name.
std::string_view savedFileOf(std::string_view name)
{
    if (name.size() < 8 || name[name.size() - 7] != '.')
        return {};
    for (size_t i = name.size() - 6; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    }
    return name.substr(0, name.size() - 7);
}

bool isStudyFileName(std::string_view name)
{
    return idOfFileName(name) > 0 && (name.ends_with(".mapa") || name.ends_with(".report"));
}

// The names of the files the program saves in the data folder: the indexes, headings and word lists,
// the study files, the phrase files of each language, and the copies of damaged files.
bool isProgramFileName(std::string_view name)
{
    if (name == "STUDIES" || name == "PATIENTS" || name == "HEADINGS" || name == "AUXTABLES" || isStudyFileName(name)
        || name.starts_with("SENTENCES.") || name.starts_with("SENTENCESBACKUP."))
        return true;
    // Copies of damaged files: "<name>.damaged" and "<name>.damaged.<n>".
    const size_t damaged = name.find(".damaged");
    return damaged != std::string_view::npos && damaged > 0;
}

// The property texts of a study, with the record fields they come from and go to.
struct StudyProperty {
    const char* key;
    std::string TMAPADatabase::StudyData::*field;
};
const StudyProperty kStudyProperties[] = {
    {"institutionName", &TMAPADatabase::StudyData::institutionName},
    {"doctorName", &TMAPADatabase::StudyData::doctorName},
    {"referringDoctorName", &TMAPADatabase::StudyData::referringDoctorName},
    {"treatment", &TMAPADatabase::StudyData::treatment},
    {"indication", &TMAPADatabase::StudyData::indication},
    {"comments", &TMAPADatabase::StudyData::comments},
    {"conclusions", &TMAPADatabase::StudyData::conclusions},
    {"patient/age", &TMAPADatabase::StudyData::patientAge},
    {"patient/weight", &TMAPADatabase::StudyData::patientWeight},
    {"patient/height", &TMAPADatabase::StudyData::patientHeight},
    {"buttonEnabled", &TMAPADatabase::StudyData::buttonEnabled},
    {"displayEnabled", &TMAPADatabase::StudyData::displayEnabled},
};

struct PatientProperty {
    const char* key;
    std::string TMAPADatabase::PatientData::*field;
};
const PatientProperty kPatientProperties[] = {
    {"patient/name", &TMAPADatabase::PatientData::name},
    {"patient/surname", &TMAPADatabase::PatientData::surname},
    {"patient/gender", &TMAPADatabase::PatientData::gender},
    {"patient/birthDate", &TMAPADatabase::PatientData::birthDate},
    {"patient/personID", &TMAPADatabase::PatientData::personID},
    {"patient/hospitalID", &TMAPADatabase::PatientData::hospitalID},
    {"patient/socialSecurity", &TMAPADatabase::PatientData::socialSecurity},
    {"patient/address", &TMAPADatabase::PatientData::address},
    {"patient/city", &TMAPADatabase::PatientData::city},
    {"patient/state", &TMAPADatabase::PatientData::state},
    {"patient/phoneNumber", &TMAPADatabase::PatientData::phoneNumber},
};

// Everything but the identity, which the caller sets.
void fillStudy(TMAPAStudy& study, const TMAPADatabase::StudyData& d, const TMAPADatabase::PatientData& patient)
{
    study.setStudyDateTime(d.studyDateTime);
    study.setRecordingDateTime(d.recordingDateTime);
    study.setSleepTime(d.sleepTime);
    study.setSleepFrec(d.sleepFrec);
    study.setWakeupTime(d.wakeupTime);
    study.setWakeupFrec(d.wakeupFrec);
    study.setSpecialTimeInit(d.specialTimeInit);
    study.setSpecialTimeEnd(d.specialTimeEnd);
    study.setSpecialFrec(d.specialFrec);
    study.setAsleepPD(d.asleepPD);
    study.setAsleepPS(d.asleepPS);
    study.setAwakePD(d.awakePD);
    study.setAwakePS(d.awakePS);
    for (const StudyProperty& p : kStudyProperties)
        study.setProperty(p.key, d.*p.field);
    for (const PatientProperty& p : kPatientProperties)
        study.setProperty(p.key, patient.*p.field);
}

// The index row and the patient row a study is saved as, its texts cut to their fields.
TMAPADatabase::StudyData studyRecordOf(TMAPAStudy& study)
{
    TMAPADatabase::StudyData d;
    d.id = study.getId();
    d.patientId = study.getPatientId();
    d.status = study.getStatus();
    d.studyDateTime = study.getStudyDateTime();
    d.recordingDateTime = study.getRecordingDateTime();
    d.sleepTime = study.getSleepTime();
    d.sleepFrec = study.getSleepFrec();
    d.wakeupTime = study.getWakeupTime();
    d.wakeupFrec = study.getWakeupFrec();
    d.specialTimeInit = study.getSpecialTimeInit();
    d.specialTimeEnd = study.getSpecialTimeEnd();
    d.specialFrec = study.getSpecialFrec();
    d.asleepPD = study.getAsleepPD();
    d.asleepPS = study.getAsleepPS();
    d.awakePD = study.getAwakePD();
    d.awakePS = study.getAwakePS();
    for (const StudyProperty& p : kStudyProperties)
        d.*p.field = study.getProperty(p.key);
    d.fitToWidths();
    return d;
}

TMAPADatabase::PatientData patientRecordOf(TMAPAStudy& study)
{
    TMAPADatabase::PatientData patient;
    patient.id = study.getId();
    for (const PatientProperty& p : kPatientProperties)
        patient.*p.field = study.getProperty(p.key);
    patient.fitToWidths();
    return patient;
}

// Closes a study object with what it holds: the study itself releases neither.
void destroyStudy(TMAPAStudy* study)
{
    delete study->getSignal();
    delete study->getReportData();
    delete study;
}

// Changes to an index are undone when the file cannot be rewritten, so that the rows in memory
// and the file never disagree.
template <typename Row, typename Save>
void appendRow(IndexRows<Row>& rows, const Row& row, Save save)
{
    rows.push_back(row);
    try {
        save();
    } catch (...) {
        rows.pop_back();
        throw;
    }
}

// Replaces the first row with the same id; the file is rewritten also when there is none.
template <typename Row, typename Save>
void replaceRow(IndexRows<Row>& rows, const Row& row, Save save)
{
    const size_t position = rows.find(row.id);
    if (position == IndexRows<Row>::npos) {
        save();
        return;
    }
    const Row old = rows[position];
    rows.replace(position, row);
    try {
        save();
    } catch (...) {
        rows.replace(position, old);
        throw;
    }
}

// Removes the first row with the id, or every one when all; the file is rewritten also when there is
// none.
template <typename Row, typename Save>
void eraseRow(IndexRows<Row>& rows, int id, bool all, Save save)
{
    std::vector<std::pair<size_t, Row>> removed;
    size_t position = rows.find(id);
    while (position != IndexRows<Row>::npos) {
        removed.emplace_back(position, rows[position]);
        rows.erase(position);
        position = all ? rows.find(id) : IndexRows<Row>::npos;
    }
    try {
        save();
    } catch (...) {
        for (auto r = removed.rbegin(); r != removed.rend(); ++r)
            rows.insert(r->first, r->second);
        throw;
    }
}

template <typename Row>
bool firstRow(const IndexRows<Row>& rows, int& cursor, Row& out)
{
    if (rows.empty())
        return false;
    cursor = 0;
    rows.copyTo(0, out);
    return true;
}

template <typename Row>
bool nextRow(const IndexRows<Row>& rows, int& cursor, Row& out)
{
    if (++cursor >= static_cast<int>(rows.size()))
        return false;
    rows.copyTo(static_cast<size_t>(cursor), out);
    return true;
}

// A row's written form, with the row it was written from. A row read from the index file and not
// touched since has no copy of itself here (its id was left out of the cache as soon as any row of
// that id changed, came or went): copying every row at start-up cost as much as reading them.
template <typename Row>
struct CachedRow {
    std::unique_ptr<const Row> row; // none: as read, unchanged since
    QByteArray xml;
};
template <typename Row>
using RowXml = std::unordered_map<int, CachedRow<Row>>;

// Before any row of that id changes, comes or goes: its written form as read no longer stands.
template <typename Row>
void forgetReadRow(RowXml<Row>& cache, int id)
{
    if (const auto c = cache.find(id); c != cache.end() && !c->second.row)
        cache.erase(c);
}

// The whole index file. A row whose written form is in the cache and that has not changed since is
// not written again; the cache keeps only the rows of this index afterwards.
template <typename Row, typename Write>
QByteArray indexFileBytes(const char* rootName, const IndexRows<Row>& rows, RowXml<Row>& cache, Write write)
{
    RowXml<Row> used;
    used.reserve(rows.size());
    std::vector<QByteArray> pieces;
    pieces.reserve(rows.size());
    qsizetype size = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int id = rows.idAt(i);
        QByteArray xml;
        if (auto c = cache.find(id); c != cache.end() && (!c->second.row || rows.same(i, *c->second.row))) {
            xml = c->second.xml;
            used.insert(cache.extract(c));
        } else if (auto u = used.find(id); u != used.end() && u->second.row && rows.same(i, *u->second.row)) {
            xml = u->second.xml;
        } else {
            const Row row = rows[i];
            XmlWriter piece(1);
            piece.reserve(1024);
            write(piece, row);
            xml = piece.fragment();
            used.insert_or_assign(id, CachedRow<Row>{std::make_unique<const Row>(row), xml});
        }
        size += xml.size() + 3; // with its line end and indentation
        pieces.push_back(std::move(xml));
    }
    XmlWriter w;
    w.reserve(size + 100);
    w.startElement(QLatin1String(rootName));
    w.attribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const QByteArray& xml : pieces)
        w.insertFragment(xml);
    cache = std::move(used);
    return w.toBytes();
}

// Any error while reading an index leaves it empty: the program must start whatever the file holds.
// The file stays as it is and is copied aside before the first rewrite. A row read by the fast reader
// is written back as it stood until it changes: its element reads back as the same row, and the
// first rewrite after start-up then costs no more than any other.
// An id found on more than one row is not cached: its rows are told apart by their contents only.
template <typename Row>
void readIndexOrKeepIt(const QString& path, IndexRows<Row>& rows, RowXml<Row>& cache, QByteArray& fileBytes,
                       DamagedFileKeeper& damaged,
                       void (*read)(const QString&, IndexRows<Row>&, std::vector<QByteArray>&, QByteArray&))
{
    rows.clear();
    cache.clear();
    try {
        std::vector<QByteArray> rowXml;
        read(path, rows, rowXml, fileBytes);
        cache.reserve(rowXml.size());
        std::vector<int> repeated;
        for (size_t i = 0; i < rowXml.size(); ++i) {
            const int id = rows.idAt(i);
            if (rowXml[i].isNull() || !cache.try_emplace(id, CachedRow<Row>{nullptr, std::move(rowXml[i])}).second)
                repeated.push_back(id);
        }
        for (const int id : repeated)
            cache.erase(id);
    } catch (const Exception&) {
        rows.clear();
        cache.clear();
        damaged.markDamaged();
    }
}

} // namespace

template <typename Row>
struct TRawFileMAPADatabase::Index {
    IndexRows<Row> rows;
    // The written form of each row, reused while the row does not change: an index of 10 000 rows is
    // then rewritten in a few milliseconds.
    RowXml<Row> xml;
    // The index file as read: the rows read from it are written back from these bytes.
    QByteArray fileBytes;
    // An index that failed to read is copied aside before it is first replaced.
    DamagedFileKeeper damaged;
};

namespace {

// Linux has no installer to make the data folder: make it before anything is read or written there.
QString preparedDataFolder()
{
    ensureDataFolder();
    QString path = dataFolderPath();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

TRawFileMAPADatabase::TRawFileMAPADatabase()
    : TMAPADatabase(preparedDataFolder()), m_rootPath(preparedDataFolder()),
      m_folderLock(m_rootPath + QStringLiteral("/LOCK")),
      m_studyRows([this](Index<StudyData>& index) { loadStudyTable(index); }),
      m_patientRows([this](Index<PatientData>& index) { loadPatientTable(index); })
{
    if (!m_folderLock.tryLock()) {
        const QString folder = QDir::toNativeSeparators(m_rootPath);
        if (m_folderLock.busy())
            throw EFOpenError(qtr("Otra copia de Tessamond ZUVO está usando la carpeta de datos %1. Ciérrela y "
                                  "vuelva a intentarlo.")
                                  .arg(folder)
                                  .toStdString());
        throw EFOpenError(
            qtr("No se pudo bloquear la carpeta de datos %1: %2").arg(folder, m_folderLock.errorText()).toStdString());
    }
    removeStaleTemporaries();
    // A missing index is rebuilt now, as the program starts; one that is there waits for its first use.
    if (!QFileInfo::exists(indexPath("STUDIES")))
        studies();
    if (!QFileInfo::exists(indexPath("PATIENTS")))
        patients();
    m_headings.loadHeadingTable();
    m_auxTables.loadAuxTables();
}

TRawFileMAPADatabase::~TRawFileMAPADatabase()
{
    for (TMAPAStudy* study : m_openStudies)
        destroyStudy(study);
}

void TRawFileMAPADatabase::removeStaleTemporaries()
{
    // Only this program saves here, and only while it holds the folder: a temporary save file found
    // now was left by a copy that ended in the middle of a save. It is removed only when it was to
    // replace a file the program saves here; anything else is not ours.
    std::vector<std::string> names;
    forEachFolderEntry(m_rootPath, [&](std::string_view name) {
        if (!savedFileOf(name).empty())
            names.emplace_back(name);
    });
    QDir folder(m_rootPath);
    for (const std::string& name : names) {
        const std::string_view saved = savedFileOf(name);
        if (isProgramFileName(saved))
            folder.remove(QFile::decodeName(QByteArray::fromStdString(name)));
    }
    // The working folder of an import that ended half-way: the study files it extracted there and
    // their temporaries. It goes when nothing else is left in it.
    const QString temp = m_rootPath + QStringLiteral("/temp");
    QStringList extracted;
    forEachFolderEntry(temp, [&](std::string_view name) {
        const std::string_view saved = savedFileOf(name);
        if (isStudyFileName(name) || (!saved.empty() && isStudyFileName(saved)))
            extracted.append(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
    });
    for (const QString& name : extracted)
        QFile::remove(temp + QLatin1Char('/') + name);
    if (!extracted.isEmpty())
        folder.rmdir(QStringLiteral("temp"));
}

QString TRawFileMAPADatabase::indexPath(const char* name) const
{
    return m_rootPath + QLatin1Char('/') + QLatin1String(name);
}

QString TRawFileMAPADatabase::studyFilePath(int id, const QString& extension) const
{
    return m_rootPath + QLatin1Char('/') + QStringLiteral("%1.").arg(id, 8, 10, QLatin1Char('0')) + extension;
}

// Opening a study reads the study file named by its id: a study file under any other name (one
// copied in by hand, or left by an import that ended half-way, carrying another id) would list a
// study that opens another file or none, and could list one id twice.
bool TRawFileMAPADatabase::isFileOfId(const QString& name, int id) const
{
    return name == QFileInfo(studyFilePath(id, QStringLiteral("mapa"))).fileName();
}

QStringList TRawFileMAPADatabase::studyFileNames() const
{
    QStringList names;
    forEachName(m_rootPath, [&](const QString& name) {
        if (matchesMask(name, QStringLiteral("*.mapa")) && QFileInfo(m_rootPath + QLatin1Char('/') + name).isFile())
            names.append(name);
    });
    names.sort();
    return names;
}

// ---- Indexes ------------------------------------------------------------------------------------

TRawFileMAPADatabase::Index<TMAPADatabase::StudyData>& TRawFileMAPADatabase::studies() const
{
    return m_studyRows.get();
}

TRawFileMAPADatabase::Index<TMAPADatabase::PatientData>& TRawFileMAPADatabase::patients() const
{
    return m_patientRows.get();
}

// A rebuild run from here finds the index being read through studies() as it is, and fills it.
void TRawFileMAPADatabase::loadStudyTable(Index<StudyData>& index)
{
    const QString path = indexPath("STUDIES");
    if (QFileInfo::exists(path))
        readIndexOrKeepIt(path, index.rows, index.xml, index.fileBytes, index.damaged, readStudyTable);
    else
        rebuildStudyTable();
}

void TRawFileMAPADatabase::loadPatientTable(Index<PatientData>& index)
{
    const QString path = indexPath("PATIENTS");
    if (QFileInfo::exists(path))
        readIndexOrKeepIt(path, index.rows, index.xml, index.fileBytes, index.damaged, readPatientTable);
    else
        rebuildPatientTable();
}

void TRawFileMAPADatabase::saveStudyTable()
{
    Index<StudyData>& index = studies();
    index.damaged.keepBeforeSave(indexPath("STUDIES"));
    saveFileAtomically(indexPath("STUDIES"), indexFileBytes("studyTable", index.rows, index.xml, writeStudyElement));
}

void TRawFileMAPADatabase::savePatientTable()
{
    Index<PatientData>& index = patients();
    index.damaged.keepBeforeSave(indexPath("PATIENTS"));
    saveFileAtomically(indexPath("PATIENTS"), indexFileBytes("patientTable", index.rows, index.xml, writePatientElement));
}

// A study file that cannot be read is passed over: one bad file must not cost the others.
void TRawFileMAPADatabase::rebuildStudyTable()
{
    std::vector<StudyData> rows;
    for (const QString& name : studyFileNames()) {
        try {
            const QDomDocument doc = readXmlFile(m_rootPath + QLatin1Char('/') + name);
            const QDomElement root = doc.documentElement();
            StudyData row;
            // A file from an older index may lack its status word: it was saved, so it was acquired.
            row.status = 1;
            readStudyElement(root, row);
            if (row.id <= 0 || !isFileOfId(name, row.id))
                continue;
            row.patientId = row.id;
            rows.push_back(std::move(row));
        } catch (const Exception&) {
        }
    }
    studies().rows.assign(std::move(rows));
    studies().xml.clear();
    saveStudyTable();
}

void TRawFileMAPADatabase::rebuildPatientTable()
{
    std::vector<PatientData> rows;
    for (const QString& name : studyFileNames()) {
        try {
            const QDomDocument doc = readXmlFile(m_rootPath + QLatin1Char('/') + name);
            const QDomElement root = doc.documentElement();
            PatientData row;
            readPatientElement(root.firstChildElement(QStringLiteral("patient")), row);
            row.id = StrToInt(root.attribute(QStringLiteral("id")));
            if (row.id <= 0 || !isFileOfId(name, row.id))
                continue;
            rows.push_back(std::move(row));
        } catch (const Exception&) {
        }
    }
    patients().rows.assign(std::move(rows));
    patients().xml.clear();
    savePatientTable();
}

int TRawFileMAPADatabase::nextStudyId() const
{
    return nextIdBeside(0);
}

int TRawFileMAPADatabase::nextIdBeside(int ignoredPatientId) const
{
    int highest = std::max(studies().rows.highestIdBeside(0), patients().rows.highestIdBeside(ignoredPatientId));
    forEachFolderEntry(m_rootPath, [&](std::string_view name) { highest = std::max(highest, idOfFileName(name)); });
    // A row of a damaged or hand-made index may carry the largest id: past it the next id would wrap
    // round and be given again on every call.
    if (highest == INT_MAX)
        throw EFCreateError(qtr("No quedan números libres para un estudio nuevo en la carpeta de datos %1.")
                                .arg(QDir::toNativeSeparators(m_rootPath))
                                .toStdString());
    return highest + 1;
}

// ---- Studies ------------------------------------------------------------------------------------

std::unique_ptr<TMAPAReportData> TRawFileMAPADatabase::makeReportData(int id, bool createNew) const
{
    return std::make_unique<TXmlFileMAPAReportData>(studyFilePath(id, QStringLiteral("report")), createNew);
}

TMAPAStudy* TRawFileMAPADatabase::createStudy(StudyData& data, TSignal* signal)
{
    // The patient added just before belongs to this study and shares its id.
    const int id = nextIdBeside(m_pendingPatientId);
    data.id = id;
    data.patientId = id;
    PatientData patient;
    findPatient(id, patient);

    auto study = std::make_unique<TMAPAStudy>();
    study->setId(id);
    study->setPatientId(id);
    study->setStatus(data.status);
    fillStudy(*study, data, patient);

    // The files first, the index row last: a crash in between leaves files that no row lists (new ids
    // pass them over), never a row whose study cannot be opened. A failure takes back everything
    // this study made, the patient added for it included; the signal then stays the caller's.
    const QString mapaPath = studyFilePath(id, QStringLiteral("mapa"));
    const QString reportPath = studyFilePath(id, QStringLiteral("report"));
    const bool newReport = data.status == 0;
    std::unique_ptr<TMAPAReportData> reportData;
    try {
        reportData = makeReportData(id, newReport);
        writeStudyFile(mapaPath, studyRecordOf(*study), patientRecordOf(*study), signal);
        StudyData row = data;
        row.fitToWidths();
        forgetReadRow(studies().xml, row.id);
        appendRow(studies().rows, row, [this] { saveStudyTable(); });
    } catch (...) {
        reportData.reset();
        QFile::remove(mapaPath);
        if (newReport)
            QFile::remove(reportPath);
        if (m_pendingPatientId == id) {
            m_pendingPatientId = 0;
            try {
                deletePatient(id);
            } catch (const Exception&) {
                // A patient row without a study names no file; the next id passes it over.
            }
        }
        throw;
    }
    m_pendingPatientId = 0;
    study->setSignal(signal);
    study->setReportData(reportData.release());
    m_openStudies.push_back(study.get());
    return study.release();
}

std::vector<ReplacedLimit> TRawFileMAPADatabase::replaceUnreadableLimits(StudyData& row)
{
    struct Limit {
        std::string StudyData::*field;
        const char* name;
        const char* key;
    };
    static const Limit Limits[] = {
        {&StudyData::awakePS, "awakePS", "acquisition/AwakePS"},
        {&StudyData::awakePD, "awakePD", "acquisition/AwakePD"},
        {&StudyData::asleepPS, "asleepPS", "acquisition/AsleepPS"},
        {&StudyData::asleepPD, "asleepPD", "acquisition/AsleepPD"},
    };
    std::vector<ReplacedLimit> replaced;
    for (const Limit& limit : Limits) {
        std::string& text = row.*limit.field;
        if (readPressureLimit(text))
            continue;
        // A limit that is no number is a missing one, never 0: the clinic's default, else the program's.
        std::string used;
        try {
            readConfigString(limit.key, used);
        } catch (const ERegistryException&) {
            used.clear();
        }
        if (!readPressureLimit(used))
            used = findConfigKey(limit.key)->fallbackText;
        replaced.push_back({limit.name, text, used});
        text = used;
    }
    return replaced;
}

TMAPAStudy* TRawFileMAPADatabase::openStudy(int id)
{
    const size_t position = studies().rows.find(id);
    if (position == IndexRows<StudyData>::npos)
        return nullptr;
    StudyData row = studies().rows[position];
    PatientData patient;
    findPatient(row.patientId, patient);

    auto study = std::make_unique<TMAPAStudy>();
    study->setId(row.id);
    study->setPatientId(row.patientId);
    study->setStatus(row.status);

    std::unique_ptr<TSignal> signal = readProtocolAndSignal(studyFilePath(id, QStringLiteral("mapa")), row);
    auto reportData = makeReportData(id, row.status == 0);
    study->replacedLimits = replaceUnreadableLimits(row);
    fillStudy(*study, row, patient);

    study->setSignal(signal.release());
    study->setReportData(reportData.release());
    m_openStudies.push_back(study.get());
    return study.release();
}

void TRawFileMAPADatabase::saveStudy(TMAPAStudy* study)
{
    const StudyData d = studyRecordOf(*study);
    const PatientData patient = patientRecordOf(*study);
    writeStudyFile(studyFilePath(d.id, QStringLiteral("mapa")), d, patient, study->getSignal());

    forgetReadRow(studies().xml, d.id);
    forgetReadRow(patients().xml, patient.id);
    replaceRow(studies().rows, d, [this] { saveStudyTable(); });
    replaceRow(patients().rows, patient, [this] { savePatientTable(); });
}

void TRawFileMAPADatabase::closeStudy(TMAPAStudy* study)
{
    const auto it = std::find(m_openStudies.begin(), m_openStudies.end(), study);
    if (it == m_openStudies.end())
        return;
    m_openStudies.erase(std::remove(m_openStudies.begin(), m_openStudies.end(), study), m_openStudies.end());
    destroyStudy(study);
}

void TRawFileMAPADatabase::deleteStudy(int id)
{
    if (isStudyOpen(id))
        return;
    // The index first: a failed rewrite then deletes nothing, and files left behind by a failed
    // delete can still be found by a rebuild.
    forgetReadRow(studies().xml, id);
    // Every row of the id: each opens the files deleted below.
    eraseRow(studies().rows, id, true, [this] { saveStudyTable(); });
    // "%08d.*": the id in eight digits, a dot and any extension.
    // Compared as raw bytes: the prefix is ASCII, which every file-system encoding keeps as it is.
    const std::string prefix = cFormat("%08d.", id);
    QStringList names;
    forEachFolderEntry(m_rootPath, [&](std::string_view name) {
        if (name.starts_with(prefix))
            names.append(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
    });
    QDir folder(m_rootPath);
    for (const QString& name : names)
        folder.remove(name);
}

bool TRawFileMAPADatabase::isStudyOpen(int id)
{
    return std::any_of(m_openStudies.begin(), m_openStudies.end(),
                       [id](const TMAPAStudy* study) { return study->getId() == id; });
}

// ---- Patients -----------------------------------------------------------------------------------

void TRawFileMAPADatabase::addPatient(PatientData& patient)
{
    patient.id = nextStudyId();
    PatientData row = patient;
    row.fitToWidths();
    forgetReadRow(patients().xml, row.id);
    appendRow(patients().rows, row, [this] { savePatientTable(); });
    m_pendingPatientId = patient.id;
}

void TRawFileMAPADatabase::updatePatient(const PatientData& patient)
{
    PatientData row = patient;
    row.fitToWidths();
    forgetReadRow(patients().xml, row.id);
    replaceRow(patients().rows, row, [this] { savePatientTable(); });
}

void TRawFileMAPADatabase::deletePatient(int id)
{
    forgetReadRow(patients().xml, id);
    eraseRow(patients().rows, id, false, [this] { savePatientTable(); });
}

bool TRawFileMAPADatabase::findPatient(int id, PatientData& out)
{
    const size_t position = patients().rows.find(id);
    if (position == IndexRows<PatientData>::npos) {
        out = PatientData();
        return false;
    }
    patients().rows.copyTo(position, out);
    return true;
}

// ---- Cursors ------------------------------------------------------------------------------------

bool TRawFileMAPADatabase::firstStudy(StudyData& out)
{
    return firstRow(studies().rows, m_studyCursor, out);
}

bool TRawFileMAPADatabase::nextStudy(StudyData& out)
{
    return nextRow(studies().rows, m_studyCursor, out);
}

bool TRawFileMAPADatabase::firstPatient(PatientData& out)
{
    return firstRow(patients().rows, m_patientCursor, out);
}

bool TRawFileMAPADatabase::nextPatient(PatientData& out)
{
    return nextRow(patients().rows, m_patientCursor, out);
}

// ---- Headings, word lists, configuration --------------------------------------------------------

void TRawFileMAPADatabase::saveHeadingTable() { m_headings.saveHeadingTable(); }
void TRawFileMAPADatabase::saveAuxTables() { m_auxTables.saveAuxTables(); }
void TRawFileMAPADatabase::savePlansTable() { m_auxTables.saveAuxTables(); }
void TRawFileMAPADatabase::saveDoctorsTable() { m_auxTables.saveAuxTables(); }
void TRawFileMAPADatabase::saveRefersTable() { m_auxTables.saveAuxTables(); }
void TRawFileMAPADatabase::saveTreatmentTable() { m_auxTables.saveAuxTables(); }
void TRawFileMAPADatabase::saveMedicationTable() { m_auxTables.saveAuxTables(); }
void TRawFileMAPADatabase::saveCommentsTable() { m_auxTables.saveAuxTables(); }

std::string TRawFileMAPADatabase::defaultConfigValue(const std::string& key)
{
    return m_settings.defaultConfigValue(key);
}

void TRawFileMAPADatabase::readConfigString(const std::string& key, std::string& out)
{
    out = m_settings.readConfigString(key);
}

void TRawFileMAPADatabase::readConfigFloat(const std::string& key, double& out)
{
    out = m_settings.readConfigFloat(key);
}

void TRawFileMAPADatabase::writeConfigString(const std::string& key, const std::string& value)
{
    m_settings.writeConfigString(key, value);
}

void TRawFileMAPADatabase::writeConfigFloat(const std::string& key, double value)
{
    m_settings.writeConfigFloat(key, value);
}

// ---- Archives and folder import -----------------------------------------------------------------

void TRawFileMAPADatabase::exportStudiesToArchive(const QStringList& ids, const QString& archivePath)
{
    StudyArchive(*this).exportStudiesToArchive(ids, archivePath);
}

int TRawFileMAPADatabase::importStudiesFromArchive(const QString& archivePath)
{
    return StudyArchive(*this).importStudiesFromArchive(archivePath);
}

void TRawFileMAPADatabase::importStudyFiles(const QString& pattern)
{
    StudyArchive(*this).importStudyFiles(pattern);
}

bool TRawFileMAPADatabase::extractArchivedFile(const ZipReader& archive, const QString& extension, int oldId,
                                               int newId)
{
    return StudyArchive(*this).extractArchivedFile(archive, extension, oldId, newId);
}

void TRawFileMAPADatabase::addImportedStudy(const StudyData& study, const PatientData* patient)
{
    if (patient) {
        PatientData row = *patient;
        row.id = study.id;
        row.fitToWidths();
        forgetReadRow(patients().xml, row.id);
        patients().rows.push_back(row);
        try {
            savePatientTable();
        } catch (...) {
            patients().rows.pop_back();
            throw;
        }
    }
    StudyData row = study;
    row.patientId = row.id;
    row.fitToWidths();
    forgetReadRow(studies().xml, row.id);
    studies().rows.push_back(row);
    try {
        saveStudyTable();
    } catch (...) {
        studies().rows.pop_back();
        if (patient) {
            patients().rows.pop_back();
            try {
                savePatientTable();
            } catch (...) {
            }
        }
        throw;
    }
}
