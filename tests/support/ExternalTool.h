#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zuvo::test {

// What a run of an outside tool gave back.
struct ToolRun {
    int exitCode = -1;
    QByteArray output;   // standard output and error together
};

// Runs program with its arguments (no shell) in folder, feeding input to its standard input.
inline ToolRun runTool(const QString& program, const QStringList& arguments, const QString& folder = {},
                       const QByteArray& input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    run.output = process.readAll();
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

} // namespace zuvo::test
