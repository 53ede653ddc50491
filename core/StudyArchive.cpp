#include "core/StudyArchive.h"

#include "core/MAPAStudy.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileMask.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"
#include "platform/core/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QLatin1String kStudyIdKey("StudyID=");

[[noreturn]] void failCreate(const QString& text)
{
    throw EFCreateError(text.toStdString());
}

} // namespace

// ---- Archives -----------------------------------------------------------------------------------

void StudyArchive::exportStudiesToArchive(const QStringList& ids, const QString& archivePath)
{
    // Nothing reaches archivePath before commit(): a bad id further down the list leaves no partial
    // archive and keeps the file that was there.
    ZipWriter archive(archivePath);
    QByteArray comment = "[mapaArchive]\n";
    QSet<int> written;
    for (const QString& text : ids) {
        const int id = StrToInt(text);
        // A study chosen twice (an older index may list it twice) would be a second entry of one name.
        if (written.contains(id))
            continue;
        written.insert(id);
        for (const QString extension : {QStringLiteral("mapa"), QStringLiteral("report")}) {
            const QString path = m_db.studyFilePath(id, extension);
            if (QFileInfo(path).isFile())
                archive.addFile(QFileInfo(path).fileName(), path);
        }
        comment += "StudyID=" + text.toLatin1() + "\n\n";
    }
    archive.setComment(comment);
    archive.commit();
}

QStringList StudyArchive::archivedStudyIds(const QByteArray& comment)
{
    // Line ends may be LF or CR LF (the zip tool writes CR LF, sometimes doubled CRs).
    const QStringList lines = QString::fromLatin1(comment).split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed().compare(QLatin1String("[mapaArchive]"), Qt::CaseInsensitive) != 0)
        ++i;
    QStringList ids;
    for (++i; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(kStudyIdKey))
            break;   // another key or the next section ends the list
        ids.append(line.mid(kStudyIdKey.size()).trimmed());
    }
    return ids;
}

int StudyArchive::importStudiesFromArchive(const QString& archivePath)
{
    const ZipReader archive(archivePath);
    int lastId = 0;
    QSet<int> seen;
    for (const QString& text : archivedStudyIds(archive.comment())) {
        const int oldId = StrToIntDef(text, 0);
        if (oldId <= 0)
            throw EArchiveError(_("El archivo no es válido."));
        // An archive that lists a study more than once brings it in once.
        if (seen.contains(oldId))
            continue;
        seen.insert(oldId);
        const int newId = m_db.nextStudyId();
        if (importArchivedStudy(archive, oldId, newId))
            lastId = newId;
    }
    return lastId;
}

bool StudyArchive::importArchivedStudy(const ZipReader& archive, int oldId, int newId)
{
    // The study file is read from the working folder and written into the data folder with the new
    // id inside; the report settings follow, and the study is listed last. A crash on the way leaves
    // files of the new id that no row lists and that new ids pass over, never a listed study that
    // carries the archive's ids.
    const QString extracted = extractToWorkingFolder(archive, QStringLiteral("mapa"), oldId, newId);
    if (extracted.isEmpty())
        return false;
    QStringList made;
    try {
        TMAPADatabase::StudyData study;
        TMAPADatabase::PatientData patient;
        bool hasPatient = false;
        const bool readable = m_db.writeImportedStudyFile(extracted, newId, study, patient, hasPatient);
        QFile::remove(extracted);
        leaveWorkingFolder();
        if (!readable)
            return false;
        made.append(m_db.studyFilePath(newId, QStringLiteral("mapa")));
        if (extractArchivedFile(archive, QStringLiteral("report"), oldId, newId))
            made.append(m_db.studyFilePath(newId, QStringLiteral("report")));
        m_db.addImportedStudy(study, hasPatient ? &patient : nullptr);
    } catch (...) {
        QFile::remove(extracted);
        leaveWorkingFolder();
        removeFiles(made);
        throw;
    }
    return true;
}

