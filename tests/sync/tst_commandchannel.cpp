/*
 * Drives a CommandChannel against a local TestWebSocketServer, with a fixed clock and a temporary
 * data folder that init sets up and cleanup removes in reverse order. Each test builds a Channel
 * fixture and connects it with connectChannel. It then sends server commands through the server
 * and reads back the binary frames the device sent, decoded with the channeloracle helpers.
 * exchange ends every batch with CMD 3, whose HARDWARE answer acts as a barrier: the frames before
 * it are the replies to the batch. Side effects are checked in three places: signals recorded as
 * text in Channel::emitted, fields of the UpdateCycle, and the day's event file read by events().
 */
#include "channeloracle.h"
#include "channelsample.h"
#include "classversion.h"
#include "clock.h"
#include "commandchannel.h"
#include "datapath.h"
#include "diagnostics.h"
#include "logcatcher.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testwebsocketserver.h"
#include "updatecycle.h"

#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>

#include <memory>
#include <thread>

using channeloracle::incoming;

namespace {

// Fixed moment given to korvo::setClock in init, so the event file name built in events() and any
// date-stamped content do not depend on the wall clock.
const QDateTime testNow(QDate(2026, 3, 7), QTime(10, 0, 0));

// Compact JSON bytes of an object; cmd and sav build server command texts with it, and incoming()
// then wraps them before they are sent.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The code is inserted after the extra fields, so a CMD key in more is overwritten; cmd(6,
// {{"URL", u}, {"TPS", 30}}) gives data holding URL, TPS and CMD 6.
QByteArray cmd(int code, const QJsonObject &more = {})
{
    QJsonObject data = more;
    data.insert(QStringLiteral("CMD"), code);
    return json({{"command", "CMD"}, {"data", data}});
}

// URL and DATE are always present, as empty strings when not given, which is why an emitted line
// reads "sav 1  step 91" with two spaces.
QByteArray sav(int code, const QString &url = QString(), const QString &date = QString())
{
    return json({{"command", "SAV"}, {"data", QJsonObject{{"SAV", code}, {"URL", url}, {"DATE", date}}}});
}

// The channel with its socket, update cycle and timers, as the window holds
// them; records what it emits and what it asks of the device.
struct Channel {
    QWebSocket socket{QString(), QWebSocketProtocol::Version13};
    UpdateCycle cycle{nullptr};
    QTimer ping;
    QTimer reconnect;
    QTimer live;
    // Declared after socket and cycle, so both exist before the channel is built from them and
    // outlive it on destruction, by the language's member order.
    CommandChannel channel{socket, cycle};
    AuthInfo info;
    int state = 0;
    QStringList emitted;

    Channel()
    {
        // Long enough not to fire during a test; pingAndPong shortens it to make pings come at
        // once.
        ping.setInterval(80000);
        reconnect.setSingleShot(true);
        // Short retry delay so reconnection tests finish quickly; serverCloseThenRetry lengthens
        // it while it looks at the closed state.
        reconnect.setInterval(20);
        // Polls often, so the live debug text written in liveDebugFromAnotherThread is drained
        // quickly.
        live.setInterval(10);
        QObject::connect(&ping, &QTimer::timeout, &channel, &CommandChannel::sendWebSoketPing);
        QObject::connect(&reconnect, &QTimer::timeout, &channel, &CommandChannel::connectWebSocket);
        QObject::connect(&live, &QTimer::timeout, &channel, &CommandChannel::readDebugFile);
        // The channel is handed the same timers it is wired to, so tests can see whether it
        // started or stopped them: ping active once up, reconnect after a close, live after SAV
        // 10.
        channel.setTimers({&ping, &reconnect, &live});
        CommandChannel::Device device;
        // The callbacks read the fixture's fields when called, not when set, so a test can change
        // info or state at any time and the next report uses the new values.
        device.report = [this] { return info; };
        device.state = [this] { return state; };
        device.requestScreenshot = [this] { emitted << QStringLiteral("screenshot"); };
        channel.setDevice(device);

        // Set after setDevice; this still reaches the channel because the report callback captures
        // this, not a copy of info.
        info = channelsample::authInfo();

        // Each emission as a line, with the step the cycle had at that moment.
        QObject::connect(&channel, &CommandChannel::signalSavToTcpSocket, [this](int code, const QString &url) {
            // The step is read when the signal fires, so "sav 9 u step 91" shows that the reboot
            // request is emitted before the cycle moves to step 535.
            emitted << QStringLiteral("sav %1 %2 step %3").arg(code).arg(url).arg(cycle.Indice_guide);
        });
        QObject::connect(&channel, &CommandChannel::signalActiveDebug, [this] { emitted << "activeDebug"; });
        QObject::connect(&channel, &CommandChannel::signalActiveDebugLive, [this] { emitted << "liveOn"; });
        QObject::connect(&channel, &CommandChannel::signaldesActiveDebugLive, [this] { emitted << "liveOff"; });
        QObject::connect(&channel, &CommandChannel::signalLaunchUrl, [this](const QString &url, int tps) {
            emitted << QStringLiteral("launch %1 %2").arg(url).arg(tps);
        });
        QObject::connect(&channel, &CommandChannel::signalAffichePlaylistEvent,
                         [this](int active) { emitted << QStringLiteral("playlist %1").arg(active); });
        QObject::connect(&channel, &CommandChannel::signalWebSocket,
                         [this](int up) { emitted << QStringLiteral("webSocket %1").arg(up); });
    }
};

} // namespace

