#include "core/MAPAStudy.h"
#include "core/RawFileSignal.h"

#include <benchmark/benchmark.h>

// A recording of n readings every 5 minutes (2 016 = a week), with some rejected or failed ones.
static void fillRecording(TSignal& signal, int n)
{
    const TDateTime start = EncodeDate(2024, 3, 10) + EncodeTime(9, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        TSignal::dataStruct d;
        d.id = static_cast<std::uint32_t>(i + 1);
        d.time = start + i * 5 / 1440.0;
        d.PS = d.PS_ADQ = static_cast<std::uint16_t>(105 + (i * 37) % 41);
        d.PD = d.PD_ADQ = static_cast<std::uint16_t>(60 + (i * 13) % 31);
        d.FC = d.FC_ADQ = static_cast<std::uint16_t>(55 + (i * 11) % 37);
        d.mode = static_cast<std::uint8_t>(i % 50 == 0 ? 1 | TSignal::RejectedBit : 1);
        d.error = static_cast<std::uint8_t>(i % 70 == 0 ? 8 : 0);
        d.computeDerived();
        signal.data.push_back(d);
    }
}

static void BM_UpdateAnalyzers(benchmark::State& state)
{
    TRawFileSignal<signed char> signal;
    fillRecording(signal, static_cast<int>(state.range(0)));
    TMAPAStudy study;
    study.setSignal(&signal);
    study.setSleepTime("23:00");
    study.setWakeupTime("07:00");
    study.setSpecialTimeInit("14:00");
    study.setSpecialTimeEnd("18:00");
    study.setAsleepPD("70");
    study.setAsleepPS("120");
    study.setAwakePD("85");
    study.setAwakePS("135");
    for (auto _ : state) {
        study.updateAnalyzers();
        benchmark::DoNotOptimize(study.completeAnalyzer->stats[0].mesor);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateAnalyzers)->Arg(100)->Arg(2016)->Arg(100000)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
