#pragma once

#include "core/CardFileData.h"
#include "core/CardVolumes.h"

#include <QString>

#include <memory>
#include <vector>

// The recordings ("*.MAP" files) found on the removable cards of the machine.
class TMemoryCardMAPADevice {
public:
    // scan attributes: one row per ordinary file, or one row per drive.
    static constexpr int FileAttributes = 32;
    static constexpr int DriveAttributes = 16;

    using FileData = CardFileData;

    // Lists the removable volumes of this machine (machineCardVolumes).
    TMemoryCardMAPADevice();
    // Lists the volumes of the given source (tests).
    explicit TMemoryCardMAPADevice(std::shared_ptr<ICardVolumeSource> volumes);

    // Rebuilds files: with FileAttributes one row per file matching mask on each removable drive, with
    // DriveAttributes one row per drive, with anything else none. Throws EFixedTextError
    // "GetLogicalDriveStrings() failed" when the volumes cannot be listed and "No se pudo abrir el archivo"
    // when a listed file cannot be read for its header (the rows before it stay).
    void scan(const QString& mask, int attributes);

    // Deletes every ordinary file of the row's card named like the row's file with any extension. True
    // only when something was found and all of it is gone.
    bool deleteStudyFiles(int index);

    std::vector<FileData> files;

private:
    std::shared_ptr<ICardVolumeSource> m_volumes;
};