// Qt Test runs the private slots in declaration order, wraps each in init and cleanup, and runs
// each data-driven slot once per row of its _data function.
class TestCommandChannel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void authenticatesInTheUrl();
    void serverCloseThenRetry();
    void pingAndPong();
    void noAttemptWithoutIdentity_data();
    void noAttemptWithoutIdentity();
    void tlsPeerVerified();
    void commands_data();
    void commands();
    void commandsWhileClosed();
    void supportRequests_data();
    void supportRequests();
    void logFiles_data();
    void logFiles();
    void reports();
    void stateOnlyOnChange();
    void image();
    void badFramesChangeNothing();
    void liveDebugFromAnotherThread();

private:
    // Returns true once the channel reports up and the server has exactly one client; emitted is
    // cleared either way, so signals from the handshake never count.
    bool connectChannel();
    // The frames the device sent since the last call, decoded by openssl.
    QList<QJsonObject> newFrames();
    // Sends the texts as server commands, then CMD 3 as a barrier: returns
    // what the device sent before its HARDWARE answer.
    QList<QJsonObject> exchange(const QList<QByteArray> &commands);
    // Lines of the current day's event file with the timestamp prefix cut, or an empty list when
    // the file does not exist.
    QStringList events() const;

    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<TestWebSocketServer> m_server;
    std::unique_ptr<Channel> m_ch;
    // Index of the first binary message not yet decoded by newFrames; set to 0 in init for each
    // test.
    int m_seen = 0;
    // Server address saved from classVersion::WEBSOCKET in init and put back in cleanup, since
    // tests overwrite or clear it.
    QString m_webSocketAddress;
};

void TestCommandChannel::init()
{
    m_dir = std::make_unique<TempDataDir>();
    korvo::setClock(testNow, true);
    m_webSocketAddress = classVersion::WEBSOCKET;
    m_server = std::make_unique<TestWebSocketServer>();
    QVERIFY(m_server->listen());
    // Every channel built after this line connects to the local server, including the fixture made
    // next.
    classVersion::WEBSOCKET = m_server->baseUrl();
    m_ch = std::make_unique<Channel>();
    m_seen = 0;
    diagnostics::takeLiveDebug();
}

void TestCommandChannel::cleanup()
{
    // The channel goes first, while the server and data folder still exist; the address and clock
    // are restored before the folder is removed.
    m_ch.reset();
    m_server.reset();
    classVersion::WEBSOCKET = m_webSocketAddress;
    korvo::resetClock();
    m_dir.reset();
}

bool TestCommandChannel::connectChannel()
{
    m_ch->channel.initWebSocket();
    // Waits up to 15 s; both conditions are needed, since the channel's own view and the server's
    // count of clients change at different moments.
    const bool up = QTest::qWaitFor([this] { return m_ch->channel.isUp() && m_server->clientCount() == 1; }, 15000);
    m_ch->emitted.clear();
    return up;
}

QList<QJsonObject> TestCommandChannel::newFrames()
{
    QList<QJsonObject> frames;
    const QList<QByteArray> payloads = m_server->binaryMessages();
    // Decodes only payloads from index m_seen on, so each frame is returned once even though
    // binaryMessages() returns the full list on every call.
    for (; m_seen < payloads.size(); ++m_seen)
        frames << channeloracle::decodeFrame(payloads.at(m_seen));
    return frames;
}

QList<QJsonObject> TestCommandChannel::exchange(const QList<QByteArray> &commands)
{
    for (const QByteArray &command : commands)
        m_server->sendText(incoming(command));
    // CMD 3 goes last: the device answers it with HARDWARE, so everything received before that
    // frame belongs to the batch.
    m_server->sendText(incoming(cmd(3)));
    QList<QJsonObject> frames;
    // Collects new frames on each poll and stops when the last one is HARDWARE; if the batch
    // produced no answer, frames then holds only that HARDWARE frame.
    auto answered = [&] {
        frames << newFrames();
        return !frames.isEmpty() && frames.last().value("command").toString() == QLatin1String("HARDWARE");
    };
    // On timeout the frames are returned as they are, with no barrier answer to remove, so the
    // caller's comparison fails instead of waiting forever.
    if (!QTest::qWaitFor(answered, 15000))
        qWarning() << "no HARDWARE answer";
    else
        frames.removeLast();
    return frames;
}

QStringList TestCommandChannel::events() const
{
    // The name is built from the fixed clock's day, in the data folder of the test.
    QFile file(dataPath("QEvents-" + korvo::now().toString("yy-MM-dd") + ".txt"));
    QStringList lines;
    // A missing file means no events yet, which tests check with isEmpty().
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    // "[ti]yyyy-MM-dd hh:mm:ss.zzz" before each text
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        lines << line.mid(27);
    return lines;
}

