#include "core/DataFolder.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileMask.h"
#include "platform/core/FolderListing.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The record of a change of several files, and its first line.
const char kChangeRecord[] = "CHANGE";
const QByteArray kRecordHeader = "ZUVO CHANGE 1";
// The first lines of the record of a change begun and not committed, and of one committed.
const QByteArray kBegunRecord = kRecordHeader + "\nbegun\n";
const QByteArray kCommittedRecord = kRecordHeader + "\ncommitted\n";
// The record that puts a commit's targets back, kept in the saves' own subfolder while it runs.
const char kUndoRecord[] = "CHANGE.undo";

// Names in a record are percent-encoded: a folder import brings in files of any name.
QByteArray encodedName(const QString& name)
{
    return name.toUtf8().toPercentEncoding("/.-_");
}

// The files of the data folder a record changes, as the user knows them: a staged file under the
// name it takes, nothing of the saves' own subfolder.
QString namesOfRecord(const QByteArray& record, const QByteArray& other = QByteArray())
{
    QStringList names;
    QList<QByteArray> lines = record.split('\n').mid(2);
    lines += other.split('\n').mid(2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> words = lines[i].split(' ');
        if (words.size() < 2 || words[0] == "folder")
            continue;
        QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(words.size() == 3 ? words[2] : words[1]));
        if (name.startsWith(QLatin1String(kTemporariesFolderName) + QLatin1Char('/')))
            continue;
        if (name.endsWith(QLatin1String(".pending")))
            name.chop(8);
        if (!names.contains(name))
            names.append(name);
    }
    return names.isEmpty() ? QString::fromLatin1(kChangeRecord) : names.join(QStringLiteral(", "));
}

