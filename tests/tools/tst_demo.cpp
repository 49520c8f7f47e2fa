#include "channelcodec.h"
#include "classversion.h"
#include "cyclepace.h"
#include "fakebin.h"
#include "fendra.h"
#include "filechecksum.h"
#include "makerconfig.h"
#include "managementserver.h"
#include "playerinfoguide.h"
#include "paramstore.h"
#include "settings.h"
#include "tempdatadir.h"
#include "updatecycle.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtTest>

namespace {

const QString kBinaryDir = QStringLiteral(KORVO_BINARY_DIR);

QString sourceDir()
{
    return qEnvironmentVariable("KORVO_SOURCE_DIR");
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The media the demo account names, relative to its folder.
QStringList demoMedia(const QString &accountFolder)
{
    QStringList media;
    for (const QJsonValue &playlist : readJson(accountFolder + QStringLiteral("/demo.json"))
                                          .value(QStringLiteral("playlists")).toArray()) {
        for (const QJsonValue &slide : playlist.toObject().value(QStringLiteral("slides")).toArray()) {
            for (const char *key : {"image", "video"}) {
                const QString medium = slide.toObject().value(QLatin1String(key)).toString();
                if (!medium.isEmpty() && !media.contains(medium))
                    media << medium;
            }
        }
    }
    return media;
}

// The MD5 of each medium the account names, read once before a wait.
QHash<QString, QString> accountSums(const QString &accountFolder)
{
    QHash<QString, QString> sums;
    for (const QString &medium : demoMedia(accountFolder))
        sums.insert(medium, fileChecksum(accountFolder + QLatin1Char('/') + medium));
    return sums;
}

// Every medium of the account is in the player folder with the same MD5.
bool holdsDemoSet(const QString &playerFolder, const QHash<QString, QString> &sums)
{
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        if (fileChecksum(playerFolder + it.key()) != it.value())
            return false;
    }
    return !sums.isEmpty();
}

// Replaces a medium by other bytes that still decode (data after the end of
// a JPEG is ignored), the way an editor saves: a new file renamed over it.
QByteArray changeMedium(const QString &path)
{
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = old.readAll() + "\nchanged " + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    old.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QByteArray();
    return bytes;
}

// A zone is blank when nearly all of it is one colour.
bool zoneShowsSomething(const QImage &image, const QRect &zone)
{
    QHash<QRgb, int> colours;
    int samples = 0;
    for (int y = zone.top() + 2; y < zone.bottom() - 2; y += 6) {
        for (int x = zone.left() + 2; x < zone.right() - 2; x += 6) {
            ++colours[image.pixel(x, y) & 0xF0F0F0];
            ++samples;
        }
    }
    int most = 0;
    for (int count : qAsConst(colours))
        most = qMax(most, count);
    return samples > 0 && colours.size() >= 4 && most < samples * 97 / 100;
}

// Zones of a layout "x-y-w-h|..." in percent, on an image.
QList<QRect> zonesOf(const QString &layout, const QSize &size)
{
    QList<QRect> zones;
    for (const QString &zone : layout.split(QLatin1Char('|'))) {
        const QStringList p = zone.split(QLatin1Char('-'));
        if (p.size() == 4)
            zones << QRect(size.width() * p[0].toInt() / 100, size.height() * p[1].toInt() / 100,
                           size.width() * p[2].toInt() / 100, size.height() * p[3].toInt() / 100);
    }
    return zones;
}

} // namespace

// The player folder is exchanged at each install and the screenshot is
// replaced every few seconds, so what the waits below read can turn back
// between two reads. Each waits with QTest::qWaitFor, where the first read
// that holds decides: QTRY_* reads its condition again after it held and
// reports a failure when a later screenshot or an install in progress says
// otherwise.
class TestDemo : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void demoServerServesTheAccount();
    void syncWindowGetsTheDemo();
    void korvoRunsTheDemo();

private:
    // Starts the demo server; its ready file's addresses.
    QJsonObject startServer(const QTemporaryDir &tmp, const QString &deviceData, const QString &pairAfter);
    QByteArray post(const QString &url, const QUrlQuery &form);
    QByteArray get(const QString &url);
    QString md5Answer(const QString &folder);

    QNetworkAccessManager m_network;
    QString m_domain;
    std::unique_ptr<QProcess> m_process;
};

void TestDemo::cleanup()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(30000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

QByteArray TestDemo::post(const QString &url, const QUrlQuery &form)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    finished.wait(30000);
    return reply->readAll();
}