void TestCommandChannel::authenticatesInTheUrl()
{
    // Set before connecting, when the AUTH data is built, which is then compared with
    // channelsample::authData().
    m_ch->state = 3;
    m_ch->cycle.m_boxPowerState = 1;
    LogCatcher catcher;
    QVERIFY(connectChannel());

    const QUrl url = m_server->requestUrls().value(0);
    QCOMPARE(url.path(), QStringLiteral("/"));
    // The credential travels as the token query item of the request URL and is fully decoded
    // before being deciphered.
    const QByteArray token = QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded).toLatin1();
    const QByteArray text = channeloracle::decipher(token);
    // The deciphered text is indented JSON, hence the line break and four spaces before the first
    // key.
    QVERIFY2(text.startsWith("{\n    \"command\": \"AUTH\""), text);
    const QJsonObject data = QJsonDocument::fromJson(text).object().value("data").toObject();
    QCOMPARE(data, channelsample::authData());

    // The token is a credential: the log names who connects, nothing more.
    const QString log = catcher.messages().join('\n');
    QVERIFY(log.contains(QStringLiteral("démo")) && log.contains("QO-000123"));
    // A 24-character start of the token is searched, so the token is caught whether it is logged
    // whole or cut short.
    QVERIFY(!log.contains(QString::fromLatin1(token.left(24))));
    QVERIFY(!log.contains("NOMCOMPTE"));

    QVERIFY(m_ch->ping.isActive());
    QVERIFY(!m_ch->reconnect.isActive());
    // Connecting sets the cycle's m_checkNow to 1.
    QCOMPARE(m_ch->cycle.m_checkNow, quint8(1));
    QCOMPARE(events(), QStringList({"[WEBSOCKET AUTH]", "[WEBSOCKET CONNECTED]"}));
    // Reports leave as binary frames only.
    QCOMPARE(exchange({}), QList<QJsonObject>());
    QVERIFY(m_server->textMessages().isEmpty());
}

void TestCommandChannel::serverCloseThenRetry()
{
    // Created before connecting, so the 1 emitted on connect is recorded too.
    QSignalSpy states(&m_ch->channel, &CommandChannel::signalWebSocket);
    QVERIFY(connectChannel());
    // The designed pause before the retry while the closed channel is looked
    // at: a shortened one could open the channel again first.
    m_ch->reconnect.setInterval(60000);
    m_server->closeClients();
    QTRY_VERIFY(!m_ch->channel.isUp());
    // The first emission is 1 from the connect and the second is 0 from the server's close.
    QCOMPARE(states.first().first().toInt(), 1);
    QCOMPARE(states.at(1).first().toInt(), 0);
    QVERIFY(!m_ch->ping.isActive());
    QVERIFY(m_ch->reconnect.isActive());
    QVERIFY(events().contains("[WEBSOCKET DISCONNECTED]"));
    // The retry, restarted with a short pause, opens a second connection with a fresh token.
    m_ch->reconnect.setInterval(20);
    QTRY_VERIFY_WITH_TIMEOUT(m_ch->channel.isUp(), 15000);
    // Two request URLs: the first connection and the retry.
    QCOMPARE(m_server->requestUrls().size(), 2);
    QCOMPARE(states.last().first().toInt(), 1);
}

void TestCommandChannel::pingAndPong()
{
    QVERIFY(connectChannel());
    LogCatcher catcher;
    // The catcher is made after connecting, so only pongs to these 10 ms pings are looked for, for
    // up to 15 s.
    m_ch->ping.setInterval(10);
    QTRY_VERIFY_WITH_TIMEOUT(catcher.anyContains("Received pong from server. Round-trip time:"), 15000);
}

void TestCommandChannel::noAttemptWithoutIdentity_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("address");
    // Each row spoils one part of the identity or, with false in the last column, clears
    // classVersion::WEBSOCKET.
    QTest::newRow("account NULL") << "NULL" << "QO-000123" << true;
    QTest::newRow("account empty") << "" << "QO-000123" << true;
    QTest::newRow("serial NULL") << "ACME" << "NULL" << true;
    QTest::newRow("box file unreadable") << "PB_OPEN" << "PB_OPEN" << true;
    QTest::newRow("no server address") << "ACME" << "QO-000123" << false;
}

void TestCommandChannel::noAttemptWithoutIdentity()
{
    QFETCH(QString, account);
    QFETCH(QString, serial);
    QFETCH(bool, address);
    m_ch->info.account = account;
    m_ch->info.serialNumber = serial;
    if (!address)
        classVersion::WEBSOCKET.clear();
    // Counts how often the retry timer fires while no connection can be made.
    QSignalSpy retries(&m_ch->reconnect, &QTimer::timeout);
    m_ch->channel.initWebSocket();
    // The retry keeps running while nothing can be opened...
    QTRY_VERIFY(retries.size() >= 3);
    // No request reached the server and no event line was written for any of the attempts.
    QCOMPARE(m_server->requestUrls().size(), 0);
    QVERIFY(events().isEmpty());
    // ...so that the pairing, whenever it comes, is followed by a connection.
    m_ch->info = channelsample::authInfo();
    classVersion::WEBSOCKET = m_server->baseUrl();
    QTRY_VERIFY_WITH_TIMEOUT(m_ch->channel.isUp(), 15000);
}

