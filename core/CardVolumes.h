#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One mounted volume as the card listing sees it.
struct CardVolume {
    QString root;              // mount point with a trailing "/"
    bool removable = false;    // a card reader, USB drive or SD slot
    std::uint32_t serial = 0;  // the file system's 32-bit serial; 0 when it has none or is unknown
    QString label;
    QString fileSystem;
    QString device;            // the block device, "/dev/sdb1"; empty when unknown
};

// Where the card listing takes its volumes from.
class ICardVolumeSource {
public:
    virtual ~ICardVolumeSource() = default;
    // The mounted volumes in the system's order; false when they cannot be listed.
    virtual bool volumes(std::vector<CardVolume>& out) = 0;
};

// The mounted volumes of this Linux machine.
class TLinuxCardVolumeSource : public ICardVolumeSource {
public:
    bool volumes(std::vector<CardVolume>& out) override;

    // A block device is removable when its whole disk says so in sysfs, it hangs off a USB bus, or it
    // is an SD/MMC card.
    static bool isRemovableDevice(const QString& device, const QString& sysRoot = QStringLiteral("/sys"));
    // The serial of a file system UUID: "1A2B-3C4D" (FAT, exFAT) or the low half of a 16-digit NTFS
    // serial; 0 for any other form.
    static std::uint32_t serialFromUuid(const QString& uuid);
    // The UUID of a block device from the udev links, empty when there is none.
    static QString uuidOfDevice(const QString& device,
                                const QString& byUuidFolder = QStringLiteral("/dev/disk/by-uuid"));
};

// The volumes a card listing sees when it is given none: this machine's mounted volumes, unless a
// harness that runs the whole program put another source in their place before start-up.
std::shared_ptr<ICardVolumeSource> machineCardVolumes();
// nullptr puts this machine's volumes back.
void setMachineCardVolumes(std::shared_ptr<ICardVolumeSource> source);