QByteArray TestDemo::get(const QString &url)
{
    std::unique_ptr<QNetworkReply> reply(m_network.get(QNetworkRequest{QUrl(url)}));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    finished.wait(30000);
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

QJsonObject TestDemo::startServer(const QTemporaryDir &tmp, const QString &deviceData, const QString &pairAfter)
{
    const QString ready = tmp.filePath(QStringLiteral("ready.json"));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(kBinaryDir + QStringLiteral("/tools/demo-server/korvo-demo-server"),
                     {QStringLiteral("--work"), tmp.filePath(QStringLiteral("work")), QStringLiteral("--device-data"),
                      deviceData, QStringLiteral("--ready-file"), ready, QStringLiteral("--pair-after"), pairAfter});
    // The first start makes the demo video.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(ready); }, 120000))
        return QJsonObject();
    const QJsonObject addresses = readJson(ready);
    m_domain = addresses.value(QStringLiteral("http")).toString();
    return addresses;
}

QString TestDemo::md5Answer(const QString &folder)
{
    const QByteArray answer = get(m_domain + QStringLiteral("zembo/json_Cmd.php?Cmd_Php=GET_MD5&PathDir=")
                                  + QString::fromLatin1(QUrl::toPercentEncoding(folder)));
    return QJsonDocument::fromJson(answer).object().value(QStringLiteral("md5")).toString();
}

// The demo server alone: the device's files it writes, the serial, pairing
// and player-data answers, the published account with upper-case MD5s that
// match what is downloaded, and CMD 1 on the command channel once a demo
// file changes.
void TestDemo::demoServerServesTheAccount()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QJsonObject addresses = startServer(tmp, tmp.filePath(QStringLiteral("device")), QStringLiteral("0"));
    const QString webSocket = addresses.value(QStringLiteral("websocket")).toString();
    const QString account = addresses.value(QStringLiteral("account")).toString();
    const QString accountFolder = addresses.value(QStringLiteral("accountFolder")).toString();
    QVERIFY(m_domain.startsWith(QLatin1String("http://127.0.0.1:")));
    QVERIFY(webSocket.startsWith(QLatin1String("ws://127.0.0.1:")));

    // The maker file, enciphered, points every server at the demo server.
    ParamStore maker;
    QVERIFY(maker.readParamsFromPath(tmp.filePath(QStringLiteral("device/MAKER.orvik")), {QStringLiteral("ALL")}, true));
    for (const char *key : {"NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION"})
        QCOMPARE(maker.value(QLatin1String(key)), m_domain);
    QCOMPARE(maker.value(QStringLiteral("WEBSOCKET")), webSocket);

    // A serial, unknown before; paired with the demo account.
    const QUrlQuery unknown{{QStringLiteral("clefExterieure"), QStringLiteral("k")}, {QStringLiteral("numSerie"), QStringLiteral("99999")}};
    QVERIFY(QJsonDocument::fromJson(post(m_domain + QStringLiteral("Plandeck/modeles/GetDataPlayer.php"), unknown))
                .object().value(QStringLiteral("erreur")).toString().contains(QLatin1String("inconnu")));
    const QJsonObject serialAnswer = QJsonDocument::fromJson(
        post(m_domain + QStringLiteral("Plandeck/?page=getSerialNumber"),
             QUrlQuery{{QStringLiteral("clefExterieure"), QStringLiteral("k")}, {QStringLiteral("typeSerialNumber"), QStringLiteral("prod")},
                       {QStringLiteral("code"), QStringLiteral("00:11:22:33:44:55")}})).object();
    const QString serial = serialAnswer.value(QStringLiteral("serialNumber")).toString();
    QVERIFY(!serial.isEmpty());
    QVERIFY(!serialAnswer.value(QStringLiteral("shortCode")).toString().isEmpty());
    const QUrlQuery known{{QStringLiteral("clefExterieure"), QStringLiteral("k")}, {QStringLiteral("numSerie"), serial}};
    QTRY_COMPARE_WITH_TIMEOUT(QJsonDocument::fromJson(post(m_domain + QStringLiteral("Plandeck/modeles/GetDataPlayer.php"), known))
                                  .object().value(serial).toObject().value(QStringLiteral("nomCompte")).toString(),
                              account, 10000);

    // The published account: the list, the player files and the media, each
    // MD5 answer in upper case and equal to what is downloaded.
    const QString base = m_domain + QStringLiteral("zembo/qo_") + account + QLatin1Char('/');
    TempDataDir device;
    const auto fetchSettings = [&](const QString &path, const QString &name) {
        const QByteArray bytes = get(base + path);
        device.writeFile(device.dataFile(name), bytes);
        return bytes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!get(base + serial + QStringLiteral("/PLAYLIST.orvik")).isEmpty(), 10000);
    fetchSettings(serial + QStringLiteral("/PLAYLIST.orvik"), QStringLiteral("PLAYLIST.orvik"));
    const QStringList playlists = getParamCrypt(QStringLiteral("PLAYLIST"), QStringLiteral("PLAYLIST.orvik"), true)
                                      .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QCOMPARE(playlists.size(), 2);
    const QByteArray deviceFile = fetchSettings(serial + QStringLiteral("/PLAYER.orvik"), QStringLiteral("DEVICE.orvik"));
    QCOMPARE(md5Answer(QStringLiteral("qo_%1/%2/").arg(account, serial)),
             ManagementServer::md5(deviceFile));
    QVERIFY(getParamCrypt(QStringLiteral("VERSION"), QStringLiteral("DEVICE.orvik"), true).toInt() > 0);
    QStringList served;
    for (const QString &playlist : playlists) {
        const QString name = playlist + QStringLiteral(".orvik");
        const QByteArray bytes = fetchSettings(playlist + QStringLiteral("/PLAYER.orvik"), name);
        const QString answer = md5Answer(QStringLiteral("qo_%1/%2/").arg(account, playlist));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(answer).hasMatch());
        QCOMPARE(answer, ManagementServer::md5(bytes));
        for (const char *key : {"SLIDENAMEIMAGE", "SLIDENAMEVIDEO"}) {
            const QStringList media = getParamCrypt(QLatin1String(key), name, true).split(QLatin1Char('|'));
            const QStringList sums = getParamCrypt(QLatin1String(key) + QStringLiteral("CHK"), name, true).split(QLatin1Char('|'));
            QCOMPARE(media.size(), sums.size());
            for (int i = 0; i < media.size(); ++i) {
                if (media[i].isEmpty())
                    continue;
                QCOMPARE(sums[i], fileChecksum(accountFolder + QLatin1Char('/') + media[i]));
                QCOMPARE(ManagementServer::md5(get(base + media[i])),
                         sums[i]);
                served << media[i];
            }
        }
    }
    served.removeDuplicates();
    const QStringList described = demoMedia(accountFolder);
    QCOMPARE(QSet<QString>(served.cbegin(), served.cend()), QSet<QString>(described.cbegin(), described.cend()));
    QVERIFY(served.contains(QStringLiteral("VIDEO/demo.mp4")));
    QVERIFY(get(m_domain + QStringLiteral("zembo/TESTVITESSE/TALVOPaysage-TestVitesse.png")).size() > 500000);

    // A changed demo file: the next MD5 answer differs and a connected
    // device is told to check (CMD 1).
    QWebSocket channel;
    QSignalSpy connected(&channel, &QWebSocket::connected);
    QSignalSpy messages(&channel, &QWebSocket::textMessageReceived);
    channel.open(QUrl(webSocket + QStringLiteral("/?token=x")));
    QVERIFY(connected.wait(10000));
    const QString before = md5Answer(QStringLiteral("qo_%1/%2/").arg(account, playlists.first()));
    const QString medium = demoMedia(accountFolder).first();
    const QByteArray changed = changeMedium(accountFolder + QLatin1Char('/') + medium);
    QVERIFY(!changed.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 20000);
    const ChannelCodec codec(ChannelCodec::DefaultKey.toLatin1(), ChannelCodec::DefaultIv.toLatin1());
    const QJsonObject command = codec.decode(messages.first().first().toString());
    QCOMPARE(command.value(QStringLiteral("command")).toString(), QStringLiteral("CMD"));
    QCOMPARE(command.value(QStringLiteral("data")).toObject().value(QStringLiteral("CMD")).toInt(), 1);
    QCOMPARE(get(base + medium), changed);
    QVERIFY(md5Answer(QStringLiteral("qo_%1/%2/").arg(account, playlists.first())) != before);
}

