#pragma once

#include "core/CardVolumes.h"
#include "platform/core/Exceptions.h"

#include <QByteArray>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zuvo::test {

// One 10-byte reading of a recorder card file.
struct CardRecord {
    int hour, minute, ps, pd, fc, mode, error;
};

inline void putLittleEndian16(QByteArray& bytes, int offset, int value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A card file: a programme of awake <awakeHour>:00 every 15, asleep 23:00 every 30, special 12:00-14:00
// every 10, bytes 140-141 = 0xAB 0xCD, the given date and records.
inline QByteArray cardFile(int year, int month, int day, const std::vector<CardRecord>& records, int awakeHour = 7)
{
    QByteArray bytes(260, '\0');
    const unsigned char programme[] = {static_cast<unsigned char>(awakeHour), 0, 15, 23, 0, 30, 12, 0, 14, 0, 10, 0xAB, 0xCD};
    std::memcpy(bytes.data() + 129, programme, sizeof programme);
    putLittleEndian16(bytes, 256, year);
    bytes[258] = static_cast<char>(month);
    bytes[259] = static_cast<char>(day);
    for (const CardRecord& r : records) {
        QByteArray rec(10, '\0');
        rec[0] = static_cast<char>(r.hour);
        rec[1] = static_cast<char>(r.minute);
        putLittleEndian16(rec, 2, r.ps);
        putLittleEndian16(rec, 4, r.pd);
        putLittleEndian16(rec, 6, r.fc);
        rec[8] = static_cast<char>(r.mode);
        rec[9] = static_cast<char>(r.error);
        bytes += rec;
    }
    return bytes;
}

// The fixed text a card operation throws, or "(nothing thrown)".
inline std::string thrownText(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EFixedTextError& e) {
        return e.message();
    }
    return "(nothing thrown)";
}

// The mounted volumes a test gives: its list, or a failure to list them.
class FakeVolumes : public ICardVolumeSource {
public:
    bool volumes(std::vector<CardVolume>& out) override
    {
        out = list;
        return !fail;
    }
    std::vector<CardVolume> list;
    bool fail = false;
};

} // namespace zuvo::test
