/*
 * Benchmarks three steps on a week of readings: reading a card file into a signal, writing the
 * signal's events as XML, and loading the signal back from that XML. The card file is built once,
 * on first use, in a temporary folder that all three benchmarks share. Each benchmark reports
 * items processed as its iterations times the 2016 readings.
 */
#include "core/MemoryCardSource.h"
#include "core/RawFileSignal.h"
#include "platform/core/Xml.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A week recorded every 5 minutes: 2016 readings.
constexpr int Readings = 7 * 24 * 12;

QByteArray weekCardFile()
{
    // Bytes 256 and 257 hold 2013 low byte first, bytes 258 and 259 hold 5 and 21, and the 10-byte
    // records start at byte 260.
    QByteArray bytes(260, '\0');
    bytes[256] = static_cast<char>(2013 & 0xFF);
    bytes[257] = static_cast<char>(2013 >> 8);
    bytes[258] = 5;
    bytes[259] = 21;
    for (int i = 0; i < Readings; ++i) {
        // Times start at 08:00 and step 5 minutes, wrapping at midnight: for i = 200 this gives
        // (480 + 1000) % 1440 = 40, so 00:40.
        const int minutes = (8 * 60 + i * 5) % 1440;
        const int ps = 100 + i % 60, pd = 60 + i % 40, fc = 55 + i % 50;
        // Each record is hour, minute, three values each followed by a zero byte, a value from 1
        // to 3, and 8 on every 97th reading (i = 0, 97, ...), else 0.
        const char record[10] = {static_cast<char>(minutes / 60), static_cast<char>(minutes % 60),
                                 static_cast<char>(ps), 0, static_cast<char>(pd), 0, static_cast<char>(fc), 0,
                                 static_cast<char>(1 + i % 3), static_cast<char>(i % 97 == 0 ? 8 : 0)};
        bytes.append(record, 10);
    }
    return bytes;
}

struct WeekCard {
    WeekCard()
    {
        path = dir.path() + QStringLiteral("/PAC0001.MAP");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(weekCardFile());
    }
    QTemporaryDir dir;
    QString path;
};

WeekCard& weekCard()
{
    // A function-local static, so the file is written only on the first call.
    static WeekCard card;
    return card;
}

TRawFileSignal<signed char> weekSignal()
{
    TMemoryCardSource source;
    source.readData(weekCard().path);
    TRawFileSignal<signed char> signal;
    signal.loadFromSource(&source);
    return signal;
}

QByteArray savedEvents(const TRawFileSignal<signed char>& signal)
{
    XmlWriter writer;
    writer.startElement(QStringLiteral("resultSet"));
    signal.saveToXml(writer);
    writer.endElement();
    return writer.toBytes();
}

} // namespace

static void BM_ReadCardFile(benchmark::State& state)
{
    for (auto _ : state) {
        TMemoryCardSource source;
        source.readData(weekCard().path);
        TRawFileSignal<signed char> signal;
        signal.loadFromSource(&source);
        benchmark::DoNotOptimize(signal.size());
    }
    state.SetItemsProcessed(state.iterations() * Readings);
}
BENCHMARK(BM_ReadCardFile);

static void BM_SaveEvents(benchmark::State& state)
{
    // The signal is loaded before the loop, so only the writing is timed.
    const TRawFileSignal<signed char> signal = weekSignal();
    for (auto _ : state)
        benchmark::DoNotOptimize(savedEvents(signal));
    state.SetItemsProcessed(state.iterations() * Readings);
}
BENCHMARK(BM_SaveEvents);

static void BM_LoadEvents(benchmark::State& state)
{
    // The XML is written and parsed once, so only loadFromXml is timed.
    const QDomDocument doc = parseXml(savedEvents(weekSignal()), QStringLiteral("bench"));
    for (auto _ : state) {
        TRawFileSignal<signed char> signal;
        signal.loadFromXml(doc.documentElement());
        benchmark::DoNotOptimize(signal.size());
    }
    state.SetItemsProcessed(state.iterations() * Readings);
}
BENCHMARK(BM_LoadEvents);
BENCHMARK_MAIN();