void TestCommandChannel::tlsPeerVerified()
{
    TestCa ca;
    QVERIFY2(ca.isValid(), qPrintable(ca.error()));
    // Its certificate comes from the test authority, which the fixture's socket does not trust
    // yet.
    TestWebSocketServer secure(ca.serverConfiguration());
    QVERIFY(secure.listen());
    classVersion::WEBSOCKET = secure.baseUrl();

    // An unknown authority ends every attempt; the retry goes on.
    m_ch->channel.initWebSocket();
    // Two AUTH lines show that a first attempt failed and a retry followed.
    QTRY_VERIFY_WITH_TIMEOUT(events().count("[WEBSOCKET AUTH]") >= 2, 15000);
    QVERIFY(!m_ch->channel.isUp());
    QCOMPARE(secure.clientCount(), 0);
    // A failed handshake writes neither a connected nor a disconnected line.
    QVERIFY(!events().contains("[WEBSOCKET CONNECTED]"));
    QVERIFY(!events().contains("[WEBSOCKET DISCONNECTED]"));

    // A socket made once the authority is trusted connects.
    m_ch.reset();
    // Returns the previous default, which is put back right after the wait and before QVERIFY can
    // end the test, so later tests do not trust the test authority.
    const QSslConfiguration before = ca.trustInDefaultConfiguration();
    m_ch = std::make_unique<Channel>();
    m_ch->channel.initWebSocket();
    const bool up = QTest::qWaitFor([this] { return m_ch->channel.isUp(); }, 15000);
    QSslConfiguration::setDefaultConfiguration(before);
    QVERIFY(up);
    QCOMPARE(secure.requestUrls().size(), 1);
}

void TestCommandChannel::commands_data()
{
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QStringList>("eventLines");
    QTest::addColumn<QStringList>("emitted");
    // step is the cycle's Indice_guide after the batch, starting from 91; checkNow and screenOff
    // are the cycle's flags afterwards.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("checkNow");
    QTest::addColumn<int>("screenOff");

    const QString url = QStringLiteral("https://example.test/page?a=1&b=2");
    // CMD 1 only sets checkNow; the step stays 91.
    QTest::newRow("1 checks now") << QList<QByteArray>{cmd(1)} << QStringList{"[WEBSOCKET CMD] Update Player (1)"}
                                  << QStringList() << 91 << 1 << 0;
    // CMD 4 moves the cycle to step 527 and sets the server screen-off flag.
    QTest::newRow("4 screen off") << QList<QByteArray>{cmd(4)} << QStringList{"[WEBSOCKET CMD] Screen SwitchOFF(4)"}
                                  << QStringList() << 527 << 0 << 1;
    // CMD 5 without a CMD 4 before it changes nothing but the event line.
    QTest::newRow("5 without 4") << QList<QByteArray>{cmd(5)} << QStringList{"[WEBSOCKET CMD] Screen SwitchON(5)"}
                                 << QStringList() << 91 << 0 << 0;
    // CMD 4 takes the step to 527, then CMD 5 moves it to 528; the screen-off flag stays 1.
    QTest::newRow("4 then 5") << QList<QByteArray>{cmd(4), cmd(5)}
                              << QStringList{"[WEBSOCKET CMD] Screen SwitchOFF(4)", "[WEBSOCKET CMD] Screen SwitchON(5)"}
                              << QStringList() << 528 << 0 << 1;
    // The URL holds a query with two parameters, checking that it reaches the event line and the
    // launch signal unchanged, together with TPS 30.
    QTest::newRow("6 launches a page")
            << QList<QByteArray>{cmd(6, {{"URL", url}, {"TPS", 30}})}
            << QStringList{"[WEBSOCKET CMD] Launch (6) URL=" + url + " TPS=30"} << QStringList{"launch " + url + " 30"}
            << 91 << 0 << 0;
    // CMD 7 turns the event playlist on, signalled as 1, and CMD 8 turns it off, signalled as 0.
    QTest::newRow("7 and 8: event playlist") << QList<QByteArray>{cmd(7), cmd(8)}
                                             << QStringList{"[WEBSOCKET CMD] data=7", "[WEBSOCKET CMD] data=8"}
                                             << QStringList{"playlist 1", "playlist 0"} << 91 << 0 << 0;
    QTest::newRow("unknown code") << QList<QByteArray>{cmd(99)} << QStringList{"[WEBSOCKET CMD] data=99"}
                                  << QStringList() << 91 << 0 << 0;
    // With no CMD field the code reads as 0, logged like any unknown code.
    QTest::newRow("no code") << QList<QByteArray>{json({{"command", "CMD"}, {"data", QJsonObject()}})}
                             << QStringList{"[WEBSOCKET CMD] data=0"} << QStringList() << 91 << 0 << 0;
}

