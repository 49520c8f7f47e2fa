#pragma once

#include "fakebin.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Fake device programs for the media tests, in a folder of their own put
// first on PATH while the fixture lives; they record their calls like the
// shared fakes. dbuscontrol.sh sits at its installation path under the
// system root.
class MediaFakes
{
public:
    explicit MediaFakes(const TempDataDir &device)
        : m_oldPath(qgetenv("PATH"))
    {
        const QString fake = FakeBin::folder() + QStringLiteral("/fake-program");
        for (const char *name : {"amixer", "vcgencmd", "deadradio"})
            QFile::link(fake, m_dir.filePath(QLatin1String(name)));
        QFile::link(fake, device.systemFile(QStringLiteral("/home/ZEMBO/DATA/dbuscontrol.sh")));
        // Players that keep running until they are stopped.
        for (const char *name : {"mpv", "stdbuf"})
            addScript(QLatin1String(name), QStringLiteral("exec sleep 30\n"));
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }
    ~MediaFakes() { qputenv("PATH", m_oldPath); }

    // A fake that records its call, then runs `body`.
    void addScript(const QString &name, const QString &body)
    {
        QFile script(m_dir.filePath(name));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"%1 $*\" >> \"$KORVO_FAKEBIN_LOG\"\n%2")
                         .arg(name, body)
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};
