#include "classtcpserver.h"
#include "classversion.h"
#include "commandframepeer.h"
#include "lanprobeaddresses.h"
#include "listnetworkdevices.h"
#include "synchroreplies.h"
#include "tempdatadir.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// leftJustified pads with spaces but never cuts, so text longer than width keeps its full length
// and pushes every later field along.
QByteArray padded(const QString &text, int width)
{
    return text.leftJustified(width).toUtf8();
}

// Builds the G reply payload out of fixed-width fields (10, 20, 20, 20, 10, 30, 40, 40, 40
// characters), with the mode appended unpadded. When every field fits, the mode starts at
// character 230. The 20-wide "K4" field is the value that findsThePlayersByTheirOwnReplies expects
// to stand in for an empty name.
QByteArray identityData(const QString &serial, const QString &name, const QString &mode)
{
    return padded(serial, 10) + padded("shop", 20) + padded("Korvo", 20) + padded("K4", 20) + padded("V2.10", 10)
           + padded("", 30) + padded("", 40) + padded("https://server.test/", 40) + padded(name, 40)
           + mode.toUtf8();
}

struct Status
{
    int playlist, slide, elapsedMs;
};

// Builds a D payload: "0", then the playlist and slide as two digits each, the elapsed time as
// eight digits, then a fixed tail. For example {3, 7, 4321} gives "0" "03" "07" "00004321"
// followed by the tail, 38 characters in all. rightJustified never cuts, so slide 100 takes three
// digits, which is the case the "slide 100" row reads back.
QByteArray statusData(const Status &s)
{
    return "0" + QByteArray::number(s.playlist).rightJustified(2, '0')
           + QByteArray::number(s.slide).rightJustified(2, '0')
           + QByteArray::number(s.elapsedMs).rightJustified(8, '0') + "311100000100" + "0000" + "00000000" + "1";
}

// Another player as the master sees it: answers G with its identity and D
// with the next of its statuses (going round them), and keeps every frame
// it is sent.
class FakePlayer : public QObject
{
public:
    QByteArray identity;
    QByteArray identityLine; // sent instead of the identity frame when set
    QList<Status> statuses;
    // Every request parsed from the master, in the order it arrived, replies to G and D included.
    QList<CommandFramePeer::Reply> received;

    // The slot is connected before listening, so no early connection is missed.
    bool listen(const QHostAddress &address, quint16 port)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, then reads each socket on its own readyRead.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
        return m_server.listen(address, port);
    }

    // Data of every received frame carrying this letter, oldest first.
    QByteArrayList sent(char letter) const
    {
        QByteArrayList data;
        for (const auto &reply : received) {
            if (reply.letter == letter)
                data << reply.data;
        }
        return data;
    }

private:
    void read(QTcpSocket *socket)
    {
        // Only whole lines are handled. A partial line stays in the socket until the next
        // readyRead completes it.
        while (socket->canReadLine()) {
            const auto request = CommandFramePeer::parse(socket->readLine().trimmed());
            received << request;
            if (request.letter == 'G')
                socket->write(identityLine.isEmpty() ? CommandFramePeer::frame('G', identity) + '\n' : identityLine);
            // With no statuses the player stays silent on D, which is how a test makes a player
            // stop answering. m_status goes round the list: for {other, other, a}, the third D
            // gets a and the fourth gets other again.
            if (request.letter == 'D' && !statuses.isEmpty())
                socket->write(CommandFramePeer::frame('D', statusData(statuses.at(m_status++ % statuses.size())))
                              + '\n');
        }
    }

    QTcpServer m_server;
    // Index of the next status to send. It only grows and is wrapped by the modulo.
    int m_status = 0;
};

// The status the master's own command server reports.
void setStatus(classTcpServer &server, const Status &s)
{
    // Writes into the master's own server state, so that its status reply to the search carries
    // these values.
    server.state().playlist = s.playlist;
    server.state().slide = s.slide;
    server.state().elapsedMs = s.elapsedMs;
}

// Only the IP of each entry is set. The default flags make an interface that is up and running but
// not a loopback.
LanInterface lan(const QString &name, std::initializer_list<const char *> ips,
                 QNetworkInterface::InterfaceFlags flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning)
{
    LanInterface i;
    i.name = name;
    i.readableName = name;
    i.flags = flags;
    for (const char *ip : ips) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(ip)));
        i.entries << e;
    }
    return i;
}

// Hosts 1 to 255 after the prefix: the probe list a test row expects for one network, including
// the interface's own address.
QStringList network(const QString &prefix)
{
    QStringList all;
    for (int host = 1; host <= 255; ++host)
        all << prefix + QString::number(host);
    return all;
}

} // namespace

