#pragma once

#include "core/CardFileData.h"
#include "core/Source.h"

#include <QString>

// The readings of one recorder card file (little-endian): programme at 129-141, the date of the first
// reading at 256-259, then 10-byte records (hour, minute, systolic, diastolic, heart rate, mode, error).
class TMemoryCardSource : public TSource {
public:
    TMemoryCardSource() = default;

    // Appends the readings of the file. Throws EFixedTextError "No se pudo abrir el archivo" when the file
    // cannot be read and EConvertError for a bad date, hour or minute; data is then unchanged.
    void readData(const QString& path);

    // Fills the row's programme times, intervals, programme bytes and startDateTime from the header of
    // drive + fileName. Reading stops at the first value that is missing or not a valid time: the fields
    // from there on stay 0. Throws EFixedTextError "No se pudo abrir el archivo" when the file
    // cannot be opened.
    void readHeader(CardFileData& row);

    static const char* const CannotOpenFile;
};
