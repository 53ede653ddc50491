#include "core/RawFileMAPADatabase.h"

#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileSignal.h"
#include "core/StudyArchive.h"
#include "core/StoredValues.h"
#include "core/StudyFileFormat.h"
#include "platform/core/Exceptions.h"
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
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace {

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

// No text at all: a patient nobody filled in, or a row that stands for a missing one.
bool isEmptyPatient(const TMAPADatabase::PatientData& patient)
{
    TMAPADatabase::PatientData texts = patient;
    texts.id = 0;
    return texts == TMAPADatabase::PatientData();
}

void setPatientProperties(TMAPAStudy& study, const TMAPADatabase::PatientData& patient)
{
    for (const PatientProperty& p : kPatientProperties)
        study.setProperty(p.key, patient.*p.field);
}

// Closes a study object with what it holds: the study itself releases neither.
void destroyStudy(TMAPAStudy* study)
{
    delete study->getSignal();
    delete study->getReportData();
    delete study;
}

} // namespace

TRawFileMAPADatabase::TRawFileMAPADatabase()
    : TMAPADatabase(DataFolder::preparedPath()), m_folder([this](const QString& text) { addNotice(text); }),
      m_studyRows([this](IndexFile<StudyData>& index) {
          loadIndex(index, "STUDIES", readStudyTable, &TRawFileMAPADatabase::rebuildStudyIndex);
      }),
      m_patientRows([this](IndexFile<PatientData>& index) {
          loadIndex(index, "PATIENTS", readPatientTable, &TRawFileMAPADatabase::rebuildPatientIndex);
      })
{
    // The indexes and the headings are read, or made when missing, at their first use: a start
    // writes nothing before its window shows.
    m_auxTables.loadAuxTables();
}

namespace {

// The indexes as a change writes them, beside the files they replace when it commits.
const QString kStagedStudies = QStringLiteral("STUDIES.pending");
const QString kStagedPatients = QStringLiteral("PATIENTS.pending");

QString studyFileName(int id, const char* extension)
{
    return QStringLiteral("%1.").arg(id, 8, 10, QLatin1Char('0')) + QLatin1String(extension);
}

// The study file as a change writes it, beside the file it replaces when it commits.
QString stagedStudyFileName(int id)
{
    return studyFileName(id, "mapa") + QLatin1String(".pending");
}

} // namespace

TRawFileMAPADatabase::~TRawFileMAPADatabase()
{
    // A new study still open before its first save goes, as it would had the program ended here.
    try {
        if (m_newStudyId != 0)
            takeBackNewStudy();
    } catch (...) {
        // The record of its change takes it back at the next start.
    }
    for (TMAPAStudy* study : m_openStudies)
        destroyStudy(study);
}

QString TRawFileMAPADatabase::studyFilePath(int id, const QString& extension) const
{
    return m_folder.studyFilePath(id, extension);
}

// ---- Indexes ------------------------------------------------------------------------------------

IndexFile<TMAPADatabase::StudyData>& TRawFileMAPADatabase::studies() const
{
    return m_studyRows.get();
}

IndexFile<TMAPADatabase::PatientData>& TRawFileMAPADatabase::patients() const
{
    return m_patientRows.get();
}

// A rebuild run from here finds the index being read through studies() as it is, and fills it. An
// index that cannot be read is rebuilt at once, its file kept aside by that rewrite: left empty, it
// would hide every study, and the next change would replace it by the new rows alone.
template <typename Row>
void TRawFileMAPADatabase::loadIndex(IndexFile<Row>& index, const char* fileName, typename IndexFile<Row>::Read read,
                                     QStringList (TRawFileMAPADatabase::*rebuild)())
{
    const QString path = m_folder.filePath(fileName);
    std::string reason;
    if (QFileInfo::exists(path) && index.load(path, read, reason))
        return;
    const QStringList unreadable = (this->*rebuild)();
    if (!reason.empty())
        noticeRebuiltIndex(path, reason, index.damagedCopy());
    noticeUnreadableStudyFiles(unreadable);
}