// A name the record may act on: inside the data folder, never above it.
bool isNameInsideFolder(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// A name of a record, reached from the data folder one real folder at a time: a part on the way that
// is a link (or no folder) stops it, so what is acted on lies inside the folder whatever the links
// in it say. The last part is acted on with calls that never follow a link either.
class NameInFolder {
public:
    NameInFolder(int rootFd, const QString& name)
    {
        const QStringList parts = name.split(QLatin1Char('/'));
        int fd = rootFd;
        for (qsizetype i = 0; i + 1 < parts.size() && fd >= 0; ++i) {
            const int next = ::openat(fd, QFile::encodeName(parts[i]).constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd != rootFd)
                ::close(fd);
            fd = next;
        }
        m_folderFd = fd;
        m_ownsFolder = fd != rootFd;
        m_leaf = QFile::encodeName(parts.last());
    }
    ~NameInFolder()
    {
        if (m_ownsFolder && m_folderFd >= 0)
            ::close(m_folderFd);
    }
    NameInFolder(const NameInFolder&) = delete;
    NameInFolder& operator=(const NameInFolder&) = delete;

    // A plain file (no link, no folder) stands under the name.
    bool isFile() const
    {
        struct stat st;
        return status(st) && S_ISREG(st.st_mode);
    }
    // Removes the plain file of the name; a link or anything else stays.
    bool removeFile() const { return isFile() && ::unlinkat(m_folderFd, m_leaf.constData(), 0) == 0; }
    // Removes the folder of the name when it is empty; a link stays.
    void removeEmptyFolder() const
    {
        if (m_folderFd >= 0)
            ::unlinkat(m_folderFd, m_leaf.constData(), AT_REMOVEDIR);
    }
    // Renames the plain file of the name over target (over a link there, never into what it names).
    // -1 with errno set when refused.
    int renameTo(const NameInFolder& target) const
    {
        if (target.m_folderFd < 0 || !isFile()) {
            errno = ELOOP;
            return -1;
        }
        return ::renameat(m_folderFd, m_leaf.constData(), target.m_folderFd, target.m_leaf.constData());
    }

private:
    bool status(struct stat& st) const
    {
        return m_folderFd >= 0 && ::fstatat(m_folderFd, m_leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    int m_folderFd = -1;
    bool m_ownsFolder = false;
    QByteArray m_leaf;
};

// The data folder open for the names of a record; the folder itself may be reached through a link.
class OpenFolder {
public:
    explicit OpenFolder(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

void removeFile(const QString& path)
{
    if (QFile::remove(path))
        notifyFileSaved(path);
}

// A record as the folder holds it; empty when there is none.
QByteArray readRecord(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool renameFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    notifyFileSaved(to);
    return true;
}

} // namespace

// Linux has no installer to make the data folder: make it before anything is read or written there.
QString DataFolder::preparedPath()
{
    ensureDataFolder();
    QString path = dataFolderPath();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

DataFolder::DataFolder(NoticeSink notice)
    : m_rootPath(preparedPath()), m_notice(std::move(notice)), m_folderLock(m_rootPath + QStringLiteral("/LOCK"))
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
    // Before anything acts in it: a link there must not lead the recovery out of the folder.
    prepareTemporariesFolder();
    finishInterruptedChange();
    removeStaleTemporaries();
}

void DataFolder::removeStaleTemporaries()
{
    // Only this program saves here, and only while it holds the folder: a temporary file found in
    // the saves' own subfolder now was left by a copy that ended in the middle of a save. Only that
    // subfolder is listed, whatever the number of studies, and only the names saves give their
    // temporaries are removed: nothing a user put or named in the data folder is touched.
    // Anything else of that name is the user's, set aside first, and never listed: a link there
    // would have the temporaries of another folder removed.
    if (prepareTemporariesFolder() != 0)
        return;
    const QString apart = m_rootPath + QLatin1Char('/') + QLatin1String(kTemporariesFolderName);
    std::vector<std::string> names;
    forEachFolderEntry(apart, [&](std::string_view name) {
        if (isTemporaryFileName(name))
            names.emplace_back(name);
    });
    for (const std::string& name : names)
        QFile::remove(apart + QLatin1Char('/') + QFile::decodeName(QByteArray::fromStdString(name)));
    // The working folder of an import that ended half-way is taken back by the change's record
    // (finishInterruptedChange): what it holds is never guessed from names.
}

int DataFolder::prepareTemporariesFolder()
{
    const QString apart = m_rootPath + QLatin1Char('/') + QLatin1String(kTemporariesFolderName);
    const QByteArray path = QFile::encodeName(apart);
    struct stat status;
    if (::lstat(path.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return 0;
        // A commit moves the old files into it: through a link they would leave the data folder.
        QString kept = apart + QStringLiteral(".aside");
        for (int n = 1; ::lstat(QFile::encodeName(kept).constData(), &status) == 0; ++n)
            kept = apart + QStringLiteral(".aside.%1").arg(n);
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, QFile::encodeName(kept).constData(), RENAME_NOREPLACE)
            != 0)
            return errno;
        if (m_notice)
            m_notice(qtr("En la carpeta de datos, %1 no era una carpeta sino un archivo o un enlace. Se guardó "
                         "aparte, sin cambios, como %2.")
                         .arg(QDir::toNativeSeparators(apart), QDir::toNativeSeparators(kept)));
    } else if (errno != ENOENT) {
        return errno;
    }
    if (::mkdir(path.constData(), 0777) == 0) {
        // Made by whoever starts first: shared by a clinic's users, it is theirs as the folder is.
        FileRights rights;
        if (rights.read(m_rootPath))
            rights.giveTo(apart);
        return 0;
    }
    const int error = errno;
    return error == EEXIST && ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) ? 0 : error;
}

QString DataFolder::filePath(const char* name) const
{
    return m_rootPath + QLatin1Char('/') + QLatin1String(name);
}

QString DataFolder::studyFilePath(int id, const QString& extension) const
{
    return m_rootPath + QLatin1Char('/') + QStringLiteral("%1.").arg(id, 8, 10, QLatin1Char('0')) + extension;
}

// Opening a study reads the study file named by its id: a study file under any other name (one
// copied in by hand, or left by an import that ended half-way, carrying another id) would list a
// study that opens another file or none, and could list one id twice.
bool DataFolder::isFileOfId(const QString& name, int id) const
{
    return name == QFileInfo(studyFilePath(id, QStringLiteral("mapa"))).fileName();
}

QStringList DataFolder::studyFileNames() const
{
    QStringList names;
    forEachName(m_rootPath, [&](const QString& name) {
        if (matchesMask(name, QStringLiteral("*.mapa")) && QFileInfo(m_rootPath + QLatin1Char('/') + name).isFile())
            names.append(name);
    });
    names.sort();
    return names;
}

int DataFolder::highestFileId() const
{
    int highest = 0;
    const auto take = [&](std::string_view name) { highest = std::max(highest, idOfFileName(name)); };
    forEachFolderEntry(m_rootPath, take);
    // An import writes its files there under the ids it takes: a file left there (by an older version,
    // or copied by hand) keeps its id from being taken. Never listed through a link.
    const QString working = m_rootPath + QStringLiteral("/temp");
    struct stat status;
    if (::lstat(QFile::encodeName(working).constData(), &status) == 0 && S_ISDIR(status.st_mode))
        forEachFolderEntry(working, take);
    return highest;
}

QStringList DataFolder::fileNamesOfId(int id) const
{
    // "%08d.*": the id in eight digits, a dot and any extension.
    // Compared as raw bytes: the prefix is ASCII, which every file-system encoding keeps as it is.
    const std::string prefix = cFormat("%08d.", id);
    QStringList names;
    forEachFolderEntry(m_rootPath, [&](std::string_view name) {
        if (name.starts_with(prefix))
            names.append(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
    });
    return names;
}

// ---- Changes of several files -------------------------------------------------------------------

void DataFolder::beginChange(const QStringList& made, const QStringList& folders)
{
    // A change left half done is settled first: a new record would take the place of the one that
    // names what it left.
    if (!m_leftRecord.isEmpty()) {
        const QByteArray left = m_leftRecord;
        settleRecord(left, false);
        if (!m_leftRecord.isEmpty())
            throw EFCreateError(qtr("No se pueden guardar cambios en la carpeta de datos %1: un cambio anterior (%2) "
                                    "quedó a medias y todavía no se puede terminar ni deshacer. %3")
                                    .arg(QDir::toNativeSeparators(m_rootPath), namesOfRecord(left), m_leftReason)
                                    .toStdString());
    }
    QByteArray record = kBegunRecord;
    for (const QString& name : made)
        record += "made " + encodedName(name) + '\n';
    for (const QString& name : folders)
        record += "folder " + encodedName(name) + '\n';
    saveFileAtomically(filePath(kChangeRecord), record);
    m_changeRecord = record;
}

void DataFolder::abandonChange() noexcept
{
    if (m_changeRecord.isEmpty())
        return;
    const Replay replay = replayRecord(m_changeRecord);
    if (replay.refused.isEmpty()) {
        removeRecord();
        return;
    }
    // What could not be put back stays named by the record, for the next change or start.
    m_leftRecord = std::exchange(m_changeRecord, QByteArray());
    leaveRecord(m_leftRecord, replay, true);
}

QString DataFolder::asideName(const QString& target)
{
    return QLatin1String(kTemporariesFolderName) + QLatin1Char('/')
           + QString::fromLatin1(target.toUtf8().toPercentEncoding()) + QLatin1String(".previous");
}

QString DataFolder::undoRecordPath() const
{
    return m_rootPath + QLatin1Char('/') + QLatin1String(kTemporariesFolderName) + QLatin1Char('/')
           + QLatin1String(kUndoRecord);
}

QString DataFolder::refusalText(const QString& path, int error)
{
    return qtr("No se pudo crear el archivo %1: %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

std::vector<DataFolder::StagedFile> DataFolder::placedFiles(const std::vector<StagedFile>& files)
{
    const QString root = m_rootPath + QLatin1Char('/');
    if (const int error = prepareTemporariesFolder())
        throw EFCreateError(qtr("No se pudo crear la carpeta %1: %2")
                                .arg(QDir::toNativeSeparators(root + QLatin1String(kTemporariesFolderName)),
                                     QString::fromLocal8Bit(std::strerror(error)))
                                .toStdString());
    const QString canonicalRoot = QFileInfo(m_rootPath).canonicalFilePath();
    std::vector<StagedFile> placed = files;
    for (StagedFile& file : placed) {
        const QString asked = root + file.target;
        if (QFileInfo(asked).isSymLink()) {
            // The file the link names is replaced, the link stays; the record names that file, which
            // it reaches without a link. Out of the folder no change of several files can be taken
            // back whole.
            const QFileInfo end(finalPathOf(asked));
            if (end.isSymLink())
                throw EFCreateError(qtr("No se pudo escribir el archivo %1: %2")
                                        .arg(QDir::toNativeSeparators(asked),
                                             QString::fromLocal8Bit(std::strerror(ELOOP)))
                                        .toStdString());
            const QString folder = QFileInfo(end.absolutePath()).canonicalFilePath();
            QString name;
            if (!canonicalRoot.isEmpty() && folder == canonicalRoot)
                name = end.fileName();
            else if (!canonicalRoot.isEmpty() && folder.startsWith(canonicalRoot + QLatin1Char('/')))
                name = folder.mid(canonicalRoot.size() + 1) + QLatin1Char('/') + end.fileName();
            if (!isNameInsideFolder(name))
                throw EFCreateError(qtr("No se pudo guardar el archivo %1: es un enlace a %2, fuera de la carpeta "
                                        "de datos %3.")
                                        .arg(QDir::toNativeSeparators(asked),
                                             QDir::toNativeSeparators(end.absoluteFilePath()),
                                             QDir::toNativeSeparators(m_rootPath))
                                        .toStdString());
            file.target = name;
        }
        refuseIfNotWritable(root + file.target, asked);
    }
    return placed;
}

void DataFolder::giveRightsOfTarget(const StagedFile& file) const
{
    const QString root = m_rootPath + QLatin1Char('/');
    FileRights rights;
    if (!rights.read(root + file.target))
        return;
    if (const int error = rights.giveTo(root + file.name))
        throw EFCreateError(qtr("No se pudo crear el archivo %1: %2")
                                .arg(QDir::toNativeSeparators(root + file.name),
                                     QString::fromLocal8Bit(std::strerror(error)))
                                .toStdString());
}

void DataFolder::commitChange(const std::vector<StagedFile>& staged, const QStringList& removed)
{
    const std::vector<StagedFile> files = placedFiles(staged);
    const QString root = m_rootPath + QLatin1Char('/');
    // Where each target stands before anything moves: the record that puts them back is written from
    // it. A target that is a folder, or that cannot be looked at, is refused before anything is done.
    std::vector<bool> present(files.size(), false);
    for (size_t i = 0; i < files.size(); ++i) {
        const QString target = root + files[i].target;
        struct stat status;
        if (::lstat(QFile::encodeName(target).constData(), &status) != 0) {
            if (errno != ENOENT)
                throw EFCreateError(refusalText(target, errno).toStdString());
        } else if (S_ISDIR(status.st_mode)) {
            throw EFCreateError(refusalText(target, EISDIR).toStdString());
        } else {
            present[i] = true;
        }
    }

    // Each old file is moved aside before any new one takes its place, while its staged file still
    // waits: a target that cannot be replaced (the folder changed under the program) is then found
    // before anything is, and whatever was replaced can be put back.
    QByteArray record = kCommittedRecord;
    for (size_t i = 0; i < files.size(); ++i)
        if (present[i])
            record += "aside " + encodedName(files[i].name) + ' ' + encodedName(files[i].target) + '\n';
    for (const StagedFile& file : files)
        record += "rename " + encodedName(file.name) + ' ' + encodedName(file.target) + '\n';
    for (const QString& name : removed)
        record += "remove " + encodedName(name) + '\n';
    // The old files moved aside go once the new ones are in place.
    for (size_t i = 0; i < files.size(); ++i)
        if (present[i])
            record += "remove " + encodedName(asideName(files[i].target)) + '\n';
    // The folders the change made go when it ends, as they would had it been taken back.
    for (const QByteArray& line : m_changeRecord.split('\n'))
        if (line.startsWith("folder "))
            record += line + '\n';
    // Puts each target back as it stood, then takes back the rest of the change as its begun record
    // does.
    QByteArray putBack;
    for (size_t i = 0; i < files.size(); ++i)
        putBack += present[i] ? "restore " + encodedName(asideName(files[i].target)) + ' '
                                    + encodedName(files[i].target) + '\n'
                              : "made " + encodedName(files[i].target) + '\n';
    for (const StagedFile& file : files)
        putBack += "made " + encodedName(file.name) + '\n';
    const QByteArray undo = kBegunRecord + putBack + m_changeRecord.mid(kBegunRecord.size());
    try {
        for (const StagedFile& file : files) {
            file.write(root + file.name);
            giveRightsOfTarget(file);
        }
        if (!files.empty())
            saveFileAtomically(undoRecordPath(), undo);
        saveFileAtomically(filePath(kChangeRecord), record);
    } catch (...) {
        for (const StagedFile& file : files)
            removeFile(root + file.name);
        removeFile(undoRecordPath());
        throw;
    }

    // Committed: a copy killed from here on has the next start finish the change. Whatever stops it
    // on the way puts it back, as a refused rename does.
    Replay replay;
    std::exception_ptr failure;
    try {
        replay = replayRecord(record);
    } catch (...) {
        failure = std::current_exception();
    }
    const QString& refused = replay.refused;
    const int error = replay.error;
    if (!failure && refused.isEmpty()) {
        removeFile(undoRecordPath());
        removeRecord();
        return;
    }

    // Refused half-way. The record kept beside the commit's takes its place, a rename that needs no
    // room on the disk, and what was replaced goes back: nothing is written.
    if (!renameFile(undoRecordPath(), filePath(kChangeRecord))) {
        // The committed record stays and names everything: the next change or start finishes the
        // change, or puts it back.
        Replay left;
        left.error = refused.isEmpty() ? errno : error;
        left.refused = refused.isEmpty() ? undoRecordPath() : refused;
        m_leftRecord = record;
        m_changeRecord.clear();
        leaveRecord(record, left, true);
        if (failure)
            std::rethrow_exception(failure);
        throw EFCreateError(refusalText(refused, error).toStdString());
    }
    // The change stays begun, under the record that takes all of it back.
    m_changeRecord = undo;
    for (size_t i = 0; i < files.size(); ++i) {
        const QString staged = root + files[i].name;
        const QString target = root + files[i].target;
        const QString aside = root + asideName(files[i].target);
        // A file that cannot be put back stays named by the record, which taking the change back
        // carries out again.
        if (present[i] && QFileInfo::exists(aside))
            renameFile(aside, target);
        else if (!present[i] && !QFileInfo::exists(staged))
            removeFile(target);
        removeFile(staged);
    }
    if (failure)
        std::rethrow_exception(failure);
    throw EFCreateError(refusalText(refused, error).toStdString());
}

void DataFolder::finishInterruptedChange()
{
    const QByteArray record = readRecord(filePath(kChangeRecord));
    if (record.isEmpty()) {
        // Left by a commit that ended: the change's own record is gone.
        removeFile(undoRecordPath());
        return;
    }
    settleRecord(record, true);
}

void DataFolder::settleRecord(const QByteArray& record, bool tellLeft)
{
    Replay replay = replayRecord(record);
    // A record this program did not write is left where it is, untouched.
    if (!replay.ours)
        return;
    bool takenBack = !record.startsWith(kCommittedRecord);
    QByteArray carried = record;
    if (!replay.refused.isEmpty() && !takenBack) {
        // Its files can no longer take their places: the record kept beside it puts back the old
        // ones, once it has taken the committed one's place.
        const QByteArray undo = readRecord(undoRecordPath());
        if (undo.startsWith(kBegunRecord) && renameFile(undoRecordPath(), filePath(kChangeRecord))) {
            carried = undo;
            takenBack = true;
            replay = replayRecord(carried);
        }
    }
    if (!replay.refused.isEmpty()) {
        m_leftRecord = carried;
        leaveRecord(carried, replay, tellLeft);
        return;
    }
    removeFile(undoRecordPath());
    removeRecord();
    m_leftRecord.clear();
    const QString folder = QDir::toNativeSeparators(m_rootPath);
    const QString names = namesOfRecord(record, carried == record ? QByteArray() : carried);
    if (takenBack)
        notice(qtr("Un cambio de la carpeta de datos %1 (%2) había quedado a medias y se deshizo: esos archivos "
                   "quedan como estaban antes del cambio.")
                   .arg(folder, names));
    else
        notice(qtr("Un cambio de la carpeta de datos %1 (%2) había quedado a medias. Ya estaba confirmado y se "
                   "terminó: esos archivos quedan como los dejó el cambio.")
                   .arg(folder, names));
}

void DataFolder::leaveRecord(const QByteArray& record, const Replay& replay, bool tell) noexcept
{
    try {
        m_leftReason = qtr("No se pudo mover %1: %2")
                           .arg(QDir::toNativeSeparators(replay.refused),
                                QString::fromLocal8Bit(std::strerror(replay.error)));
        if (tell)
            notice(qtr("Un cambio de la carpeta de datos %1 (%2) quedó a medias y no se pudo terminar ni deshacer. "
                       "%3. Se volverá a intentar antes del próximo cambio y al iniciar el programa; hasta "
                       "entonces no se guarda ningún cambio en la carpeta.")
                       .arg(QDir::toNativeSeparators(m_rootPath), namesOfRecord(record), m_leftReason));
    } catch (...) {
        // The record names what is left all the same.
    }
}

void DataFolder::notice(const QString& text) const
{
    if (m_notice)
        m_notice(text);
}

DataFolder::Replay DataFolder::replayRecord(const QByteArray& record) const
{
    Replay result;
    QList<QByteArray> lines = record.split('\n');
    if (lines.size() < 2 || lines[0] != kRecordHeader || (lines[1] != "begun" && lines[1] != "committed"))
        return result;
    const bool committed = lines[1] == "committed";
    struct Step {
        QByteArray verb;
        QString name;
        QString target;
    };
    std::vector<Step> steps;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> words = lines[i].split(' ');
        Step step{words[0], QString::fromUtf8(QByteArray::fromPercentEncoding(words.value(1))), QString()};
        const bool known = committed ? ((step.verb == "aside" || step.verb == "rename") && words.size() == 3)
                                           || ((step.verb == "remove" || step.verb == "folder") && words.size() == 2)
                                     : (step.verb == "restore" && words.size() == 3)
                                           || ((step.verb == "made" || step.verb == "folder") && words.size() == 2);
        if (!known || !isNameInsideFolder(step.name))
            return result;
        if (words.size() == 3) {
            step.target = QString::fromUtf8(QByteArray::fromPercentEncoding(words[2]));
            if (!isNameInsideFolder(step.target))
                return result;
        }
        steps.push_back(std::move(step));
    }
    result.ours = true;
    const QString root = m_rootPath + QLatin1Char('/');
    const OpenFolder folder(m_rootPath);
    for (const Step& step : steps) {
        const QString path = root + step.name;
        const NameInFolder name(folder.fd(), step.name);
        if (step.verb == "aside") {
            // The target is the old file while its staged file waits; once that has taken its place,
            // the old one is aside already.
            const QString aside = asideName(step.target);
            const NameInFolder target(folder.fd(), step.target);
            if (!name.isFile() || !target.isFile())
                continue;
            if (target.renameTo(NameInFolder(folder.fd(), aside)) == 0) {
                notifyFileSaved(root + aside);
                continue;
            }
            result.error = errno;
            result.refused = root + step.target;
            return result;
        }
        if (step.verb == "rename" || step.verb == "restore") {
            // Over the file there, as a save's rename does; a file already renamed is not there, and
            // what is no plain file (a link) is never moved. A commit taken back puts the old file it
            // had moved aside back in its place.
            const QString target = root + step.target;
            if (!name.isFile())
                continue;
            if (name.renameTo(NameInFolder(folder.fd(), step.target)) == 0) {
                notifyFileSaved(target);
                continue;
            }
            if (result.refused.isEmpty()) {
                result.error = errno;
                result.refused = target;
            }
            // A committed change removes nothing until every file has taken its place.
            if (committed)
                return result;
        } else if (step.verb != "folder" && name.removeFile()) {
            notifyFileSaved(path);
        }
    }
    // A folder is removed only when empty: it may hold what is not the change's.
    for (const Step& step : steps)
        if (step.verb == "folder")
            NameInFolder(folder.fd(), step.name).removeEmptyFolder();
    return result;
}

void DataFolder::removeRecord()
{
    const QString path = filePath(kChangeRecord);
    if (QFile::remove(path))
        notifyFileSaved(path);
    m_changeRecord.clear();
}