void TestCommandChannel::commands()
{
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QStringList, eventLines);
    QFETCH(QStringList, emitted);
    QFETCH(int, step);
    QFETCH(int, checkNow);
    QFETCH(int, screenOff);

    QVERIFY(connectChannel());
    UpdateCycle &cycle = m_ch->cycle;
    // Set after connecting, because connecting itself sets m_checkNow to 1.
    cycle.Indice_guide = 91;
    cycle.m_checkNow = 0;
    // Lines written before the batch are skipped, so only the lines the batch adds are compared,
    // as many as the row expects.
    const QStringList before = events();
    QCOMPARE(exchange(commands), QList<QJsonObject>());
    QCOMPARE(events().mid(before.size(), eventLines.size()), eventLines);
    QCOMPARE(m_ch->emitted, emitted);
    QCOMPARE(cycle.Indice_guide, step);
    QCOMPARE(int(cycle.m_checkNow), checkNow);
    QCOMPARE(cycle.m_screenOffByServer, screenOff);
}

void TestCommandChannel::commandsWhileClosed()
{
    // With no address no connection can open, so messages are handed straight to
    // onTextMessageReceived.
    classVersion::WEBSOCKET.clear();
    m_ch->channel.initWebSocket();
    UpdateCycle &cycle = m_ch->cycle;
    cycle.Indice_guide = 91;
    cycle.m_checkNow = 0;
    m_ch->channel.onTextMessageReceived(incoming(cmd(1)));
    m_ch->channel.onTextMessageReceived(incoming(cmd(5)));
    m_ch->channel.onTextMessageReceived(incoming(sav(9, "u")));
    // The actions still happen; no event line is written.
    QCOMPARE(cycle.m_checkNow, quint8(1));
    // SAV 9 moves the step from 91 to 535 after its signal was emitted; CMD 5 without CMD 4 leaves
    // the step alone.
    QCOMPARE(cycle.Indice_guide, 535);
    QCOMPARE(m_ch->emitted, QStringList{"sav 9 u step 91"});
    QVERIFY(events().isEmpty());
}

void TestCommandChannel::supportRequests_data()
{
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QStringList>("eventLines");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("errorReports");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("liveTimer");

    // SAV 1 turns error reports off and SAV 0 turns them back on; errorReports is read after the
    // whole batch.
    QTest::newRow("1 then 0: error reports back on")
            << QList<QByteArray>{sav(1), sav(0)}
            << QStringList{"[WEBSOCKET SAV] Stop Error (1)", "[WEBSOCKET SAV] Start Error (0)"}
            << QStringList{"sav 1  step 91", "sav 0  step 91"} << 1 << 91 << false;
    QTest::newRow("1: error reports off") << QList<QByteArray>{sav(1)} << QStringList{"[WEBSOCKET SAV] Stop Error (1)"}
                                          << QStringList{"sav 1  step 91"} << 0 << 91 << false;
    // The screenshot callback is called after the signal is emitted.
    QTest::newRow("2: screenshot") << QList<QByteArray>{sav(2)} << QStringList{"[WEBSOCKET SAV] ScreenShot (2)"}
                                   << QStringList{"sav 2  step 91", "screenshot"} << 1 << 91 << false;
    QTest::newRow("3: file debugging") << QList<QByteArray>{sav(3)} << QStringList{"[WEBSOCKET SAV] Start Debug (3)"}
                                       << QStringList{"sav 3  step 91", "activeDebug"} << 1 << 91 << false;
    // SAV 7 only passes its URL on in the signal.
    QTest::newRow("7: only for the remote controls")
            << QList<QByteArray>{sav(7, "https://remote.test/x")} << QStringList{"[WEBSOCKET SAV] Start TeamViewer (7)"}
            << QStringList{"sav 7 https://remote.test/x step 91"} << 1 << 91 << false;
    // The request is handed on at step 91, then the cycle moves to 535.
    QTest::newRow("9: reboot, handed on first")
            << QList<QByteArray>{sav(9, "u")} << QStringList{"[WEBSOCKET SAV] Reboot (9)"}
            << QStringList{"sav 9 u step 91"} << 1 << 535 << false;
    // SAV 10 starts the live timer; SAV 11 in the next row stops it again.
    QTest::newRow("10: live debug") << QList<QByteArray>{sav(10)} << QStringList{"[WEBSOCKET SAV] Start Debug Live (10)"}
                                    << QStringList{"sav 10  step 91", "liveOn"} << 1 << 91 << true;
    QTest::newRow("10 then 11") << QList<QByteArray>{sav(10), sav(11)}
                                << QStringList{"[WEBSOCKET SAV] Start Debug Live (10)",
                                               "[WEBSOCKET SAV] Stop Debug Live (11)"}
                                << QStringList{"sav 10  step 91", "liveOn", "sav 11  step 91", "liveOff"} << 1 << 91
                                << false;
    QTest::newRow("unknown code") << QList<QByteArray>{sav(42)} << QStringList{"[WEBSOCKET SAV] data=42"}
                                  << QStringList{"sav 42  step 91"} << 1 << 91 << false;
}

