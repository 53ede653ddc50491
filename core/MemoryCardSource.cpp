#include "core/MemoryCardSource.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

#include <QFile>

#include <algorithm>

const char* const TMemoryCardSource::CannotOpenFile = "No se pudo abrir el archivo";

namespace {

constexpr qint64 ProgrammeOffset = 129;
constexpr qint64 DateOffset = 256;
constexpr qint64 RecordsOffset = 260;
constexpr int RecordSize = 10;
constexpr int MinutesPerDay = 1440;

// Bytes of a file at an offset; a byte past the end reads as -1 so that it never forms a valid value.
class HeaderBytes {
public:
    HeaderBytes(QFile& file, qint64 offset, qint64 count)
    {
        if (file.seek(offset))
            m_bytes = file.read(count);
    }
    int byte(int i) const { return i < m_bytes.size() ? static_cast<unsigned char>(m_bytes[i]) : -1; }
    int word(int i) const { return byte(i) < 0 || byte(i + 1) < 0 ? -1 : byte(i) | (byte(i + 1) << 8); }

private:
    QByteArray m_bytes;
};

void openForReading(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw EFixedTextError(TMemoryCardSource::CannotOpenFile);
}

} // namespace

void TMemoryCardSource::readData(const QString& path)
{
    QFile file(path);
    openForReading(file);

    const HeaderBytes header(file, DateOffset, 4);
    // A file too short for its date gets the conversion error from the missing (-1) bytes.
    const TDateTime date = EncodeDate(header.word(0), header.byte(2), header.byte(3));

    std::vector<acqDataStruct> read;
    if (!file.seek(RecordsOffset))
        throw EFixedTextError(CannotOpenFile);
    // Minutes since the header date of the previous reading; a reading whose clock time is earlier
    // moves on by whole days.
    long long previous = -1;
    QByteArray pending;
    for (;;) {
        QByteArray block = file.read(RecordSize * 4096);
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw EFixedTextError(CannotOpenFile);
            break;
        }
        pending += block;
        qsizetype pos = 0;
        for (; pending.size() - pos >= RecordSize; pos += RecordSize) {
            const auto b = [&](int i) { return static_cast<unsigned char>(pending[pos + i]); };
            const int hour = b(0), minute = b(1);
            const TDateTime clock = EncodeTime(hour, minute, 0, 0);
            long long minutes = hour * 60 + minute;
            if (previous > minutes)
                minutes += (previous - minutes + MinutesPerDay - 1) / MinutesPerDay * MinutesPerDay;
            previous = minutes;

            acqDataStruct a;
            a.ps = static_cast<std::uint16_t>(b(2) | (b(3) << 8));
            a.pd = static_cast<std::uint16_t>(b(4) | (b(5) << 8));
            a.fc = static_cast<std::uint16_t>(b(6) | (b(7) << 8));
            // Past 9999-12-31 no date can be decoded: the file is as bad as one with a wrong date.
            if (!TryFloatToDateTime(date + static_cast<double>(minutes / MinutesPerDay) + clock, a.time))
                throw EConvertError("Invalid argument to date encode");
            a.mode = b(8);
            a.error = b(9);
            read.push_back(a);
        }
        pending.remove(0, pos);
    }
    // A partial last record is ignored.
    data.insert(data.end(), read.begin(), read.end());
}

void TMemoryCardSource::readHeader(CardFileData& row)
{
    QString path = row.drive;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += row.fileName;

    QFile file(path);
    openForReading(file);

    // Fields not reached on a bad header stay 0 instead of keeping another file's values.
    row.awakeInit = row.awakeInterval = row.asleepInit = row.asleepInterval = 0.0;
    row.specialInit = row.specialEnd = row.specialInterval = row.startDateTime = 0.0;
    row.programByte140 = row.programByte141 = 0;

    const HeaderBytes p(file, ProgrammeOffset, 13);
    const auto time = [](int hour, int minute, TDateTime& field) {
        return hour >= 0 && minute >= 0 && TryEncodeTime(hour, minute, 0, 0, field);
    };
    // Long intervals are minutes that run past the hour (90 is 1:30).
    const auto interval = [&](int minutes, TDateTime& field) { return minutes >= 0 && time(minutes / 60, minutes % 60, field); };
    const auto programByte = [&](int value, std::uint8_t& field) {
        if (value < 0)
            return false;
        field = static_cast<std::uint8_t>(value);
        return true;
    };
    if (!time(p.byte(0), p.byte(1), row.awakeInit) || !time(0, p.byte(2), row.awakeInterval)
        || !time(p.byte(3), p.byte(4), row.asleepInit) || !interval(p.byte(5), row.asleepInterval)
        || !time(p.byte(6), p.byte(7), row.specialInit) || !time(p.byte(8), p.byte(9), row.specialEnd)
        || !interval(p.byte(10), row.specialInterval) || !programByte(p.byte(11), row.programByte140)
        || !programByte(p.byte(12), row.programByte141))
        return;

    const HeaderBytes s(file, DateOffset, 6);
    TDateTime date = 0.0, clock = 0.0;
    if (s.word(0) >= 0 && s.byte(2) >= 0 && s.byte(3) >= 0 && TryEncodeDate(s.word(0), s.byte(2), s.byte(3), date)
        && time(s.byte(4), s.byte(5), clock))
        row.startDateTime = date + clock;
}
