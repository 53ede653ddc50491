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
#include <climits>
#include <string>
#include <string_view>
#include <vector>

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

bool isStudyFileName(std::string_view name)
{
    return idOfFileName(name) > 0 && (name.ends_with(".mapa") || name.ends_with(".report"));
}

// The temporary file of a save or an extraction that was to make a study file.
bool isStudyFileTemporary(std::string_view name)
{
    if (!isTemporaryFileName(name))
        return false;
    const size_t mark = name.rfind(".zuvo-");
    return mark != std::string_view::npos && isStudyFileName(name.substr(0, mark));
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

DataFolder::DataFolder() : m_rootPath(preparedPath()), m_folderLock(m_rootPath + QStringLiteral("/LOCK"))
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
}

void DataFolder::removeStaleTemporaries()
{
    // Only this program saves here, and only while it holds the folder: a temporary file found in
    // the saves' own subfolder now was left by a copy that ended in the middle of a save. Only that
    // subfolder is listed, whatever the number of studies, and only the names saves give their
    // temporaries are removed: nothing a user put or named in the data folder is touched.
    const QString apart = m_rootPath + QLatin1Char('/') + QLatin1String(kTemporariesFolderName);
    if (!QDir().mkdir(apart)) {
        std::vector<std::string> names;
        forEachFolderEntry(apart, [&](std::string_view name) {
            if (isTemporaryFileName(name))
                names.emplace_back(name);
        });
        for (const std::string& name : names)
            QFile::remove(apart + QLatin1Char('/') + QFile::decodeName(QByteArray::fromStdString(name)));
    }
    // The working folder of an import that ended half-way: the study files it extracted there and
    // their temporaries. It goes when nothing else is left in it.
    const QString temp = m_rootPath + QStringLiteral("/temp");
    QStringList extracted;
    forEachFolderEntry(temp, [&](std::string_view name) {
        if (isStudyFileName(name) || isStudyFileTemporary(name))
            extracted.append(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
    });
    for (const QString& name : extracted)
        QFile::remove(temp + QLatin1Char('/') + name);
    if (!extracted.isEmpty())
        QDir(m_rootPath).rmdir(QStringLiteral("temp"));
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
    forEachFolderEntry(m_rootPath, [&](std::string_view name) { highest = std::max(highest, idOfFileName(name)); });
    return highest;
}

void DataFolder::removeFilesOfId(int id) const
{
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
