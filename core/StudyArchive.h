#pragma once

#include "core/StudyArchiveStore.h"

#include <QString>
#include <QStringList>

class ZipReader;

// The largest study file or report settings that an archive or a folder import brings in: they are
// read whole into memory at some forty times their size (a study of 16 MB takes 600 MB and seconds to
// open). A reading takes under 250 bytes of a study file, so four weeks of one reading a minute stay
// under 10 MB; a four-week recording as recorders take them is under 2 MB.
constexpr qint64 kMaxStudyFileSize = 16LL * 1024 * 1024;

// Studies leaving and entering the data folder: zip archives of chosen studies and the import of one
// study's files from any folder. Every study brought in gets a new id; its study file is written with
// that id inside, its other files follow, and its patient row and index row (status 1) come last, so
// that a crash on the way never lists a study carrying ids that are not its own. A study that cannot
// be brought in leaves no file behind in the data folder.
//
// An archive holds "%08d.mapa" and "%08d.report" per study and lists the studies in its comment:
// "[mapaArchive]" and one "StudyID=<id>" line per study, each followed by an empty line.
class StudyArchive {
public:
    explicit StudyArchive(StudyArchiveStore& database) : m_db(database) {}

    // Writes the archive of the studies whose ids (decimal texts) are given, replacing any file at
    // archivePath, each id once. An id that is not a number raises EConvertError; a failure leaves the
    // file that was at archivePath as it was.
    void exportStudiesToArchive(const QStringList& ids, const QString& archivePath);

    // Brings in every study the archive's comment lists; answers the new id of the last one, 0 when it
    // lists none. A listed id that is 0 or not a number raises "El archivo no es válido." (the studies
    // brought in before it stay). A study listed more than once is brought in once. A listed study
    // without a study-file entry, or whose study file cannot be read, is passed over; an entry that
    // inflates to more than kMaxStudyFileSize raises EArchiveError (the studies before it stay).
    int importStudiesFromArchive(const QString& archivePath);

    // Extracts the archive's entry "%08d.<extension>" of oldId into the data folder as the file of newId,
    // through the working folder "temp". False, and nothing written, when there is no such entry.
    bool extractArchivedFile(const ZipReader& archive, const QString& extension, int oldId, int newId);

    // Copies every file matching pattern (a folder, "/", and a file mask with "*" and "?") into the
    // data folder as the files of one new study, named by the new id and each file's own extension, and
    // registers the study from the ".mapa", which is written anew with the new id. When that file
    // cannot be read nothing stays and "El archivo no es válido." is raised; a ".mapa" or ".report"
    // above kMaxStudyFileSize raises EArchiveError before anything is written. The originals are never
    // touched.
    void importStudyFiles(const QString& pattern);

    // The ids an archive comment lists: the values of the entries of its section "mapaArchive", in
    // order, as long as they are "StudyID=" entries.
    static QStringList archivedStudyIds(const QByteArray& comment);

private:
    // Brings in the archive's study oldId as newId; false, with nothing left behind, when the archive
    // has no study file for it or that file is not a study that opens.
    bool importArchivedStudy(const ZipReader& archive, int oldId, int newId);
    // The archive's entry "%08d.<extension>" of oldId extracted into the working folder "temp" as
    // newId's file name; an empty text when there is no such entry.
    QString extractToWorkingFolder(const ZipReader& archive, const QString& extension, int oldId, int newId);
    void leaveWorkingFolder() const;
    void removeFiles(const QStringList& paths) const;

    StudyArchiveStore& m_db;
};
