#include "core/MemoryCardMAPADevice.h"

#include "core/MemoryCardSource.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileMask.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

const char* const CannotListDrives = "GetLogicalDriveStrings() failed";

QString serialText(std::uint32_t serial)
{
    return QString::fromStdString(cFormat("%04X - %04X", serial >> 16, serial & 0xFFFF));
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// "<long date> - <time>" of the file's creation in local time; file systems that keep no creation
// time give the modification time.
QString startText(const QFileInfo& info)
{
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.lastModified();
    created = created.toLocalTime();
    // The C locale has no regional settings of the user's: the day and month are named in the
    // language the program speaks, not in English.
    const QLocale system = QLocale::system();
    const bool cLocale = system.language() == QLocale::C;
    const QLocale locale = cLocale ? QLocale(QString::fromStdString(zuvo::i18n::currentLanguage())) : system;
    const QString dateFormat = cLocale ? locale.dateFormat(QLocale::LongFormat) : LongDateFormat();
    return Format(QStringLiteral("%s - %s"), {locale.toString(created.date(), dateFormat),
                                              locale.toString(created.time(), ShortTimeFormat())});
}

} // namespace

TMemoryCardMAPADevice::TMemoryCardMAPADevice() : m_volumes(machineCardVolumes()) {}

TMemoryCardMAPADevice::TMemoryCardMAPADevice(std::shared_ptr<ICardVolumeSource> volumes)
    : m_volumes(std::move(volumes))
{
}

void TMemoryCardMAPADevice::scan(const QString& mask, int attributes)
{
    files.clear();
    std::vector<CardVolume> volumes;
    if (!m_volumes || !m_volumes->volumes(volumes))
        throw EFixedTextError(CannotListDrives);

    TMemoryCardSource source;
    for (const CardVolume& volume : volumes) {
        if (!volume.removable)
            continue;
        FileData current;
        current.drive = withSlash(volume.root);
        current.device = volume.device;
        // A volume without a serial shows no volume information at all.
        if (volume.serial != 0) {
            current.serial = serialText(volume.serial);
            current.label = volume.label;
            current.fileSystem = volume.fileSystem;
        }
        if (attributes == DriveAttributes) {
            files.push_back(current);
        } else if (attributes == FileAttributes) {
            // Hidden entries are left out as the card's own listing does (e.g. "._PAC0001.MAP" copies).
            const QFileInfoList entries = QDir(current.drive).entryInfoList(QDir::Files, QDir::Unsorted);
            for (const QFileInfo& entry : entries) {
                if (!matchesMask(entry.fileName(), mask))
                    continue;
                FileData row = current;
                row.fileName = entry.fileName();
                row.fileDate = DateToStr(FromQDateTime(entry.lastModified()));
                row.startText = startText(entry);
                source.readHeader(row);
                files.push_back(row);
            }
        }
    }
}

bool TMemoryCardMAPADevice::deleteStudyFiles(int index)
{
    if (index < 0 || index >= static_cast<int>(files.size()))
        return false;
    const FileData& row = files[static_cast<size_t>(index)];
    const QString drive = withSlash(row.drive);
    const qsizetype dot = row.fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? row.fileName : row.fileName.left(dot);
    if (base.isEmpty())
        return false;

    // The name is compared literally (ignoring case, as on the card's file system): "PAC[1]" or "A*B"
    // in a name are no patterns.
    bool found = false, allGone = true;
    const QStringList names = QDir(drive).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        if (name.size() <= base.size() || name.at(base.size()) != QLatin1Char('.')
            || QStringView(name).left(base.size()).compare(base, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        const QString path = drive + name;
        if (!QFile::remove(path) && QFileInfo::exists(path))
            allGone = false;
    }
    return found && allGone;
}
