// Loading the study and patient indexes of a clinic's data folder (10 000 and 100 000 studies), as the
// program writes them and hand-edited into another well-formed shape. The floor is `xmllint --noout`
// checking the same two files: a C parser that only reads them. "ratio" is the load's time over the
// floor's; "memory" is what the loaded indexes hold over the bytes of the two files.
#include "bench/DataFolderFixture.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/Folders.h"

#include <malloc.h>

#include <memory>

namespace {

// Bytes in use on the heap, large blocks (which malloc maps on their own) included.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

void BM_LoadIndexes(benchmark::State& state, bench::IndexShape shape)
{
    const bench::TemporaryHome home;
    bench::writeIndexes(static_cast<int>(state.range(0)), shape);
    const QString folder = dataFolderPath();
    const double fileBytes = static_cast<double>(bench::indexFileBytes());
    double held = 0;
    {
        bench::RatioToFloor ratio(state);
        for (auto _ : state) {
            ratio.floor([&] { bench::xmllintNoout({folder + QStringLiteral("STUDIES"), folder + QStringLiteral("PATIENTS")}); });
            const double before = heapInUse();
            std::unique_ptr<TRawFileMAPADatabase> database;
            // Each index is read on its first use.
            ratio.measure([&] {
                database = std::make_unique<TRawFileMAPADatabase>();
                bench::readIndexes(*database);
            });
            held = heapInUse() - before;
            state.PauseTiming();
            database.reset();
            state.ResumeTiming();
        }
    }
    state.counters["memory"] = held / fileBytes;
    state.counters["fileMB"] = fileBytes / 1e6;
}

} // namespace

BENCHMARK_CAPTURE(BM_LoadIndexes, as_written, bench::IndexShape::AsWritten)
    ->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadIndexes, hand_edited, bench::IndexShape::HandEdited)
    ->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
