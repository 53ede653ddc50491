#include "core/StudyArchive.h"

#include "core/StudyFileFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileMask.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"
#include "platform/core/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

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

namespace {

// An archive or a study folder that cannot be brought in, with the reason.
EArchiveError invalidImport(const QString& why)
{
    return EArchiveError(std::string(_("El archivo no es válido.")) + " " + why.toStdString());
}

// A study file or report settings read through the readers that opening the study uses: what does
// not read is refused with the reader's reason. what: "... %1 ... %2", of the study and the reason.
template <typename F>
void readingAs(const QString& what, const QString& study, F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        throw invalidImport(what.arg(study, QString::fromStdString(e.message())));
    }
}

} // namespace

QString StudyArchive::fileName(int id, const QString& extension)
{
    return QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')) + extension;
}

void StudyArchive::beginImport(const QStringList& made)
{
    // A refused import removes what it made: a file there already under one of those names (a user's,
    // in the working folder) would be taken for one of them. It stays, and the import waits for it.
    const QString root = m_db.rootPath() + QLatin1Char('/');
    for (const QString& name : made) {
        const QFileInfo file(root + name);
        if (file.exists() || file.isSymLink())
            failCreate(qtr("No se pudo crear el archivo %1: %2")
                           .arg(file.filePath(), QString::fromLocal8Bit(std::strerror(EEXIST))));
    }
    m_db.beginImport(made);
}

QString StudyArchive::workingFolder() const
{
    const QString folder = m_db.rootPath() + QStringLiteral("/temp");
    // A link of that name is not the data folder's: the files would be written and moved through it.
    if (QFileInfo(folder).isSymLink())
        failCreate(qtr("No se pudo crear la carpeta %1: %2")
                       .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(EEXIST))));
    createFolderPath(folder);
    return folder;
}

void StudyArchive::moveInAndList(const QStringList& names, const std::vector<StudyArchiveStore::ImportedStudy>& studies)
{
    const QString root = m_db.rootPath() + QLatin1Char('/');
    // The working files are flushed to the disk once, all together, before any is listed.
    syncFileSystem(root + QStringLiteral("temp"));
    for (const QString& name : names) {
        const QString from = root + QStringLiteral("temp/") + name;
        // Never over an existing file: the system refuses it, and says so.
        if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                        QFile::encodeName(root + name).constData(), RENAME_NOREPLACE)
            != 0) {
            const int error = errno;
            failCreate(qtr("No se pudo mover el archivo %1 a %2: %3")
                           .arg(from, root + name, QString::fromLocal8Bit(std::strerror(error))));
        }
        notifyFileSaved(root + name);
    }
    m_db.addImportedStudies(studies);
}