// The synchronisation window of a new device (no box file), with the maker
// file the demo server writes: it gets a serial, is paired, syncs the demo
// set, and takes a changed file after the server's CMD 1.
void TestDemo::syncWindowGetsTheDemo()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    TempDataDir device(QStringLiteral("ubuntu"));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QJsonObject addresses = startServer(tmp, device.dataDir(), QStringLiteral("1"));
    QVERIFY(!addresses.isEmpty());
    const QString accountFolder = addresses.value(QStringLiteral("accountFolder")).toString();
    loadMakerConfig();
    QCOMPARE(classVersion::NomDeDomaine(), m_domain);

    FENDRA window;
    UpdateCycle &cycle = window.cycle();
    runCycleAtTestPace(window, 20);
    window.playerInfoGuide()->m_pauseMs = 500;
    // The channel opens once the device has its account: at the next retry.
    window.reconnectTimer()->setInterval(2000);
    const QString player = device.dataDir() + QStringLiteral("VARNELLE/");
    const QHash<QString, QString> sums = accountSums(accountFolder);
    QVERIFY2(QTest::qWaitFor([&] { return holdsDemoSet(player, sums); }, 120000), "the demo set never reached the player");
    QCOMPARE(getParamCrypt(QStringLiteral("ACCOUNT"), QStringLiteral("DATA/BOX.orvik")),
             addresses.value(QStringLiteral("account")).toString());
    QVERIFY2(QTest::qWaitFor([&] { return cycle.m_webSocketUp == 1; }, 30000), "the command channel never opened");

    // Checks now come only from the server.
    const QString medium = demoMedia(accountFolder).first();
    const QByteArray changed = changeMedium(accountFolder + QLatin1Char('/') + medium);
    QVERIFY(!changed.isEmpty());
    QVERIFY2(QTest::qWaitFor([&] { return fileChecksum(player + medium) == ManagementServer::md5(changed); }, 60000),
             "the changed file never reached the player");
    QVERIFY(holdsDemoSet(player, accountSums(accountFolder)));
}

