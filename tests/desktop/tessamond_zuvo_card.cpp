// The program started as its main() starts it, with one difference: a recorder's card is in the
// machine, a folder named on the command line that the card listings take for a removable drive, with
// a recording of the days given after it (one when none). The desktop tier drives the new-study road
// through it; nothing else differs from the program as built.
#include "app/main/Startup.h"
#include "core/CardVolumes.h"
#include "platform/ui/ErrorDisplay.h"
#include "tests/core/CardFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

class FolderCard final : public ICardVolumeSource {
public:
    explicit FolderCard(const QString& folder)
    {
        m_card.root = QDir(folder).absolutePath() + QLatin1Char('/');
        m_card.removable = true;
        m_card.serial = 0x2024C0DE;
        m_card.label = QStringLiteral("ZUVO");
        m_card.fileSystem = QStringLiteral("vfat");
        m_card.device = QStringLiteral("/dev/sdz1");
    }
    bool volumes(std::vector<CardVolume>& out) override
    {
        out = {m_card};
        return true;
    }

private:
    CardVolume m_card;
};

// A recording of some days from 10:00 on 2 March 2024, as the recorder writes it: every 15 minutes
// awake, every 30 asleep (23:00 to 07:00), every 10 in the special period (12:00 to 14:00).
QByteArray recording(int days)
{
    std::vector<zuvo::test::CardRecord> records;
    for (int minute = 10 * 60, i = 0; minute < (10 + 24 * days) * 60; ++i) {
        const int clock = minute % (24 * 60);
        const bool asleep = clock >= 23 * 60 || clock < 7 * 60;
        const bool special = clock >= 12 * 60 && clock < 14 * 60;
        records.push_back({clock / 60, clock % 60, asleep ? 108 + i % 5 : 128 + i % 7, asleep ? 66 + i % 4 : 82 + i % 5,
                           asleep ? 60 + i % 3 : 70 + i % 9, asleep ? 1 : special ? 2 : 0, 0});
        minute += asleep ? 30 : special ? 10 : 15;
    }
    return zuvo::test::cardFile(2024, 3, 2, records);
}

} // namespace

int main(int argc, char** argv)
{
    zuvo::ui::Application app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList arguments = QCoreApplication::arguments();
    // The recording lasts a day unless told otherwise.
    bool daysRead = true;
    const int days = arguments.size() == 3 ? arguments[2].toInt(&daysRead) : 1;
    if (arguments.size() < 2 || arguments.size() > 3 || !daysRead || days < 1 || days > 60) {
        std::fprintf(stderr, "usage: %s CARD_FOLDER [DAYS, 1 to 60]\n", argv[0]);
        return 2;
    }
    const QString folder = arguments[1];
    const QString path = folder + QStringLiteral("/PAC0001.MAP");
    QDir().mkpath(folder);
    QFile file(path);
    if (!file.exists() && (!file.open(QIODevice::WriteOnly) || file.write(recording(days)) < 0 || !file.flush())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    file.close();
    setMachineCardVolumes(std::make_shared<FolderCard>(folder));
    startTranslation(QStringLiteral(ZUVO_DESKTOP_LOCALE_DIR));
    return runApplication();
}
