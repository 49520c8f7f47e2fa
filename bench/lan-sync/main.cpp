// Multi-player synchronisation on the loopback, with the real mpv.
//
// Three devices share one process: the master on 127.0.0.2 and two players
// on 127.0.0.3 and 127.0.0.4, each a real command server (classTcpServer) on
// the same port beside a real mpv that loops the same clip. A device's status
// time is its mpv's playback position, read over mpv's IPC socket every
// 20 ms, as a player reports the time of its slide. The master is a real
// ListNetworkDevices: it finds the three, checks their status and sends K
// with its own position once they stay more than a second apart. On K a
// device seeks its mpv to the position (absolute, exact). The clip has 50
// frames a second and mpv's position moves a frame at a time, so differences
// are read to about one frame (20 ms).
//
// Each round, the bench pushes player 2 ahead by a few seconds (a stall
// seen from the others), waits for the master's K, and then follows the
// difference between the two players: right after the K (once both seeks
// ended) and over the following seconds (the drift between corrections).
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/lan-sync/bench_lan_sync [rounds] [port]
#include "../benchfiles.h"
#include "classtcpserver.h"
#include "classversion.h"
#include "listnetworkdevices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QElapsedTimer &benchClock()
{
    static QElapsedTimer timer;
    return timer;
}

// One device: its command server and its mpv.
class Device : public QObject
{
public:
    Device(const QString &name, const QString &address, quint16 port, const QString &clip, double startS,
           int x, const QString &folder)
        : m_name(name)
    {
        m_server.setListenAddress(QHostAddress(address));
        m_server.startServer(port);
        m_server.state().playlist = 0;
        m_server.state().slide = 0;
        m_socketPath = folder + QLatin1Char('/') + name + QStringLiteral(".sock");
        m_mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mpv.start(QStringLiteral("mpv"),
                    {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--no-audio"),
                     QStringLiteral("--loop-file=inf"), QStringLiteral("--hr-seek=yes"),
                     QStringLiteral("--really-quiet"), QStringLiteral("--no-border"),
                     QStringLiteral("--geometry=320x240+%1+0").arg(x),
                     QStringLiteral("--start=%1").arg(startS, 0, 'f', 3),
                     QStringLiteral("--input-ipc-server=") + m_socketPath, clip});
        connect(&m_server, &classTcpServer::signalVideoSynchro, this, [this](int position) {
            m_lastK = benchClock().nsecsElapsed();
            ++m_kCount;
            seekTo(position / 1000.0);
        });
        connect(&m_ipc, &QLocalSocket::readyRead, this, [this] { readIpc(); });
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    }
    ~Device() override
    {
        m_mpv.kill();
        m_mpv.waitForFinished(3000);
    }

    bool listening() const { return m_server.isListening(); }
    bool connectIpc()
    {
        for (int i = 0; i < 200 && m_ipc.state() != QLocalSocket::ConnectedState; ++i) {
            m_ipc.connectToServer(m_socketPath);
            if (!m_ipc.waitForConnected(100))
                QThread::msleep(50);
        }
        if (m_ipc.state() != QLocalSocket::ConnectedState)
            return false;
        m_poll.start();
        return true;
    }
    void seekTo(double seconds)
    {
        send(QJsonObject{{QStringLiteral("command"),
                          QJsonArray{QStringLiteral("seek"), seconds, QStringLiteral("absolute+exact")}}});
    }
    // Position in ms at `at` (ns of the bench clock), from the last sample.
    double positionAt(qint64 at) const
    {
        if (m_sampleAt == 0)
            return qQNaN();
        return m_position * 1000.0 + (at - m_sampleAt) / 1e6;
    }
    bool seeking() const { return m_seeking; }
    qint64 lastK() const { return m_lastK; }
    int kCount() const { return m_kCount; }
    qint64 sampleAt() const { return m_sampleAt; }

private:
    void send(const QJsonObject &command)
    {
        m_ipc.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    }
    void poll()
    {
        send(QJsonObject{{QStringLiteral("command"), QJsonArray{QStringLiteral("get_property"),
                                                                 QStringLiteral("time-pos")}},
                         {QStringLiteral("request_id"), 1}});
        send(QJsonObject{{QStringLiteral("command"), QJsonArray{QStringLiteral("get_property"),
                                                                 QStringLiteral("seeking")}},
                         {QStringLiteral("request_id"), 2}});
        m_askedAt = benchClock().nsecsElapsed();
    }
    void readIpc()
    {
        while (m_ipc.canReadLine()) {
            const QJsonObject answer = QJsonDocument::fromJson(m_ipc.readLine()).object();
            const int id = answer.value(QStringLiteral("request_id")).toInt();
            if (id == 1 && answer.value(QStringLiteral("data")).isDouble()) {
                const qint64 now = benchClock().nsecsElapsed();
                // The answer stands for the middle of the round trip.
                m_sampleAt = m_askedAt + (now - m_askedAt) / 2;
                m_position = answer.value(QStringLiteral("data")).toDouble();
                m_server.state().elapsedMs = qRound(m_position * 1000.0);
            } else if (id == 2) {
                m_seeking = answer.value(QStringLiteral("data")).toBool();
            }
        }
    }