// scripts/run's own path for a bounded time: Korvo gets a serial, pairs, syncs
// the demo set, takes a changed file after the server's CMD 1, and its
// screen shows every zone.
void TestDemo::korvoRunsTheDemo()
{
    if (!QFileInfo(kBinaryDir + QStringLiteral("/app/korvo")).isExecutable())
        QSKIP("the korvo program is not part of this build");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString demo = tmp.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own virtual display, away from the other tests' windows.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("KORVO_RUN_BUILD"), QStringLiteral("0"));
    env.insert(QStringLiteral("KORVO_BUILD_DIR"), kBinaryDir);
    env.insert(QStringLiteral("KORVO_DEMO_DIR"), demo);
    env.insert(QStringLiteral("KORVO_RUN_SECONDS"), QStringLiteral("480"));
    env.insert(QStringLiteral("KORVO_SCREENSHOT_SECONDS"), QStringLiteral("2"));
    env.insert(QStringLiteral("KORVO_DEMO_PAIR_AFTER"), QStringLiteral("3"));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/run")});

    const QString ready = demo + QStringLiteral("/server.json");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ready), 120000);
    const QString accountFolder = readJson(ready).value(QStringLiteral("accountFolder")).toString();
    const QString player = demo + QStringLiteral("/data/VARNELLE/");
    // Serial, short code, pairing, then the first check and its downloads.
    const QHash<QString, QString> sums = accountSums(accountFolder);
    QVERIFY2(QTest::qWaitFor([&] { return holdsDemoSet(player, sums); }, 300000), "the demo set never reached the player");
    QVERIFY(QFileInfo::exists(player + QStringLiteral("DATA/PLAYER.orvik")));

    // A changed demo file arrives after the server's CMD 1.
    const QString medium = demoMedia(accountFolder).first();
    const QByteArray changed = changeMedium(accountFolder + QLatin1Char('/') + medium);
    QVERIFY(!changed.isEmpty());
    QVERIFY2(QTest::qWaitFor([&] { return fileChecksum(player + medium) == ManagementServer::md5(changed); }, 120000),
             "the changed file never reached the player");
    QFile serverLog(demo + QStringLiteral("/server.log"));
    QVERIFY(serverLog.open(QIODevice::ReadOnly));
    QVERIFY(serverLog.readAll().contains("CMD 1 sent to 1 device(s)"));

    // A screenshot in which every zone of the layout shows something.
    const QString layout = readJson(accountFolder + QStringLiteral("/demo.json")).value(QStringLiteral("layout")).toString();
    const auto everyZoneShows = [&] {
        const QImage shot(demo + QStringLiteral("/screenshots/latest.png"));
        if (shot.isNull())
            return false;
        for (const QRect &zone : zonesOf(layout, shot.size())) {
            if (!zoneShowsSomething(shot, zone))
                return false;
        }
        return true;
    };
    QVERIFY2(QTest::qWaitFor(everyZoneShows, 120000), "no screenshot showed every zone");

    // Korvo's end stops the demo server too.
    m_process->terminate();
    QVERIFY(m_process->waitForFinished(60000));
    const int port = readJson(ready).value(QStringLiteral("httpPort")).toInt();
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QVERIFY(!probe.waitForConnected(2000));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
