// A study file opened by the database (protocol, readings and report settings) and its study
// computed, as the study window does; also the import's readers of its study and patient elements.
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/StudyFileFormat.h"
#include "core/RawFileSignal.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TRawFileMAPADatabase> database;
int studyId = 0;

// What an import brings in of the file: the study file it writes with its rows, or that it refuses it.
std::string importedOutcome(const QByteArray& bytes)
{
    try {
        TMAPADatabase::StudyData study;
        TMAPADatabase::PatientData patient;
        bool hasPatient = false;
        const QByteArray file = importedStudyFile(bytes, QStringLiteral("estudio.mapa"), 42, study, patient, hasPatient);
        return file.toStdString() + (hasPatient ? "|1|" : "|0|") + study.doctorName + "|" + patient.surname;
    } catch (const Exception&) {
        return "refused";
    }
}

// The same document left to the DOM: a document type declaration, after the XML declaration.
QByteArray leftToTheDom(const QByteArray& bytes)
{
    const qsizetype declarationEnd = bytes.startsWith("<?xml") ? bytes.indexOf("?>") : -1;
    if (declarationEnd < 0)
        return "<!DOCTYPE mapaStudy>" + bytes;
    return bytes.left(declarationEnd + 2) + "<!DOCTYPE mapaStudy>" + bytes.mid(declarationEnd + 2);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zuvo::fuzz::start(false);
    zuvo::fuzz::clearDataFolder();
    database = std::make_unique<TRawFileMAPADatabase>();
    // One listed study whose file each input replaces.
    TMAPADatabase::PatientData patient;
    patient.surname = "Fuzz";
    TMAPADatabase::StudyData data;
    data.sleepTime = "23:00";
    data.wakeupTime = "07:00";
    TMAPAStudy* study = database->createStudy(data, patient, new TRawFileSignal<signed char>());
    studyId = study->getId();
    database->saveStudy(study);
    database->closeStudy(study);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = database->studyFilePath(studyId, QStringLiteral("mapa"));
    zuvo::fuzz::writeFile(path, zuvo::fuzz::bytes(data, size));
    TMAPAStudy* study = nullptr;
    try {
        study = database->openStudy(studyId);
        if (study != nullptr) {
            study->updateAnalyzers();
            TSignal* signal = study->getSignal();
            for (int i = 0; signal != nullptr && i < signal->size(); ++i)
                for (const char* channel : {"PA", "DP", "time", "date", "Note"})
                    signal->getText(channel, i);
        }
    } catch (const Exception&) {
    }
    database->closeStudy(study);
    TMAPADatabase::StudyData row;
    readStudyFile(path, row);
    TMAPADatabase::PatientData patient;
    readPatientFile(path, patient);
    // The rows a rebuild lists for it.
    try {
        readStudyFileRows(zuvo::fuzz::bytes(data, size), path, row, patient);
    } catch (const Exception&) {
    }
    // The import reads the file without a DOM where it can, and must agree with the DOM.
    const QByteArray bytes = zuvo::fuzz::bytes(data, size);
    if (importedOutcome(bytes) != importedOutcome(leftToTheDom(bytes)))
        std::abort();
    return 0;
}
