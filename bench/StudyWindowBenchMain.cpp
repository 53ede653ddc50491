// The main() of the benchmarks that open a study window: GuiBenchMain's offscreen QApplication with "C"
// numbers, plus a home of their own (the study window reads and writes its settings) and message boxes
// answered at once (the empty data folder has no phrase tree, and the study window says so).
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>

namespace {

class NoBoxes : public zuvo::ui::IMessages {
public:
    zuvo::ui::Answer show(zuvo::ui::MessageKind, const QString&, const QString&, zuvo::ui::MessageButtons,
                          zuvo::ui::Answer) override
    {
        return zuvo::ui::Answer::Ok;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    NoBoxes noBoxes;
    zuvo::ui::setMessages(&noBoxes);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