// Both types travel through QTest columns and QFETCH, which need them registered as metatypes.
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(LanInterface)

class TestListNetworkDevices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void probeAddresses_data();
    void probeAddresses();
    void statusReplies_data();
    void statusReplies();

    void waitsBeforeTheSearch();
    void noAddressEndsTheSearch();
    void findsThePlayersByTheirOwnReplies();
    void synchronisation_data();
    void synchronisation();

private:
    // The master's own server on 127.0.0.2 and fake players on 127.0.0.3-4,
    // all on one port; 127.0.0.5 holds nothing.
    bool startPlayers();
    ListNetworkDevices *startMaster();

    TempDataDir *m_dir = nullptr;
    classTcpServer *m_own = nullptr;
    FakePlayer *m_players[2] = {};
    // The free port m_own got from the system. Both fake players listen on it too.
    quint16 m_port = 0;
};

void TestListNetworkDevices::init()
{
    m_dir = new TempDataDir;
    m_dir->dataFile("DATA/BOX.orvik");
    classVersion::TELECOMMANDE = QStringLiteral("4");
    classVersion::NOMPLAYER = QStringLiteral("Vitrine");
}

// m_dir goes last, so the servers stop before their data directory is removed.
void TestListNetworkDevices::cleanup()
{
    delete m_own;
    m_own = nullptr;
    for (FakePlayer *&player : m_players) {
        delete player;
        player = nullptr;
    }
    delete m_dir;
    m_dir = nullptr;
}

bool TestListNetworkDevices::startPlayers()
{
    // One port free on the three addresses; another test may take it between
    // the probe and the listen, so try a few.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Deleting the old objects frees their listening sockets before the next attempt. On the
        // first pass the players are null, and deleting null does nothing.
        delete m_own;
        for (FakePlayer *&player : m_players) {
            delete player;
            player = new FakePlayer;
        }
        m_own = new classTcpServer;
        // The address must be set before startServer. Port 0 lets the system pick a free port.
        m_own->setListenAddress(QHostAddress(QStringLiteral("127.0.0.2")));
        m_own->startServer(0);
        if (!m_own->isListening())
            continue;
        m_port = m_own->serverPort();
        if (m_players[0]->listen(QHostAddress(QStringLiteral("127.0.0.3")), m_port)
            && m_players[1]->listen(QHostAddress(QStringLiteral("127.0.0.4")), m_port))
            return true;
    }
    // Twenty failed attempts in a row mean the test cannot run.
    return false;
}

ListNetworkDevices *TestListNetworkDevices::startMaster()
{
    // The search's connection and identity waits stay as designed: a player
    // that answers after them is never found, however slowly the machine ran.
    // A status that comes late is asked for again at the next check.
    ListNetworkDevices::Timing timing;
    // A short start delay lets the search begin at once. Checks run 50 ms apart, and a status
    // reply is waited for up to 2 s.
    timing.startDelayMs = 10;
    timing.checkPauseMs = 50;
    timing.statusWaitMs = 2000;
    const QStringList addresses{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    // A fixed list stands in for ListNetworkDevices::systemAddresses, so only the loopback servers
    // are probed.
    return new ListNetworkDevices([addresses] { return addresses; }, m_port, timing, m_own);
}

void TestListNetworkDevices::probeAddresses_data()
{
    QTest::addColumn<QList<LanInterface>>("interfaces");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("one network, device included")
        << QList<LanInterface>{lan("eth0", {"192.168.1.20", "fe80::1"})} << network("192.168.1.")
        << "Interface Name:eth0";
    // Two addresses on one network yield its 255 hosts once, followed by the second network. The
    // log must still name the second address.
    QTest::newRow("two addresses of one network probe it once")
        << QList<LanInterface>{lan("eth0", {"192.168.1.20", "192.168.1.21"}), lan("wlan0", {"10.0.0.7"})}
        << network("192.168.1.") + network("10.0.0.") << "192.168.1.21";
    QTest::newRow("ipsec and pdp_ip0 skipped")
        << QList<LanInterface>{lan("ipsec0", {"10.1.1.1"}), lan("pdp_ip0", {"10.2.2.2"}), lan("eth1", {"172.16.4.9"})}
        << network("172.16.4.") << "Exclusion de l'interface ipsec ou pdp_ip0";
    // lo is dropped for its loopback flag, eth2 for lacking IsRunning, and eth3 for having only
    // IPv6. The list is empty and no log line is checked.
    QTest::newRow("loopback, down and IPv6-only left out")
        << QList<LanInterface>{lan("lo", {"127.0.0.1"},
                                   QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                       | QNetworkInterface::IsLoopBack),
                               lan("eth2", {"192.168.9.9"}, QNetworkInterface::IsUp), lan("eth3", {"fe80::2"})}
        << QStringList() << QString();
}

void TestListNetworkDevices::probeAddresses()
{
    QFETCH(QList<LanInterface>, interfaces);
    QFETCH(QStringList, addresses);
    QFETCH(QString, logLine);
    QStringList log;
    QCOMPARE(lanProbeAddresses(interfaces, &log), addresses);
    // On failure the whole log is printed, so the missing line can be looked for.
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.join('\n')));
}

