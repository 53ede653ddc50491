#pragma once

#include "core/StudyArchiveStore.h"

#include <QString>
#include <QStringList>

#include <vector>

// The largest study file or report settings that an archive or a folder import brings in: they are
// read whole into memory at some forty times their size (a study of 16 MB takes 600 MB and seconds to
// open). A reading takes under 250 bytes of a study file, so four weeks of one reading a minute stay
// under 10 MB; a four-week recording as recorders take them is under 2 MB.
constexpr qint64 kMaxStudyFileSize = 16LL * 1024 * 1024;

// Studies leaving and entering the data folder: zip archives of chosen studies and the import of one
// study's files from any folder. Every study brought in gets a new id. An import reads and checks
// everything it brings in first, writing it into the working folder "temp" (each study file with its
// new id inside); only when all of it is sound are the files moved into the data folder and listed,
// each index written once. So an import happens whole or not at all: a refusal says why and leaves
// nothing, and a copy killed on the way leaves nothing either (the data folder's record of the
// change takes it back at the next start).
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

    // Brings in every study the archive's comment lists, each once, and answers the new id of the
    // last one. The archive is refused whole, with "El archivo no es válido." and the reason, when its
    // list is empty or names an id that is 0 or not a number, or a listed study has no study-file
    // entry, or a study file or report-settings entry does not read; an entry that inflates to more
    // than kMaxStudyFileSize raises EArchiveError.
    int importStudiesFromArchive(const QString& archivePath);

    // Copies every file matching pattern (a folder, "/", and a file mask with "*" and "?") into the
    // data folder as the files of one new study, named by the new id and each file's own extension, and
    // registers the study from the ".mapa", which is written anew with the new id. Refused whole, with
    // "El archivo no es válido." and the reason, when no ".mapa" matches or it or the ".report" does
    // not read; a ".mapa" or ".report" above kMaxStudyFileSize raises EArchiveError. The originals are
    // never touched.
    void importStudyFiles(const QString& pattern);

    // The ids an archive comment lists: the values of the entries of its section "mapaArchive", in
    // order, as long as they are "StudyID=" entries.
    static QStringList archivedStudyIds(const QByteArray& comment);

private:
    // "%08d<extension>" of the id, extension with its dot.
    static QString fileName(int id, const QString& extension);
    // Begins the import that makes the files `made`; refused, naming it, when one of them is there
    // already.
    void beginImport(const QStringList& made);
    // The working folder, made when missing.
    QString workingFolder() const;
    // Moves the checked files of the working folder into the data folder and lists the studies.
    void moveInAndList(const QStringList& names, const std::vector<StudyArchiveStore::ImportedStudy>& studies);

    StudyArchiveStore& m_db;
};