QString StudyArchive::extractToWorkingFolder(const ZipReader& archive, const QString& extension, int oldId,
                                             int newId)
{
    // Entries are only looked up by the names we compute: an entry's own name never decides where a
    // file is written.
    const QString entry = QFileInfo(m_db.studyFilePath(oldId, extension)).fileName();
    if (!archive.hasEntry(entry))
        return {};
    const QString tempFolder = m_db.rootPath() + QStringLiteral("/temp");
    const QString extracted = tempFolder + QLatin1Char('/') + QFileInfo(m_db.studyFilePath(newId, extension)).fileName();
    createFolderPath(tempFolder);
    try {
        archive.extractTo(entry, extracted, kMaxStudyFileSize);
    } catch (...) {
        leaveWorkingFolder();
        throw;
    }
    return extracted;
}

void StudyArchive::leaveWorkingFolder() const
{
    // Removed only when empty: it may hold what is not ours.
    QDir(m_db.rootPath()).rmdir(QStringLiteral("temp"));
}

bool StudyArchive::extractArchivedFile(const ZipReader& archive, const QString& extension, int oldId, int newId)
{
    const QString extracted = extractToWorkingFolder(archive, extension, oldId, newId);
    if (extracted.isEmpty())
        return false;
    const QString destination = m_db.studyFilePath(newId, extension);
    try {
        // rename() never replaces an existing file.
        if (!QFile::rename(extracted, destination))
            failCreate(QStringLiteral("No se pudo mover el archivo %1 a %2").arg(extracted, destination));
    } catch (...) {
        QFile::remove(extracted);
        leaveWorkingFolder();
        throw;
    }
    leaveWorkingFolder();
    return true;
}

// ---- Folder import ------------------------------------------------------------------------------

void StudyArchive::importStudyFiles(const QString& pattern)
{
    const QFileInfo where(pattern);
    const QString mask = where.fileName();
    const QDir folder = where.dir();
    const int newId = m_db.nextStudyId();
    const QString base = m_db.studyFilePath(newId, QString());
    const QString stem = base.left(base.size() - 1);   // "<data folder>/%08d", without the dot
    const QString studyExtension = QStringLiteral(".mapa");

    // The originals by name; of two with one extension the later one counts.
    QStringList names;
    QString studySource;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!matchesMask(name, mask))
            continue;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : name.mid(dot);
        // What the program reads of a study is held whole in memory: no real study comes near the cap.
        if ((extension == studyExtension || extension == QLatin1String(".report"))
            && QFileInfo(folder.filePath(name)).size() > kMaxStudyFileSize)
            throw EArchiveError(qtr("El archivo %1 ocupa más de %2 bytes: no es un estudio.")
                                    .arg(QDir::toNativeSeparators(folder.filePath(name)))
                                    .arg(kMaxStudyFileSize)
                                    .toStdString());
        if (extension == studyExtension)
            studySource = folder.filePath(name);
        else
            names.append(name);
    }
    if (names.isEmpty() && studySource.isEmpty())
        return;

    // The study file first, written with the new id inside, then the other files, and the study is
    // listed last. A study file that cannot be brought in leaves nothing behind, and the caller is
    // told: the import must not look as if it had worked.
    const auto invalid = [&] {
        return EArchiveError(std::string(_("El archivo no es válido.")) + " (" + where.filePath().toStdString() + ")");
    };
    TMAPADatabase::StudyData study;
    TMAPADatabase::PatientData patient;
    bool hasPatient = false;
    if (studySource.isEmpty() || !m_db.writeImportedStudyFile(studySource, newId, study, patient, hasPatient))
        throw invalid();
    QStringList made{stem + studyExtension};
    try {
        for (const QString& name : names) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString copy = stem + (dot < 0 ? QString() : name.mid(dot));
            // Two originals with one extension: the later replaces our own earlier copy, nothing else.
            if (made.contains(copy))
                QFile::remove(copy);
            if (!QFile::copy(folder.filePath(name), copy))
                failCreate(QStringLiteral("No se pudo copiar el archivo %1 a %2").arg(folder.filePath(name), copy));
            // Originals from a read-only medium give read-only copies, which the study's saves refuse.
            QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ReadOwner | QFile::WriteOwner);
            if (!made.contains(copy))
                made.append(copy);
        }
        m_db.addImportedStudy(study, hasPatient ? &patient : nullptr);
    } catch (...) {
        removeFiles(made);
        throw;
    }
}

void StudyArchive::removeFiles(const QStringList& paths) const
{
    for (const QString& path : paths)
        QFile::remove(path);
}
