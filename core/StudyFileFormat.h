#pragma once

// The data-folder file formats of the study database: the "study" and "patient" elements shared by
// the indexes and the study files, the index files "STUDIES" and "PATIENTS", and the study file
// "%08d.mapa" itself.

#include "core/IndexRows.h"
#include "core/MAPADatabase.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QDomElement;
class TSignal;
class XmlWriter;
template <typename T> class TRawFileSignal;

void writeStudyElement(XmlWriter& writer, const TMAPADatabase::StudyData& data);
// id from the "id" attribute (0 when absent; EConvertError when not a number), patientId := id,
// the status from its word (unchanged for another word), the texts cut to their widths.
void readStudyElement(const QDomElement& element, TMAPADatabase::StudyData& data);
void writePatientElement(XmlWriter& writer, const TMAPADatabase::PatientData& data);
void readPatientElement(const QDomElement& element, TMAPADatabase::PatientData& data);

// The rows of an index file; throws on any error (a row without an id included). rowXml receives
// each row's element as it stands in the file when it can be written back so, else an empty
// piece: views into fileBytes, the file as read, which must outlive them.
void readStudyTable(const QString& path, IndexRows<TMAPADatabase::StudyData>& rows, std::vector<QByteArray>& rowXml,
                    QByteArray& fileBytes);
void readPatientTable(const QString& path, IndexRows<TMAPADatabase::PatientData>& rows,
                      std::vector<QByteArray>& rowXml, QByteArray& fileBytes);

void writeProtocolElement(XmlWriter& writer, const TMAPADatabase::StudyData& data);
// From the root's first "protocol" child; throws when there is none.
void readProtocol(const QDomElement& root, TMAPADatabase::StudyData& data);
void writeResultSetElement(XmlWriter& writer, const TSignal* signal);
// From the root's first "resultSet" child; throws when there is none or an event is malformed.
std::unique_ptr<TRawFileSignal<signed char>> readSignal(const QDomElement& root);
// Both of a study file at once, as readProtocol and readSignal read them from its DOM, with the
// same errors, but without building a DOM. From bytes: whether the fast reader read them
// (generalOnly: the general reader alone).
// When given, patient receives the texts of the first "patient" element too (id 0; empty texts
// when there is none).
bool readProtocolAndSignal(const QByteArray& bytes, const QString& sourceName, TMAPADatabase::StudyData& data,
                           std::unique_ptr<TRawFileSignal<signed char>>& signal, bool generalOnly = false,
                           TMAPADatabase::PatientData* patient = nullptr);
std::unique_ptr<TRawFileSignal<signed char>> readProtocolAndSignal(const QString& path,
                                                                   TMAPADatabase::StudyData& data,
                                                                   TMAPADatabase::PatientData* patient = nullptr);

// The whole study file: root "mapaStudy" with the patient, study, protocol and readings.
QByteArray studyFileBytes(const TMAPADatabase::StudyData& study, const TMAPADatabase::PatientData& patient,
                          const TSignal* signal);
void writeStudyFile(const QString& path, const TMAPADatabase::StudyData& study,
                    const TMAPADatabase::PatientData& patient, const TSignal* signal);
// The study row and the patient row that the indexes list for a study file, from one reading of
// its bytes (path names it in errors): the texts of its first "study" and first "patient" elements,
// id, patientId and the patient's id from the root's "id" (0 when absent), status 1 unless the file
// names another. Throws the parser's error for a file that is not well-formed, EConvertError for an
// id that is not a number.
void readStudyFileRows(const QByteArray& bytes, const QString& path, TMAPADatabase::StudyData& study,
                       TMAPADatabase::PatientData& patient);
// The study file at path as it is to be written again with patient in its patient element, all else
// as it was read (study, protocol, readings): empty when it already holds that patient. False when
// the file is not a study that opens.
bool studyFileWithPatient(const QString& path, const TMAPADatabase::PatientData& patient, QByteArray& bytes);
// The study element of a study file (patientId := id, status := 1); false when the file cannot
// be read.
bool readStudyFile(const QString& path, TMAPADatabase::StudyData& out);
// The patient element of a study file, with the root's id; false when the file cannot be read.
bool readPatientFile(const QString& path, TMAPADatabase::PatientData& out);

// The bytes of a study file (sourceName names where they come from) as the study file of newId, every
// id inside it newId, as saving the study would write it; study and patient receive what is to be
// listed (status 1), hasPatient whether a patient row is to be made. When the bytes are not a study
// that opens (not well-formed, without its protocol or readings, or with a study date that is no
// date) the reader's error is raised.
QByteArray importedStudyFile(const QByteArray& bytes, const QString& sourceName, int newId,
                             TMAPADatabase::StudyData& study, TMAPADatabase::PatientData& patient, bool& hasPatient);