void TestCommandChannel::supportRequests()
{
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QStringList, eventLines);
    QFETCH(QStringList, emitted);
    QFETCH(int, errorReports);
    QFETCH(int, step);
    QFETCH(bool, liveTimer);

    QVERIFY(connectChannel());
    m_ch->cycle.Indice_guide = 91;
    const QStringList before = events();
    QCOMPARE(exchange(commands), QList<QJsonObject>());
    QCOMPARE(events().mid(before.size(), eventLines.size()), eventLines);
    QCOMPARE(m_ch->emitted, emitted);
    // errorReports() is cast to int to compare with the column.
    QCOMPARE(int(m_ch->channel.errorReports()), errorReports);
    QCOMPARE(m_ch->cycle.Indice_guide, step);
    QCOMPARE(m_ch->live.isActive(), liveTimer);
    // Only SAV 3 writes this file, holding the fixed clock's day.
    const QString debugActif = m_dir->dataDir() + "DebugActif.txt";
    if (emitted.contains("activeDebug"))
        QCOMPARE(TempDataDir::readFile(debugActif), QByteArray("07/03/2026\n"));
    else
        QVERIFY(!QFile::exists(debugActif));
}

void TestCommandChannel::logFiles_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("file");       // written with `content` unless empty
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("copy");       // what stands at the copy's place first: "", "file", "folder"
    QTest::addColumn<int>("kind");           // 0: nothing is sent
    QTest::addColumn<QString>("message");    // "%1" stands for the file's path
    QTest::addColumn<QString>("eventLine");

    // The DATE field picks the file: the prefix, then the date, then .txt.
    const QString debugFile = QStringLiteral("Qdebug-26-03-01.txt");
    const QByteArray twoLines("**09:00:00** Debug: \"quoted\" text\n**09:00:01** Debug: second\n");
    // Double quotes are dropped and each line end becomes a backslash and n in the MESSAGE text.
    const QString twoLinesSent = QStringLiteral("**09:00:00** Debug: quoted text\\n**09:00:01** Debug: second\\n");
    QTest::newRow("debug file") << sav(4, "", "26-03-01") << debugFile << twoLines << "" << 1 << twoLinesSent
                                << "[WEBSOCKET DEBUG FILE]";
    // SAV 12 sends the event file as kind 2; a last line without a line end is sent as it is.
    QTest::newRow("event file without last line end")
            << sav(12, "", "26-03-01") << "QEvents-26-03-01.txt" << QByteArray("a\nb") << "" << 2 << "a\\nb"
            << "[WEBSOCKET EVENT FILE]";
    // A file left at the .tmp copy path is replaced, and the send goes ahead.
    QTest::newRow("stale copy removed first") << sav(4, "", "26-03-01") << debugFile << twoLines << "file" << 1
                                              << twoLinesSent << "[WEBSOCKET DEBUG FILE]";
    // A folder at the copy path makes the copy fail; the error message names the file's path.
    QTest::newRow("copy impossible") << sav(4, "", "26-03-01") << debugFile << twoLines << "folder" << 1
                                     << "ERROR COPY FILE: %1" << "[WEBSOCKET DEBUG FILE]";
    // The date has no file on disk, so reading fails.
    QTest::newRow("missing file") << sav(4, "", "26-03-02") << "" << QByteArray() << "" << 1
                                  << "ERROR READ FILE: %1" << "[WEBSOCKET DEBUG FILE]";
    // Each date is refused: wrong separators, path parts, empty, a trailing line break, a
    // four-digit year, a letter, a one-digit month; the row name shows a line break as backslash
    // and n.
    for (const char *date : {"26/03/01", "../../x", "", "26-03-01\n", "2026-03-01", "26-03-0a", "26-3-01"})
        QTest::newRow(qPrintable(QStringLiteral("date '%1' refused").arg(QString(date).replace('\n', "\\n"))))
                << sav(4, "", QLatin1String(date)) << debugFile << twoLines << "" << 0 << "" << "";
}

void TestCommandChannel::logFiles()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, copy);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, eventLine);

    // The DATE is read back from the command to build the expected path; a refused date gives an
    // empty path.
    const QString date = QJsonDocument::fromJson(command).object()["data"].toObject()["DATE"].toString();
    const QString path = kind == 0 ? QString() : dataPath((kind == 1 ? "Qdebug-" : "QEvents-") + date + ".txt");
    if (!file.isEmpty())
        m_dir->writeFile(m_dir->dataDir() + file, content);
    if (copy == QLatin1String("file"))
        m_dir->writeFile(path + ".tmp", "stale");
    else if (copy == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path + ".tmp"));

    QVERIFY(connectChannel());
    const QList<QJsonObject> frames = exchange({command});
    // For a refused date nothing arrives but the barrier's answer.
    if (kind == 0) {
        QCOMPARE(frames, QList<QJsonObject>());
        return;
    }
    QCOMPARE(frames.size(), 1);
    // %1 is filled with the file path only in the error rows.
    const QJsonObject expected{{"DEBUG", kind}, {"MESSAGE", message.contains("%1") ? message.arg(path) : message}};
    QCOMPARE(frames.first(), QJsonObject({{"command", "DEBUG"}, {"data", expected}}));
    QVERIFY(events().contains(eventLine));
    // The file stays; the copy does not.
    if (!file.isEmpty())
        QCOMPARE(TempDataDir::readFile(m_dir->dataDir() + file), content);
    // The .tmp copy is gone afterwards, except where a folder stood in its place.
    QCOMPARE(QFileInfo::exists(path + ".tmp"), copy == QLatin1String("folder"));
}