void TestListNetworkDevices::statusReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("playlist");
    QTest::addColumn<int>("slide");
    QTest::addColumn<int>("elapsed");

    // Prefixes D and the data length as two uppercase hex digits, with no framing bytes. A
    // statusData payload is 38 characters long, giving "D26".
    const auto reply = [](const QByteArray &data) { return QString::fromUtf8("D" + QByteArray::number(data.size(), 16).toUpper().rightJustified(2, '0') + data); };
    QTest::newRow("usual") << reply(statusData({3, 7, 4321})) << true << 3 << 7 << 4321;
    QTest::newRow("slide 100") << reply(statusData({1, 100, 2500})) << true << 1 << 100 << 2500;
    const QByteArray tail = "311100000100" "0000" "00000000" "1";
    // Cut as "0", "00", "-1", "00001234": a negative slide is accepted as -1.
    QTest::newRow("no slide") << reply("000-100001234" + tail) << true << 0 << -1 << 1234;
    // Cut as "0", "-1", "05", "00000012": the playlist reads as -1.
    QTest::newRow("playlist out of range") << reply("0-10500000012" + tail) << true << -1 << 5 << 12;
    QTest::newRow("too short") << reply("00105") << false << 0 << 0 << 0;
    // The playlist field "ab" is not a number, so the whole reply is refused.
    QTest::newRow("not numbers") << reply("0ab0500000012" + tail) << false << 0 << 0 << 0;
}

void TestListNetworkDevices::statusReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, readable);
    synchroreplies::Status status;
    QCOMPARE(synchroreplies::parseStatus(reply, &status), readable);
    if (!readable)
        return;
    QFETCH(int, playlist);
    QFETCH(int, slide);
    QFETCH(int, elapsed);
    QCOMPARE(status.playlist, playlist);
    QCOMPARE(status.slide, slide);
    QCOMPARE(status.elapsedMs, elapsed);
}

void TestListNetworkDevices::waitsBeforeTheSearch()
{
    bool asked = false;
    // The port is never used, because the address callback yields nothing.
    ListNetworkDevices devices([&asked] {
        asked = true;
        return QStringList();
    }, 1, ListNetworkDevices::Timing());
    // A single event pass is not enough for the search to start under the default timing: the
    // callback has not run and no message is set.
    QCoreApplication::processEvents();
    QVERIFY(!asked);
    QCOMPARE(devices.getMessage(), QString());
}

void TestListNetworkDevices::noAddressEndsTheSearch()
{
    ListNetworkDevices::Timing timing;
    timing.startDelayMs = 10;
    ListNetworkDevices devices([] { return QStringList(); }, 1, timing);
    QTRY_COMPARE(devices.getMessage(), QStringLiteral("Aucun appareil compatible trouvé"));
    // With no address at all, the search goes straight to index 110 and the "nothing found"
    // message.
    QCOMPARE(devices.getIndiceRecherche(), 110);
}