void TRawFileMAPADatabase::noticeRebuiltIndex(const QString& path, const std::string& reason,
                                              const QString& damagedCopy)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString why = QString::fromStdString(reason);
    if (damagedCopy.isEmpty())
        addNotice(qtr("No se pudo leer el índice %1 (%2). Se rehízo a partir de los archivos de los estudios.")
                      .arg(file, why));
    else
        addNotice(qtr("No se pudo leer el índice %1 (%2). Se rehízo a partir de los archivos de los estudios; "
                      "el archivo dañado se guardó como %3.")
                      .arg(file, why, QDir::toNativeSeparators(damagedCopy)));
}

void TRawFileMAPADatabase::noticeUnreadableStudyFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    addNotice(qtr("Al rehacer el índice de estudios no se pudieron leer estos archivos de estudios. Siguen en la "
                  "lista con lo que se sabía de ellos, pero no se abrirán hasta que se reparen:\n%1")
                  .arg(files.join(QLatin1Char('\n'))));
}

void TRawFileMAPADatabase::saveStudyTable()
{
    studies().save(m_folder.filePath("STUDIES"), "studyTable", writeStudyElement);
}

void TRawFileMAPADatabase::savePatientTable()
{
    patients().save(m_folder.filePath("PATIENTS"), "patientTable", writePatientElement);
}

void TRawFileMAPADatabase::beginChange(const QStringList& made, const QStringList& folders)
{
    // Read before: a damaged index is rebuilt on its first use, which must not fall inside the change.
    studies();
    patients();
    m_folder.beginChange(made, folders);
}

void TRawFileMAPADatabase::commitFiles(std::vector<DataFolder::StagedFile> files, bool withStudies, bool withPatients,
                                       const QStringList& removed)
{
    if (withPatients)
        files.push_back({kStagedPatients, QStringLiteral("PATIENTS"), [this](const QString& staged) {
                             patients().stage(m_folder.filePath("PATIENTS"), staged, "patientTable",
                                              writePatientElement);
                         }});
    if (withStudies)
        files.push_back({kStagedStudies, QStringLiteral("STUDIES"), [this](const QString& staged) {
                             studies().stage(m_folder.filePath("STUDIES"), staged, "studyTable", writeStudyElement);
                         }});
    m_folder.commitChange(files, removed);
}

void TRawFileMAPADatabase::writeInOneChange(std::vector<DataFolder::StagedFile> files, bool withStudies,
                                            bool withPatients)
{
    QStringList made;
    for (const DataFolder::StagedFile& file : files)
        made.append(file.name);
    if (withStudies)
        made.append(kStagedStudies);
    if (withPatients)
        made.append(kStagedPatients);
    if (made.isEmpty())
        return;
    beginChange(made);
    try {
        commitFiles(std::move(files), withStudies, withPatients);
    } catch (...) {
        m_folder.abandonChange();
        throw;
    }
}

bool TRawFileMAPADatabase::isNewStudyWaiting(int id) const
{
    return id != 0 && id == m_newStudyId && m_folder.changeBegun();
}

void TRawFileMAPADatabase::settleNewStudy()
{
    if (!isNewStudyWaiting(m_newStudyId))
        return;
    commitFiles({}, true, true);
    m_newStudyId = 0;
}

void TRawFileMAPADatabase::takeBackNewStudy()
{
    const int id = std::exchange(m_newStudyId, 0);
    m_folder.abandonChange();
    studies().erase(id, true, [] {});
    patients().erase(id, false, [] {});
}