void TestCommandChannel::reports()
{
    QVERIFY(connectChannel());
    // The first SYSTEM report is taken before the identifier file exists.
    const QList<QJsonObject> withoutTeamViewer = exchange({cmd(2)});
    m_dir->writeFile(m_dir->dataFile("DATA/IDTEAMVIEWER.orvik"), "123 456 789");
    // The later report is put first, so index 0 carries the identifier and index 1 the empty
    // value.
    const QList<QJsonObject> system = exchange({cmd(2)}) + withoutTeamViewer;
    QJsonObject expected{{"RES", "1920x1080"}, {"SYS", "raspbian"}, {"VER", "12"}, {"BOX", "7.20"}, {"USB", "0"},
                         {"IP", "127.0.0.1"}, {"MAC", "B8:27:EB:00:00:01"}, {"IDTEAMVIEWER", "123 456 789"}};
    QCOMPARE(system.value(0), QJsonObject({{"command", "SYSTEM"}, {"data", expected}}));
    expected["IDTEAMVIEWER"] = "";
    QCOMPARE(system.value(1), QJsonObject({{"command", "SYSTEM"}, {"data", expected}}));

    // The barrier's own answer is the hardware report.
    m_server->sendText(incoming(cmd(3)));
    QList<QJsonObject> hardware;
    // The comma expression appends new frames, then tests them, so QTRY_VERIFY keeps polling until
    // a frame arrives.
    QTRY_VERIFY((hardware << newFrames(), !hardware.isEmpty()));
    QCOMPARE(hardware.first(), QJsonObject({{"command", "HARDWARE"},
                                            {"data", QJsonObject{{"TMP", "48.3"}, {"DSK", "35%"},
                                                                 {"CONNECTIONSPEED", "12"}, {"RAM", "512"}}}}));
    const QStringList lines = events();
    for (const char *line : {"[WEBSOCKET CMD] System informations(2)", "[WEBSOCKET SYSTEM]",
                             "[WEBSOCKET CMD] Hardware informations(3)", "[WEBSOCKET HARDWARE]"})
        QVERIFY2(lines.contains(line), line);

    // Error reports follow their switch.
    const auto error = [](const char *text) {
        return QJsonObject({{"command", "ERROR"}, {"data", QJsonObject{{"ERROR", 1}, {"MESSAGE", text}}}});
    };
    // Sent at once while error reports are on.
    m_ch->channel.sendWebSocketError("MD5 faux: IMAGE/a.jpg");
    QCOMPARE(exchange({}), QList<QJsonObject>{error("MD5 faux: IMAGE/a.jpg")});
    // SAV 1 turns error reports off; the error sent next is dropped, not queued, since turning
    // them back on with SAV 0 sends nothing.
    exchange({sav(1)});
    m_ch->channel.sendWebSocketError("not sent");
    QCOMPARE(exchange({sav(0)}), QList<QJsonObject>());
    m_ch->channel.sendWebSocketError("sent again");
    QCOMPARE(exchange({}), QList<QJsonObject>{error("sent again")});
    QVERIFY(m_server->textMessages().isEmpty());
}

void TestCommandChannel::stateOnlyOnChange()
{
    // A change while closed is kept as sent: the next AUTH carries it.
    classVersion::WEBSOCKET.clear();
    m_ch->channel.initWebSocket();
    m_ch->state = 1;
    m_ch->channel.sendWebSocketState();
    QCOMPARE(m_ch->channel.lastSentState(), 1);
    classVersion::WEBSOCKET = m_server->baseUrl();
    QTRY_VERIFY_WITH_TIMEOUT(m_ch->channel.isUp() && m_server->clientCount() == 1, 15000);
    // The same state as the one recorded while closed: nothing is sent.
    m_ch->channel.sendWebSocketState();
    m_ch->state = 2;
    // State 2 differs, so one STATE frame goes; the repeat on the next line sends nothing.
    m_ch->channel.sendWebSocketState();
    m_ch->channel.sendWebSocketState();
    // A power state change alone also counts as a change and gives STATE 2 with SCREEN 1; the
    // repeat sends nothing.
    m_ch->cycle.m_boxPowerState = 1;
    m_ch->channel.sendWebSocketState();
    m_ch->channel.sendWebSocketState();
    const auto state = [](int value, int screen) {
        return QJsonObject({{"command", "STATE"}, {"data", QJsonObject{{"STATE", value}, {"SCREEN", screen}}}});
    };
    // Five calls after connecting give exactly two frames.
    QCOMPARE(exchange({}), (QList<QJsonObject>{state(2, 0), state(2, 1)}));
    QVERIFY(events().contains("[WEBSOCKET ETAT] State=2 Screen=1"));
}

