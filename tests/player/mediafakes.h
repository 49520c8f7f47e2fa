#pragma once

#include "fakebin.h"
#include "fakeprograms.h"
#include "tempdatadir.h"

#include <QFile>

// The device programs the media tests start, first on PATH while the fixture
// lives: mixers and the Pi tool answer as the shared fakes do, players keep
// running until they are stopped. dbuscontrol.sh sits at its installation
// path under the system root.
class MediaFakes : public FakePrograms
{
public:
    explicit MediaFakes(const TempDataDir &device)
    {
        for (const char *name : {"amixer", "vcgencmd", "deadradio"})
            addFake(QLatin1String(name));
        QFile::link(FakeBin::folder() + QStringLiteral("/fake-program"),
                    device.systemFile(QStringLiteral("/home/ZEMBO/DATA/dbuscontrol.sh")));
        for (const char *name : {"mpv", "stdbuf"})
            addScript(QLatin1String(name), QStringLiteral("exec sleep 30\n"));
    }
};