    QString m_name;
    classTcpServer m_server;
    QProcess m_mpv;
    QString m_socketPath;
    QLocalSocket m_ipc;
    QTimer m_poll;
    qint64 m_askedAt = 0;
    qint64 m_sampleAt = 0;
    double m_position = 0;
    bool m_seeking = false;
    qint64 m_lastK = 0;
    int m_kCount = 0;
};

bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return qQNaN();
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    qputenv("KORVO_DATA_DIR", QFile::encodeName(folder.path() + QStringLiteral("/data/")));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    const quint16 port = argc > 2 ? QString::fromLocal8Bit(argv[2]).toUShort() : 41234;
    benchClock().start();
    // The devices' own log lines would drown the figures.
    bench::silenceLogs();
    const QString clip = folder.path() + QStringLiteral("/clip.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=50"), QStringLiteral("-t"),
                  QStringLiteral("300"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-g"),
                  QStringLiteral("50"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        say(QStringLiteral("ffmpeg failed"));
        return 1;
    }

    // Mode "4" answers as a synchronisable player and accepts K.
    classVersion::TELECOMMANDE = QStringLiteral("4");
    const QStringList addresses{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                QStringLiteral("127.0.0.4")};
    Device master(QStringLiteral("master"), addresses.at(0), port, clip, 1.0, 0, folder.path());
    Device player1(QStringLiteral("player1"), addresses.at(1), port, clip, 1.2, 330, folder.path());
    Device player2(QStringLiteral("player2"), addresses.at(2), port, clip, 1.4, 660, folder.path());
    for (Device *device : {&master, &player1, &player2}) {
        if (!device->listening() || !device->connectIpc()) {
            say(QStringLiteral("a device did not start (port %1 in use, or mpv without a display?)").arg(port));
            return 1;
        }
    }

    ListNetworkDevices::Timing timing;
    timing.startDelayMs = 10;
    timing.checkPauseMs = 1000;
    timing.statusWaitMs = 1000;
    ListNetworkDevices list([addresses] { return addresses; }, port, timing);
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const double position = master.positionAt(benchClock().nsecsElapsed());
        if (!qIsNaN(position))
            list.slotSynchroTime(qRound(position));
    });
    feed.start(20);
    if (!waitFor([&] { return list.getIndiceRecherche() >= 7; }, 60000) || list.syncList().size() != 3) {
        say(QStringLiteral("the master did not find the three devices: ") + list.syncList().join(' '));
        return 1;
    }
    say(QStringLiteral("found ") + list.syncList().join(' '));

    auto difference = [&] {
        const qint64 at = benchClock().nsecsElapsed();
        return player2.positionAt(at) - player1.positionAt(at);
    };
    QList<double> afterK, drift, kDelay;
    say(QStringLiteral("round | pushed (ms) | K after (s) | difference after K (ms) | after 10 s (ms) | drift (ms/10 s)"));
    for (int round = 1; round <= rounds; ++round) {
        const int kBefore = player2.kCount();
        const double push = 3000 + 500 * (round % 3);
        player2.seekTo((player2.positionAt(benchClock().nsecsElapsed()) + push) / 1000.0);
        const qint64 pushedAt = benchClock().nsecsElapsed();
        if (!waitFor([&] { return player2.kCount() > kBefore && player1.kCount() > kBefore; }, 60000)) {
            say(QStringLiteral("no K within 60 s"));
            return 1;
        }
        const qint64 kAt = std::max(player1.lastK(), player2.lastK());
        // Both seeks ended, and a fresh sample of each taken after that.
        waitFor([&] { return !player1.seeking() && !player2.seeking(); }, 5000);
        const qint64 settled = benchClock().nsecsElapsed();
        waitFor([&] { return player1.sampleAt() > settled && player2.sampleAt() > settled; }, 5000);
        waitFor([&] { return false; }, 100);
        const double after = difference();
        waitFor([&] { return false; }, 10000);
        const double later = difference();
        afterK << std::abs(after);
        drift << std::abs(later - after);
        kDelay << (kAt - pushedAt) / 1e9;
        say(QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                .arg(round)
                .arg(push, 0, 'f', 0)
                .arg(kDelay.last(), 0, 'f', 1)
                .arg(after, 0, 'f', 1)
                .arg(later, 0, 'f', 1)
                .arg(later - after, 0, 'f', 1));
    }
    say(QStringLiteral("median |difference after K| %1 ms (max %2); median |drift over 10 s| %3 ms (max %4); "
                       "median K delay %5 s")
            .arg(median(afterK), 0, 'f', 1)
            .arg(*std::max_element(afterK.begin(), afterK.end()), 0, 'f', 1)
            .arg(median(drift), 0, 'f', 1)
            .arg(*std::max_element(drift.begin(), drift.end()), 0, 'f', 1)
            .arg(median(kDelay), 0, 'f', 1));
    return 0;
}
