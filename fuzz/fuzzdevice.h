#pragma once

#include "seams.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: an application object, a temporary data
// folder behind the seams, and silence (logging every input would be most of
// the run time). A finding aborts; a log line never does.
namespace fuzzdevice {

inline void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

class Device
{
public:
    Device()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("TZ", "Europe/Paris");
        m_app = new QCoreApplication(m_argc, m_argv);
        qputenv("KORVO_DATA_DIR", dataDir().toLocal8Bit());
        qputenv("KORVO_SYSTEM_ROOT", (m_dir.path() + QStringLiteral("/root")).toLocal8Bit());
        qputenv("KORVO_APP_DIR", (m_dir.path() + QStringLiteral("/app")).toLocal8Bit());
        qputenv("KORVO_PLATFORM", "ubuntu");
        korvo::reloadSeams();
        if (!qEnvironmentVariableIsSet("KORVO_FUZZ_VERBOSE"))
            qInstallMessageHandler(dropMessages);
    }

    QString dataDir() const { return m_dir.path() + QStringLiteral("/data/"); }

    // Writes a file of the data folder (parent folders made).
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dataDir() + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }

private:
    int m_argc = 1;
    char m_name[8] = "fuzzer";
    char *m_argv[2] = {m_name, nullptr};
    QTemporaryDir m_dir;
    QCoreApplication *m_app = nullptr; // lives as long as the process
};

// Made on first use, so that libFuzzer's own start comes first; its data
// folder goes at exit.
inline Device &device()
{
    static Device instance;
    return instance;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// A check of the target's own: a broken one is a finding like a crash.
#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, \
                    __LINE__);                                                       \
            abort();                                                                 \
        }                                                                            \
    } while (0)

} // namespace fuzzdevice