// Each study file named by an id, read once. A file that cannot be read is listed all the same, with
// the row the study index had for it (known, when given) or its id alone, and named in unreadable
// with the reason: one bad file must not cost the others, nor hide its own study.
TRawFileMAPADatabase::StudyFileRows TRawFileMAPADatabase::readStudyFiles(const IndexRows<StudyData>* known) const
{
    StudyFileRows rows;
    for (const QString& name : m_folder.studyFileNames()) {
        const QString path = m_folder.rootPath() + QLatin1Char('/') + name;
        bool named = false;
        const int nameId = name.section(QLatin1Char('.'), 0, 0).toInt(&named);
        named = named && nameId > 0 && m_folder.isFileOfId(name, nameId);
        try {
            StudyData study;
            PatientData patient;
            readStudyFileRows(readWholeFile(path), path, study, patient);
            // Opening a study never reads the root's id: a file without one opens under its name.
            if (study.id == 0 && named)
                study.id = study.patientId = patient.id = nameId;
            if (study.id <= 0 || !m_folder.isFileOfId(name, study.id))
                continue;
            rows.studies.push_back(std::move(study));
            rows.patients.push_back(std::move(patient));
        } catch (const Exception& e) {
            if (!named)
                continue;
            StudyData study;
            if (const size_t at = known ? known->find(nameId) : IndexRows<StudyData>::npos;
                at != IndexRows<StudyData>::npos) {
                study = (*known)[at];
            } else {
                study.id = study.patientId = nameId;
                study.status = 1;
            }
            rows.studies.push_back(std::move(study));
            // The parser's error names the file already.
            const QString file = QDir::toNativeSeparators(path);
            const QString reason = QString::fromStdString(e.message());
            rows.unreadable.append(reason.contains(file) ? reason : file + QStringLiteral(": ") + reason);
        }
    }
    return rows;
}

// The study files' patients, then the rows of the patients that no study file holds (added in the
// patient list, or whose study was deleted), as they stand. A study file without patient texts keeps
// the row that has them: an empty patient is never written over a filled one.
std::vector<TMAPADatabase::PatientData> TRawFileMAPADatabase::patientRows(std::vector<PatientData>&& fromStudyFiles)
{
    std::vector<PatientData> rows = std::move(fromStudyFiles);
    const IndexRows<PatientData>& current = patients().rows();
    std::vector<int> ids;
    ids.reserve(rows.size());
    for (PatientData& row : rows) {
        ids.push_back(row.id);
        if (const size_t at = current.find(row.id); at != IndexRows<PatientData>::npos && isEmptyPatient(row))
            current.copyTo(at, row);
    }
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < current.size(); ++i)
        if (!std::binary_search(ids.begin(), ids.end(), current.idAt(i)))
            rows.push_back(current[i]);
    return rows;
}

QStringList TRawFileMAPADatabase::rebuildStudyIndex()
{
    StudyFileRows rows = readStudyFiles(&studies().rows());
    studies().assign(std::move(rows.studies), [this] { saveStudyTable(); });
    return rows.unreadable;
}

QStringList TRawFileMAPADatabase::rebuildPatientIndex()
{
    std::vector<PatientData> rows = patientRows(readStudyFiles(nullptr).patients);
    patients().assign(std::move(rows), [this] { savePatientTable(); });
    return {};
}

// Both indexes in one change: a failure leaves both as they were, a copy killed on the way leaves
// both old or both new at its next start.
void TRawFileMAPADatabase::rebuildIndexes()
{
    settleNewStudy();
    StudyFileRows rows = readStudyFiles(&studies().rows());
    patients().assign(patientRows(std::move(rows.patients)), [&] {
        studies().assign(std::move(rows.studies), [&] { writeInOneChange({}, true, true); });
    });
    noticeUnreadableStudyFiles(rows.unreadable);
}

int TRawFileMAPADatabase::nextStudyId() const
{
    int highest = std::max(studies().rows().highestIdBeside(0), patients().rows().highestIdBeside(0));
    highest = std::max(highest, m_folder.highestFileId());
    // A row of a damaged or hand-made index may carry the largest id: past it the next id would wrap
    // round and be given again on every call.
    if (highest == INT_MAX)
        throw EFCreateError(qtr("No quedan números libres para un estudio nuevo en la carpeta de datos %1.")
                                .arg(QDir::toNativeSeparators(m_folder.rootPath()))
                                .toStdString());
    return highest + 1;
}

