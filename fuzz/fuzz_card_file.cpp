// A recorder card file: its readings into a signal and a computed study, and its header.
#include "core/CardFileData.h"
#include "core/MAPAStudy.h"
#include "core/MemoryCardSource.h"
#include "core/RawFileSignal.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exceptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zuvo::fuzz::start(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = zuvo::fuzz::scratch() + QLatin1Char('/');
    zuvo::fuzz::writeFile(folder + QStringLiteral("PAC0001.MAP"), zuvo::fuzz::bytes(data, size));
    try {
        CardFileData row;
        row.drive = folder;
        row.fileName = QStringLiteral("PAC0001.MAP");
        TMemoryCardSource header;
        header.readHeader(row);
    } catch (const Exception&) {
    } catch (const char*) {
    }
    try {
        TMemoryCardSource source;
        source.readData(folder + QStringLiteral("PAC0001.MAP"));
        TRawFileSignal<signed char> signal;
        signal.loadFromSource(&source);
        TMAPAStudy study;
        study.setSignal(&signal);
        study.setSleepTime("23:00");
        study.setWakeupTime("07:00");
        study.updateAnalyzers();
        for (int i = 0; i < signal.size(); ++i)
            for (const char* channel : {"PA", "DP", "time", "date", "Error"})
                signal.getText(channel, i);
    } catch (const Exception&) {
    } catch (const char*) {
    }
    return 0;
}
