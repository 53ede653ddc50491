/*
 * Times two platform helpers on their own: formatting one fixed date and time through a pattern,
 * and building an XML document of event elements, each with an id attribute and a note holding
 * non-ASCII text.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Xml.h"

#include <benchmark/benchmark.h>

static void BM_FormatDateTime(benchmark::State& state)
{
    const TDateTime t = EncodeDate(2024, 3, 7) + EncodeTime(14, 30, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatDateTime("yyyymmddhhnnss", t));
}
BENCHMARK(BM_FormatDateTime);

static void BM_XmlWriter(benchmark::State& state)
{
    for (auto _ : state) {
        XmlWriter w;
        w.startElement(QStringLiteral("events"));
        for (int i = 0; i < state.range(0); ++i) {
            w.startElement(QStringLiteral("event"));
            w.attribute(QStringLiteral("id"), QString::number(i + 1));
            w.textElement(QStringLiteral("note"), QStringLiteral("José"));
            w.endElement();
        }
        w.endElement();
        // Taking the bytes makes the benchmark pay for serializing the whole document.
        benchmark::DoNotOptimize(w.toBytes());
    }
}
// 2016 events matches a week of readings every 5 minutes, as in the report benchmarks.
BENCHMARK(BM_XmlWriter)->Arg(2016);

BENCHMARK_MAIN();