// ---- Studies ------------------------------------------------------------------------------------

std::unique_ptr<TMAPAReportData> TRawFileMAPADatabase::makeReportData(int id, bool createNew) const
{
    return std::make_unique<TXmlFileMAPAReportData>(studyFilePath(id, QStringLiteral("report")), createNew);
}

std::unique_ptr<TMAPAReportData> TRawFileMAPADatabase::openReportData(int id)
{
    const QString path = studyFilePath(id, QStringLiteral("report"));
    std::string reason;
    std::unique_ptr<TXmlFileMAPAReportData> data = TXmlFileMAPAReportData::loadOrDefaults(path, reason);
    if (reason.empty())
        return data;
    const QString file = QDir::toNativeSeparators(path);
    const QString why = QString::fromStdString(reason);
    if (data->damagedCopy().isEmpty())
        addNotice(qtr("No se pudo leer la configuración del informe %1 (%2). El estudio se abre con la "
                      "configuración predeterminada; el archivo dañado queda como estaba.")
                      .arg(file, why));
    else
        addNotice(qtr("No se pudo leer la configuración del informe %1 (%2). El estudio se abre con la "
                      "configuración predeterminada; el archivo dañado se guardó como %3.")
                      .arg(file, why, QDir::toNativeSeparators(data->damagedCopy())));
    return data;
}