void TestListNetworkDevices::findsThePlayersByTheirOwnReplies()
{
    QVERIFY(startPlayers());
    // A player of another mode and one whose reply is damaged are left out,
    // and neither shifts the others' identities.
    m_players[0]->identity = identityData("S3", "Caisse", "1");
    // A framed G line far too short to hold an identity.
    m_players[1]->identityLine = "\x02G05hello00\x03\n";
    ListNetworkDevices *master = startMaster();
    // These tests take an index of 7 or more to mean that the search results are ready. 20 s
    // covers slow machines.
    QTRY_COMPARE_WITH_TIMEOUT(master->getIndiceRecherche() >= 7, true, 20000);
    QCOMPARE(master->syncList(), QStringList{"127.0.0.2"});
    QCOMPARE(master->getNameList(), QStringList{"Vitrine;NULL;NULL;127.0.0.2"});

    // Both fine: the names follow their senders, the model stands in for an
    // empty name.
    QVERIFY(startPlayers());
    m_players[0]->identity = identityData("S3", "", "5");
    m_players[1]->identity = identityData("S4", "Rayon", "5");
    master = startMaster();
    QTRY_COMPARE_WITH_TIMEOUT(master->getIndiceRecherche() >= 7, true, 20000);
    // Replies arrive in no fixed order, so both lists are sorted before comparing.
    QStringList synchronised = master->syncList();
    synchronised.sort();
    QCOMPARE(synchronised, (QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    QStringList names = master->getNameList();
    names.sort();
    QCOMPARE(names, (QStringList{"K4;S3;V2.10;127.0.0.3", "Rayon;S4;V2.10;127.0.0.4",
                                 "Vitrine;NULL;NULL;127.0.0.2"}));
}

void TestListNetworkDevices::synchronisation_data()
{
    // The statuses of the master and two players for successive checks
    // (going round), and what the master must send.
    QTest::addColumn<QList<Status>>("own");
    QTest::addColumn<QList<Status>>("first");
    QTest::addColumn<QList<Status>>("second");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QByteArray>("data");

    // late is 900 ms behind a and counts as in step. far is 4000 ms apart and draws K with the
    // master's synchro time. other is on another slide and draws Y.
    const Status a{2, 5, 10000}, late{2, 5, 10900}, other{2, 6, 10000}, far{2, 5, 14000};
    QTest::newRow("in step") << QList<Status>{a} << QList<Status>{late} << QList<Status>{a} << char(0)
                             << QByteArray();
    QTest::newRow("another slide") << QList<Status>{a} << QList<Status>{a} << QList<Status>{other} << 'Y'
                                   << QByteArray("10000");
    QTest::newRow("4000 ms apart") << QList<Status>{a} << QList<Status>{far} << QList<Status>{a} << 'K'
                                   << QByteArray("2345");
    // Two out-of-step checks followed by one in step bring no order.
    QTest::newRow("out twice then in step") << QList<Status>{a} << QList<Status>{other, other, a}
                                            << QList<Status>{a} << char(0) << QByteArray();
    // The second player has no statuses, so it stops answering. The first one's playlist differs,
    // so Y is still sent.
    QTest::newRow("other playlist for one of two") << QList<Status>{a} << QList<Status>{{3, 5, 10000}}
                                                   << QList<Status>() << 'Y' << QByteArray("10000");
}

void TestListNetworkDevices::synchronisation()
{
    QFETCH(QList<Status>, own);
    QFETCH(QList<Status>, first);
    QFETCH(QList<Status>, second);
    QFETCH(char, letter);
    QFETCH(QByteArray, data);

    QVERIFY(startPlayers());
    setStatus(*m_own, own.first());
    m_players[0]->identity = identityData("S3", "Caisse", "5");
    m_players[0]->statuses = first;
    m_players[1]->identity = identityData("S4", "Rayon", "5");
    m_players[1]->statuses = second; // none: it stops answering
    // Orders aimed at the master itself arrive as signals of its own server, not as frames.
    QSignalSpy slideOrders(m_own, &classTcpServer::signalPlaylistSlide);
    QSignalSpy videoOrders(m_own, &classTcpServer::signalVideoSynchro);
    ListNetworkDevices *master = startMaster();
    // 2345 is the position a K order carries, in its data and in signalVideoSynchro.
    master->slotSynchroTime(2345);

    // A letter of char(0) marks a row that expects no order at all.
    if (letter) {
        // Every synchronisable player gets it, the master included.
        for (FakePlayer *player : m_players)
            QTRY_VERIFY_WITH_TIMEOUT(player->sent(letter).contains(data), 60000);
        if (letter == 'Y') {
            QTRY_VERIFY_WITH_TIMEOUT(!slideOrders.isEmpty(), 10000);
            QCOMPARE(slideOrders.first(), (QVariantList{1, 0, 0}));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!videoOrders.isEmpty(), 10000);
            QCOMPARE(videoOrders.first(), QVariantList{2345});
        }
    } else {
        // Six checks of the first player without an order.
        QTRY_VERIFY_WITH_TIMEOUT(m_players[0]->sent('D').size() >= 6, 60000);
    }
    for (FakePlayer *player : m_players) {
        // A Y row must send no K, and a K row must send no Y. A row with no letter checks for
        // neither K nor Y.
        const QByteArrayList wrong = letter == 'Y' ? player->sent('K') : player->sent('Y');
        QVERIFY(wrong.isEmpty());
        if (!letter)
            QVERIFY(player->sent('K').isEmpty());
    }
}

QTEST_MAIN(TestListNetworkDevices)
#include "tst_listnetworkdevices.moc"
