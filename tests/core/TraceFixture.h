#pragma once

#include "core/Traza.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The trace's clock, replaced so that a test can cross midnight, age files or open a file of its
// own day.
struct TrazaTestHook {
    static void setNow(const QDateTime& now)
    {
        Traza::s_clock = [now] { return now; };
    }
};

namespace zuvo::test {

// The lines of the trace files in folder, file by file in name order (oldest day first).
inline QStringList traceFileLines(const QString& folder)
{
    QStringList lines;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        lines << QString::fromUtf8(readFileBytes(dir.filePath(name))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

// The trace is configured once per process: a suite sends the trace of its whole run to one
// temporary folder, under the program's own key and modules, the first time it makes a TraceSince
// (before any line is logged, or the trace keeps its file closed). A TraceSince then reads the lines
// written since it was made, each without the module name and time stamp before its text.
class TraceSince {
public:
    TraceSince() : m_start(lines().size()) {}
    QStringList written() const { return lines().mid(m_start); }

private:
    static QString folder()
    {
        static QTemporaryDir root;
        static const QString path = [] {
            const QString traceFolder = root.path() + QStringLiteral("/Traza");
            Traza* trace = Traza::getInstance();
            trace->setFilePrefix("TrazaPrueba");
            trace->setPath(traceFolder.toStdString());
            trace->configure("Software\\Norlix\\Tessamond ZUVO\\TrazaAplicacion", {"GUI", "ADQ", "COR"});
            return traceFolder;
        }();
        return path;
    }
    static QStringList lines()
    {
        QStringList texts;
        for (const QString& line : traceFileLines(folder()))
            texts << line.mid(line.indexOf(QStringLiteral("  ")) + 2);
        return texts;
    }
    qsizetype m_start;
};

// For a scenario in a fresh process (runInChild), where the trace is not yet configured: its lines go
// to folder, file prefix "Prueba", module "GUI" only, on 7 March 2014 so that they open a file of
// that day of their own.
inline void traceInto(const QString& folder)
{
    TrazaTestHook::setNow(QDateTime(QDate(2014, 3, 7), QTime(10, 0)));
    Traza* trace = Traza::getInstance();
    trace->setFilePrefix("Prueba");
    trace->setPath(folder.toStdString());
    trace->configure("Software\\Norlix\\Tessamond ZUVO\\TrazaPrueba", {"GUI"});
}

// Expects folder to hold one trace file whose lines end, in order, with the expected texts (the
// stamp before each text is the trace's own).
inline void expectTraceFileLines(const QString& folder, const QStringList& expected)
{
    ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    const QStringList lines = traceFileLines(folder);
    ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(expected[i])) << lines[i].toStdString();
}

} // namespace zuvo::test