TMAPAStudy* TRawFileMAPADatabase::createStudy(StudyData& data, PatientData& patient, TSignal* signal)
{
    settleNewStudy();
    // The new patient shares the study's id.
    const int id = nextStudyId();
    data.id = id;
    data.patientId = id;
    patient.id = id;
    PatientData patientRow = patient;
    patientRow.fitToWidths();

    auto study = std::make_unique<TMAPAStudy>();
    study->setId(id);
    study->setPatientId(id);
    study->setStatus(data.status);
    fillStudy(*study, data, patientRow);

    // The files first, the rows last, the patient's with the study's: until the study's first save
    // lists both, the data folder's record of the change takes all of it back should the program
    // end. A failure takes back everything this study made; the signal then stays the caller's.
    const bool newReport = data.status == 0;
    QStringList made{studyFileName(id, "mapa"), stagedStudyFileName(id), kStagedPatients, kStagedStudies};
    if (newReport)
        made.append(studyFileName(id, "report"));
    std::unique_ptr<TMAPAReportData> reportData;
    const size_t studyCount = studies().rows().size();
    const size_t patientCount = patients().rows().size();
    try {
        beginChange(made);
        reportData = makeReportData(id, newReport);
        writeStudyFile(studyFilePath(id, QStringLiteral("mapa")), studyRecordOf(*study), patientRecordOf(*study),
                       signal);
        StudyData row = data;
        row.fitToWidths();
        patients().pushUnsaved(patientRow);
        studies().pushUnsaved(row);
    } catch (...) {
        reportData.reset();
        studies().popUnsavedTo(studyCount);
        patients().popUnsavedTo(patientCount);
        m_folder.abandonChange();
        throw;
    }
    m_newStudyId = id;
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

std::vector<ReplacedLimit> TRawFileMAPADatabase::replaceUnreadableTimes(StudyData& row)
{
    struct Time {
        std::string StudyData::*field;
        const char* name;
        const char* key;
    };
    static const Time Times[] = {
        {&StudyData::sleepTime, "sleepTime", "acquisition/AsleepInit"},
        {&StudyData::wakeupTime, "wakeupTime", "acquisition/AwakeInit"},
    };
    std::vector<ReplacedLimit> replaced;
    for (const Time& time : Times) {
        std::string& text = row.*time.field;
        if (stored::minuteOfTime(text))
            continue;
        // The clinic's default, else the program's: a setting never stored reads 0, which is no default.
        double value = 0;
        try {
            readConfigFloat(time.key, value);
        } catch (const ERegistryException&) {
            value = 0;
        }
        if (!std::isfinite(value) || value <= 0)
            value = findConfigKey(time.key)->fallbackNumber;
        const std::string used = stored::timeText(value);
        replaced.push_back({time.name, text, used});
        text = used;
    }
    return replaced;
}

TMAPAStudy* TRawFileMAPADatabase::openStudy(int id)
{
    const size_t position = studies().rows().find(id);
    if (position == IndexRows<StudyData>::npos)
        return nullptr;
    StudyData row = studies().rows()[position];
    PatientData patient;
    const bool listed = findPatient(row.patientId, patient);

    auto study = std::make_unique<TMAPAStudy>();
    study->setId(row.id);
    study->setPatientId(row.patientId);
    study->setStatus(row.status);

    PatientData filePatient;
    std::unique_ptr<TSignal> signal =
        readProtocolAndSignal(studyFilePath(id, QStringLiteral("mapa")), row, &filePatient);
    std::unique_ptr<TMAPAReportData> reportData =
        row.status == 0 ? makeReportData(id, true) : openReportData(id);
    if (isEmptyPatient(patient) && !isEmptyPatient(filePatient)) {
        // A damaged PATIENTS, a rebuild that ended half-way or a deleted row: the study file still
        // holds the patient, and the study must not be saved without it.
        patient = filePatient;
        patient.id = row.patientId;
        try {
            if (listed)
                patients().replace(patient, [this] { savePatientTable(); });
            else
                patients().append(patient, [this] { savePatientTable(); });
        } catch (const Exception&) {
            // The study opens with its patient all the same; its next save lists the patient again.
        }
    }
    study->replacedLimits = replaceUnreadableLimits(row);
    study->replacedTimes = replaceUnreadableTimes(row);
    fillStudy(*study, row, patient);

    study->setSignal(signal.release());
    study->setReportData(reportData.release());
    m_openStudies.push_back(study.get());
    return study.release();
}

void TRawFileMAPADatabase::saveStudy(TMAPAStudy* study)
{
    const StudyData d = studyRecordOf(*study);
    PatientData patient = patientRecordOf(*study);
    const QString path = studyFilePath(d.id, QStringLiteral("mapa"));
    if (isEmptyPatient(patient)) {
        // The file may hold the only copy of the patient's name and ids left.
        PatientData kept;
        if (readPatientFile(path, kept) && !isEmptyPatient(kept)) {
            kept.id = patient.id;
            patient = kept;
            setPatientProperties(*study, patient);
        }
    }

    // The study file and the index rows that changed are one change: a failure leaves the folder as
    // it was, and a copy killed on the way leaves the old study whole or the new one. A new study and
    // its patient are listed with its first save, in the change that made its files.
    const bool firstSave = isNewStudyWaiting(d.id);
    if (!firstSave)
        settleNewStudy();
    DataFolder::StagedFile file{stagedStudyFileName(d.id), studyFileName(d.id, "mapa"),
                                [&](const QString& staged) { writeStudyFile(staged, d, patient, study->getSignal()); }};
    studies().put(d, false, [&](bool studiesChanged) {
        patients().put(patient, !isEmptyPatient(patient), [&](bool patientsChanged) {
            if (firstSave)
                commitFiles({file}, true, true);
            else
                writeInOneChange({file}, studiesChanged, patientsChanged);
        });
    });
    if (firstSave)
        m_newStudyId = 0;
}

void TRawFileMAPADatabase::closeStudy(TMAPAStudy* study)
{
    const auto it = std::find(m_openStudies.begin(), m_openStudies.end(), study);
    if (it == m_openStudies.end())
        return;
    m_openStudies.erase(std::remove(m_openStudies.begin(), m_openStudies.end(), study), m_openStudies.end());
    const bool neverSaved = study->getId() == m_newStudyId;
    destroyStudy(study);
    if (neverSaved)
        takeBackNewStudy();
}

void TRawFileMAPADatabase::deleteStudy(int id)
{
    if (isStudyOpen(id))
        return;
    settleNewStudy();
    // The index is staged, the change committed, and only then is the index replaced and are the
    // files removed: a failure before the commit deletes nothing, and a kill after it is finished by
    // the next start. Every row of the id goes: each opens the files deleted.
    const QStringList files = m_folder.fileNamesOfId(id);
    beginChange({kStagedStudies});
    try {
        studies().erase(id, true, [&] { commitFiles({}, true, false, files); });
    } catch (...) {
        m_folder.abandonChange();
        throw;
    }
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
    patients().append(row, [this] { savePatientTable(); });
}

void TRawFileMAPADatabase::updatePatient(const PatientData& patient)
{
    PatientData row = patient;
    row.fitToWidths();
    settleNewStudy();
    // The study of a patient has the patient's id: its file takes the edit in the same change as the
    // row. A file that is not a study that opens is left as it is; an empty patient is never written
    // over the one a file holds.
    std::vector<DataFolder::StagedFile> files;
    const QString path = studyFilePath(row.id, QStringLiteral("mapa"));
    QByteArray edited;
    if (!isEmptyPatient(row) && QFileInfo::exists(path) && studyFileWithPatient(path, row, edited) && !edited.isEmpty())
        files.push_back({stagedStudyFileName(row.id), studyFileName(row.id, "mapa"),
                         [&](const QString& staged) { saveFileAtomically(staged, edited); }});
    patients().put(row, false, [&](bool changed) { writeInOneChange(files, false, changed); });
    for (TMAPAStudy* study : m_openStudies)
        if (study->getPatientId() == row.id)
            setPatientProperties(*study, row);
}

void TRawFileMAPADatabase::deletePatient(int id)
{
    patients().erase(id, false, [this] { savePatientTable(); });
}

bool TRawFileMAPADatabase::findPatient(int id, PatientData& out)
{
    const size_t position = patients().rows().find(id);
    if (position == IndexRows<PatientData>::npos) {
        out = PatientData();
        return false;
    }
    patients().rows().copyTo(position, out);
    return true;
}

stored::DateOrder TRawFileMAPADatabase::oldDateOrder()
{
    stored::DateOrderEvidence evidence;
    const IndexRows<PatientData>& rows = patients().rows();
    PatientData row;
    for (size_t i = 0; i < rows.size() && !evidence.settled(); ++i) {
        rows.copyTo(i, row);
        evidence.add(row.birthDate);
    }
    return evidence.order();
}

// ---- Cursors ------------------------------------------------------------------------------------

bool TRawFileMAPADatabase::firstStudy(StudyData& out)
{
    return studies().first(out);
}

bool TRawFileMAPADatabase::nextStudy(StudyData& out)
{
    return studies().next(out);
}

bool TRawFileMAPADatabase::firstPatient(PatientData& out)
{
    return patients().first(out);
}

bool TRawFileMAPADatabase::nextPatient(PatientData& out)
{
    return patients().next(out);
}

// ---- Configuration ------------------------------------------------------------------------------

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

void TRawFileMAPADatabase::beginImport(const QStringList& made)
{
    settleNewStudy();
    beginChange(made + QStringList{kStagedPatients, kStagedStudies}, {QStringLiteral("temp")});
}

void TRawFileMAPADatabase::abandonImport() noexcept
{
    m_folder.abandonChange();
}

void TRawFileMAPADatabase::addImportedStudies(const std::vector<ImportedStudy>& imported)
{
    const size_t studyCount = studies().rows().size();
    const size_t patientCount = patients().rows().size();
    try {
        bool withPatients = false;
        for (const ImportedStudy& s : imported) {
            if (s.hasPatient) {
                PatientData row = s.patient;
                row.id = s.study.id;
                row.fitToWidths();
                patients().pushUnsaved(row);
                withPatients = true;
            }
            StudyData row = s.study;
            row.patientId = row.id;
            row.fitToWidths();
            studies().pushUnsaved(row);
        }
        commitFiles({}, true, withPatients);
    } catch (...) {
        studies().popUnsavedTo(studyCount);
        patients().popUnsavedTo(patientCount);
        throw;
    }
}