void TestCommandChannel::image()
{
    const QString picture = m_dir->dataDir() + "Screen.png";
    // A solid red 64x48 PNG, so after re-encoding only the size and a strong red channel need
    // checking.
    QImage drawn(64, 48, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    QVERIFY(drawn.save(picture));
    QVERIFY(connectChannel());
    m_ch->channel.sendWebSocketDebug(3, picture);
    // A missing file produces no frame at all.
    m_ch->channel.sendWebSocketDebug(3, m_dir->dataDir() + "missing.jpg");
    const QList<QJsonObject> frames = exchange({});
    QCOMPARE(frames.size(), 1);
    const QJsonObject data = frames.first().value("data").toObject();
    QCOMPARE(data.value("DEBUG").toInt(), 3);
    // MESSAGE is base64 of a JPEG; JPEG is lossy, so red is checked above 200 rather than for an
    // exact value.
    const QImage sent = QImage::fromData(QByteArray::fromBase64(data.value("MESSAGE").toString().toLatin1()), "JPG");
    QCOMPARE(sent.size(), QSize(64, 48));
    QVERIFY(qRed(sent.pixel(32, 24)) > 200);
}

void TestCommandChannel::badFramesChangeNothing()
{
    QVERIFY(connectChannel());
    UpdateCycle &cycle = m_ch->cycle;
    cycle.Indice_guide = 91;
    cycle.m_checkNow = 0;
    const QStringList before = events();

    // 800 * 1024 characters of URL push the text beyond MaxIncomingChars.
    const QString oversized = incoming(cmd(1, {{"URL", QString(800 * 1024, QLatin1Char('u'))}}));
    QVERIFY(oversized.size() > CommandChannel::MaxIncomingChars);
    // Each text fails in a different way: two texts incoming() did not produce, a command not
    // wrapped by incoming, wrapped text that is not JSON, a JSON array, no command field, an
    // unknown command, and the oversized text.
    for (const QString &text : {QStringLiteral("%%%***"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="),
                                QString::fromLatin1(cmd(1)), incoming("not json"), incoming("[1,2]"),
                                incoming(json({{"data", QJsonObject{{"CMD", 1}}}})),
                                incoming(json({{"command", "FOO"}, {"data", QJsonObject{{"CMD", 1}}}})), oversized})
        m_server->sendText(text);
    // A correct command sent as a binary message must change nothing either.
    m_server->sendBinary(incoming(cmd(1)).toLatin1());

    QCOMPARE(exchange({}), QList<QJsonObject>());
    QCOMPARE(cycle.m_checkNow, quint8(0));
    QCOMPARE(cycle.Indice_guide, 91);
    QVERIFY(m_ch->emitted.isEmpty());
    // The channel stays up after all of them.
    QVERIFY(m_ch->channel.isUp());
    // The first event line after the bad frames is the barrier's, so none of them wrote a line.
    QCOMPARE(events().mid(before.size(), 1), QStringList{"[WEBSOCKET CMD] Hardware informations(3)"});
}

void TestCommandChannel::liveDebugFromAnotherThread()
{
    QVERIFY(connectChannel());
    // SAV 10 starts the live timer, which sends the queued debug text.
    QCOMPARE(exchange({sav(10)}), QList<QJsonObject>());
    QVERIFY(m_ch->live.isActive());

    // 3000 lines written from a second thread while the main thread runs the event loop inside
    // qWaitFor.
    const int count = 3000;
    std::thread writer([] {
        for (int i = 0; i < count; ++i)
            diagnostics::appendLiveDebug(QStringLiteral("ligne %1").arg(i));
    });
    QString received;
    int messages = 0;
    // Each poll decodes new frames and keeps only DEBUG frames of kind 0.
    const auto lastArrived = [&] {
        for (const QJsonObject &frame : newFrames()) {
            const QJsonObject data = frame.value("data").toObject();
            if (frame.value("command") != "DEBUG" || data.value("DEBUG").toInt() != 0)
                continue;
            const QString message = data.value("MESSAGE").toString();
            // Each message holds whole lines, each ended by backslash and n.
            if (!message.endsWith("\\n") || message.contains('\n'))
                received += "<bad message>";
            received += message;
            ++messages;
        }
        // Done once the last line, number 2999, has arrived.
        return received.contains(QStringLiteral("** ligne %1\\n").arg(count - 1));
    };
    const bool arrived = QTest::qWaitFor(lastArrived, 30000);
    // Joined before QVERIFY, so the thread is never left running when the test returns.
    writer.join();
    QVERIFY(arrived);

    // Every message ends with an escaped line end, so the split leaves an empty last item.
    QStringList lines = received.split("\\n");
    QCOMPARE(lines.takeLast(), QString());
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("ligne %1").arg(i);
    for (QString &line : lines)
        line = line.mid(line.indexOf("** ") + 3);
    QCOMPARE(lines, expected);
    QVERIFY(events().contains("[WEBSOCKET DEBUG LIVE]"));
    // Prints how many messages carried the 3000 lines.
    qDebug() << count << "lines in" << messages << "messages";
}

QTEST_GUILESS_MAIN(TestCommandChannel)
#include "tst_commandchannel.moc"
