#pragma once

// What the study-folder benchmarks share: sample rows of a clinic's indexes, the index files written
// as the program writes them or as a hand-edited copy, and the ratio of a measure to its floor.
#include "core/MAPADatabase.h"
#include "core/RawFileSignal.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

namespace bench {

// A day and a night of readings every 15 minutes; the caller owns it.
TRawFileSignal<signed char>* dayOfReadings();

// A home of the benchmark's own for the data folder and the settings, never the user's: points
// XDG_DATA_HOME and XDG_CONFIG_HOME into a temporary folder, removed with the object.
class TemporaryHome {
public:
    TemporaryHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

TMAPADatabase::StudyData sampleStudy(int id);
TMAPADatabase::PatientData samplePatient(int id);

// STUDIES and PATIENTS of count studies in the data folder. Hand-edited: the same rows in another
// well-formed shape (lower-case single-quoted declaration, comments, blank text, indentation by tabs,
// a processing instruction), which the program never writes but must read as fast.
enum class IndexShape { AsWritten, HandEdited };
void writeIndexes(int count, IndexShape shape);
// The bytes of both index files.
qint64 indexFileBytes();
// Reads both indexes of database, as their first use does.
void readIndexes(TMAPADatabase& database);

// `xmllint --noout` on the files: a C parser that only checks them, the floor of reading XML.
// Aborts when it fails: no floor, no measure.
void xmllintNoout(const QStringList& files);

// Seconds of wall time taken by f.
template <typename F>
double secondsOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reports the measure's own time per iteration and "ratio", its time over the floor's, both taken
// in the same loop so that the load of a shared machine falls on both alike.
class RatioToFloor {
public:
    explicit RatioToFloor(benchmark::State& state) : m_state(state) {}
    template <typename F>
    void measure(F&& f)
    {
        const double seconds = secondsOf(f);
        m_measured += seconds;
        m_state.SetIterationTime(seconds);
    }
    template <typename F>
    void floor(F&& f)
    {
        m_floor += secondsOf(f);
    }
    ~RatioToFloor()
    {
        if (m_floor > 0)
            m_state.counters["ratio"] = m_measured / m_floor;
    }

private:
    benchmark::State& m_state;
    double m_measured = 0;
    double m_floor = 0;
};

} // namespace bench
