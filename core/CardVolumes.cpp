#include "core/CardVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <utility>

namespace {

QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine()).trimmed();
}

std::shared_ptr<ICardVolumeSource>& replacedVolumes()
{
    static std::shared_ptr<ICardVolumeSource> source;
    return source;
}

} // namespace

std::shared_ptr<ICardVolumeSource> machineCardVolumes()
{
    if (const std::shared_ptr<ICardVolumeSource>& replaced = replacedVolumes())
        return replaced;
    return std::make_shared<TLinuxCardVolumeSource>();
}

void setMachineCardVolumes(std::shared_ptr<ICardVolumeSource> source)
{
    replacedVolumes() = std::move(source);
}

bool TLinuxCardVolumeSource::volumes(std::vector<CardVolume>& out)
{
    out.clear();
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    // There is always a root file system: an empty list means the mount table could not be read.
    if (mounted.isEmpty())
        return false;
    for (const QStorageInfo& storage : mounted) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        CardVolume volume;
        volume.root = storage.rootPath();
        if (!volume.root.endsWith(QLatin1Char('/')))
            volume.root += QLatin1Char('/');
        const QString device = QString::fromLocal8Bit(storage.device());
        volume.removable = device.startsWith(QLatin1String("/dev/")) && isRemovableDevice(device);
        volume.serial = serialFromUuid(uuidOfDevice(device));
        volume.label = storage.name();
        volume.fileSystem = QString::fromLatin1(storage.fileSystemType());
        volume.device = device;
        out.push_back(volume);
    }
    return true;
}

bool TLinuxCardVolumeSource::isRemovableDevice(const QString& device, const QString& sysRoot)
{
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    if (name.startsWith(QLatin1String("mmcblk")))
        return true;
    // /sys/class/block/<name> links into the device tree: .../usb1/.../block/sdb/sdb1.
    const QString node = QFileInfo(sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
    if (node.isEmpty())
        return false;
    if (node.contains(QLatin1String("/usb")))
        return true;
    const QString disk = QFileInfo::exists(node + QStringLiteral("/partition")) ? QFileInfo(node).path() : node;
    return firstLine(disk + QStringLiteral("/removable")) == QLatin1String("1");
}

std::uint32_t TLinuxCardVolumeSource::serialFromUuid(const QString& uuid)
{
    static const QRegularExpression fat(QStringLiteral("^([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})$"));
    static const QRegularExpression ntfs(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    if (const QRegularExpressionMatch m = fat.match(uuid); m.hasMatch())
        return (m.captured(1) + m.captured(2)).toUInt(nullptr, 16);
    if (ntfs.match(uuid).hasMatch())
        return uuid.right(8).toUInt(nullptr, 16);
    return 0;
}

QString TLinuxCardVolumeSource::uuidOfDevice(const QString& device, const QString& byUuidFolder)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QFileInfoList links = QDir(byUuidFolder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links)
        if (link.canonicalFilePath() == target)
            return link.fileName();
    return {};
}