int StudyArchive::importStudiesFromArchive(const QString& archivePath)
{
    const ZipReader archive(archivePath);
    // The whole list first: an archive is brought in whole or not at all.
    std::vector<int> oldIds;
    QSet<int> seen;
    for (const QString& text : archivedStudyIds(archive.comment())) {
        const int oldId = StrToIntDef(text, 0);
        if (oldId <= 0)
            throw invalidImport(qtr("Su lista de estudios nombra «%1», que no es un número de estudio.").arg(text));
        // An archive that lists a study more than once brings it in once.
        if (!seen.contains(oldId)) {
            seen.insert(oldId);
            oldIds.push_back(oldId);
        }
    }
    if (oldIds.empty())
        throw invalidImport(qtr("No contiene ningún estudio."));
    const QString mapa = QStringLiteral(".mapa");
    const QString report = QStringLiteral(".report");
    // Entries are only looked up by the names we compute: an entry's own name never decides where a
    // file is written.
    for (const int oldId : oldIds)
        if (!archive.hasEntry(fileName(oldId, mapa)))
            throw invalidImport(qtr("No contiene el archivo del estudio %1.").arg(oldId));

    const int firstId = m_db.nextStudyId();
    if (static_cast<qint64>(firstId) + static_cast<qint64>(oldIds.size()) - 1 > INT_MAX)
        throw EFCreateError(qtr("No quedan números libres para un estudio nuevo en la carpeta de datos %1.")
                                .arg(QDir::toNativeSeparators(m_db.rootPath()))
                                .toStdString());
    QStringList made;
    for (size_t i = 0; i < oldIds.size(); ++i)
        for (const QString& extension : {mapa, report}) {
            const QString name = fileName(firstId + static_cast<int>(i), extension);
            made << QStringLiteral("temp/") + name << name;
        }
    beginImport(made);
    try {
        const QString temp = workingFolder() + QLatin1Char('/');
        QStringList names;
        std::vector<StudyArchiveStore::ImportedStudy> studies;
        studies.reserve(oldIds.size());
        for (size_t i = 0; i < oldIds.size(); ++i) {
            const int oldId = oldIds[i];
            const int newId = firstId + static_cast<int>(i);
            StudyArchiveStore::ImportedStudy study;
            const QString entry = fileName(oldId, mapa);
            const QByteArray bytes = archive.read(entry, kMaxStudyFileSize);
            QByteArray studyFile;
            readingAs(qtr("El estudio %1 no se puede leer: %2"), QString::number(oldId), [&] {
                studyFile = importedStudyFile(bytes, entry, newId, study.study, study.patient, study.hasPatient);
            });
            writeWorkingFile(temp + fileName(newId, mapa), studyFile);
            names.append(fileName(newId, mapa));
            // Settings that do not read would list a study that never opens.
            const QString settings = fileName(oldId, report);
            if (archive.hasEntry(settings)) {
                const QByteArray settingsBytes = archive.read(settings, kMaxStudyFileSize);
                readingAs(qtr("La configuración del informe del estudio %1 no se puede leer: %2"), QString::number(oldId),
                          [&] { parseXml(settingsBytes, settings); });
                writeWorkingFile(temp + fileName(newId, report), settingsBytes);
                names.append(fileName(newId, report));
            }
            studies.push_back(std::move(study));
        }
        moveInAndList(names, studies);
    } catch (...) {
        m_db.abandonImport();
        throw;
    }
    return firstId + static_cast<int>(oldIds.size()) - 1;
}

// ---- Folder import ------------------------------------------------------------------------------

void StudyArchive::importStudyFiles(const QString& pattern)
{
    const QFileInfo where(pattern);
    const QString mask = where.fileName();
    const QDir folder = where.dir();
    const QString studyExtension = QStringLiteral(".mapa");

    // The originals by extension; of two with one extension the later one counts.
    QMap<QString, QString> sources;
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
        sources.insert(extension, folder.filePath(name));
    }
    if (!sources.contains(studyExtension))
        throw invalidImport(qtr("Ningún archivo de estudio coincide con %1.").arg(QDir::toNativeSeparators(pattern)));

    const int newId = m_db.nextStudyId();
    QStringList made;
    for (const QString& extension : sources.keys())
        made << QStringLiteral("temp/") + fileName(newId, extension) << fileName(newId, extension);
    beginImport(made);
    try {
        const QString temp = workingFolder() + QLatin1Char('/');
        QStringList names;
        StudyArchiveStore::ImportedStudy study;
        for (auto s = sources.cbegin(); s != sources.cend(); ++s) {
            const QString& extension = s.key();
            const QString& source = s.value();
            const QString copy = temp + fileName(newId, extension);
            const QString shown = QDir::toNativeSeparators(source);
            if (extension == studyExtension) {
                const QByteArray bytes = readWholeFile(source);
                QByteArray studyFile;
                readingAs(qtr("El estudio %1 no se puede leer: %2"), shown, [&] {
                    studyFile = importedStudyFile(bytes, source, newId, study.study, study.patient, study.hasPatient);
                });
                writeWorkingFile(copy, studyFile);
            } else if (extension == QLatin1String(".report")) {
                // Settings that do not read would list a study that never opens.
                const QByteArray bytes = readWholeFile(source);
                readingAs(qtr("La configuración del informe del estudio %1 no se puede leer: %2"), shown,
                          [&] { parseXml(bytes, source); });
                writeWorkingFile(copy, bytes);
            } else {
                QFile original(source);
                errno = 0;
                if (!original.copy(copy)) {
                    const int error = errno;
                    failCreate(qtr("No se pudo copiar el archivo %1 a %2: %3")
                                   .arg(source, copy, systemErrorText(error, original)));
                }
                // Originals from a read-only medium give read-only copies, which the study's saves refuse.
                QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ReadOwner | QFile::WriteOwner);
                notifyFileSaved(copy);
            }
            names.append(fileName(newId, extension));
        }
        moveInAndList(names, {study});
    } catch (...) {
        m_db.abandonImport();
        throw;
    }
}
