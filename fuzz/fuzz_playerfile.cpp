// Player files from the management server: the loader (plain and enciphered,
// a normal player and a "Fusion" merge), then what is read from the records:
// the time windows and the zone sizes.
#include "fuzzdevice.h"
#include "playerfileloader.h"
#include "pricewidget.h"
#include "settings.h"
#include "timewindows.h"

namespace {

const QString kFile = QStringLiteral("VARNELLE/DATA/PLAYLIST1/PLAYER.orvik");

void readRecords(const PlayerFileLoader &loader)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 2));
    for (int i = 0; i < loader.records().size(); ++i) {
        const PlayerRecord &record = loader.records().at(i);
        timewindows::decide(i, record.POWERTIME, record.POWERTIME1, now);
        timewindows::windowHolds(record.POWERTIME, now);
        timewindows::windowHolds(record.POWERTIME1, now.addDays(3));
        for (const QString &zone : record.CONFIGECRAN) {
            PriceWidget::zoneWidth(zone, 1920);
            PriceWidget::zoneHeight(zone, 1080);
        }
        for (int slide = 0; slide < record.slideCount(); ++slide) {
            timewindows::windowHolds({record.HEUREDEBUT.value(slide), record.HEUREFIN.value(slide),
                                      record.JOURSSEMAINE.value(slide)},
                                     now);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdevice::Device &device = fuzzdevice::device();
    const QByteArray input = fuzzdevice::bytes(data, size);

    PlayerFileLoader loader;
    device.write(kFile, input);
    loader.loadPlayerFile(kFile);
    device.write(kFile, encryptWithKey(settingsKey(), QString::fromLatin1(input)).toLatin1());
    loader.loadPlayerFile(kFile);
    loader.loadPlayerFile(kFile);
    readRecords(loader);
    loader.clear();
    return 0;
}
