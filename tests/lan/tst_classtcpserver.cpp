#include "classtcpserver.h"
#include "classversion.h"
#include "commandframe.h"
#include "commandframepeer.h"
#include "fakebin.h"
#include "logcatcher.h"
#include "makerconfig.h"
#include "peercheck.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Right-pads with spaces to width bytes, the fixed-width field layout of the replies. Longer text
// comes back whole rather than cut, so a field that overflows shows up in the comparison.
QByteArray padded(const QByteArray &text, int width)
{
    return text.leftJustified(width, ' ', false);
}

// Builds an interface address with its netmask, the input that peercheck::isAllowed tests a peer
// against.
QNetworkAddressEntry entry(const char *ip, const char *mask)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(QString::fromLatin1(ip)));
    e.setNetmask(QHostAddress(QString::fromLatin1(mask)));
    return e;
}

} // namespace

class TestClassTcpServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void secondInstanceAsksToClose();
    void answersFramesAndLinesInOrder();
    void keepsASplitFrameUntilItsEnd();
    void unfinishedFrameGivesWayToTheNext();
    void badChecksumGetsNoReplyAndKeepsTheConnection();
    void boxLineDumpsKeysThenValues();
    void repliesGoOnlyToTheRequester();
    void dropsClientsOverTheBound();
    void peerCheck_data();
    void peerCheck();

    void identityReply();
    void identityOfAMissingBoxFile();
    void systemReply();
    void settingsRepliesCountBytes();
    void statusReply();
    void pagesTheLists();
    void supportReply();
    void gateOfThePlayerLetters_data();
    void gateOfThePlayerLetters();
    void playerLettersEmit();
    void addressSettingsWrite();
    void wifiAndScreenWrite_data();
    void wifiAndScreenWrite();
    void remoteControlSendsBackWhatItRead();
    void systemWrite();
    void restartLetters_data();
    void restartLetters();
    void restartThroughTheCompanion();
    void unknownLetterGetsNoReply();

private:
    // A server on 127.0.0.1 at a free port and a peer connected to it.
    bool start();
    CommandFramePeer *connectPeer();

    TempDataDir *m_dir = nullptr;
    classTcpServer *m_server = nullptr;
    // Owns every peer made by connectPeer, including any whose connection failed; m_peer is the
    // first of them.
    QList<CommandFramePeer *> m_peers;
    CommandFramePeer *m_peer = nullptr;
    std::unique_ptr<LogCatcher> m_log;
};

void TestClassTcpServer::init()
{
    m_log = std::make_unique<LogCatcher>();
    m_dir = new TempDataDir;
    // The classVersion values are reset on each run because several tests change them, and the
    // identity reply ends with TELECOMMANDE.
    m_dir->dataFile("DATA/BOX.orvik"); // the device's DATA folder
    classVersion::TELECOMMANDE = QStringLiteral("2");
    classVersion::NOMPLAYER = QStringLiteral("Vitrine");
    QVERIFY(start());
}

void TestClassTcpServer::cleanup()
{
    qDeleteAll(m_peers);
    m_peers.clear();
    m_peer = nullptr;
    delete m_server;
    m_server = nullptr;
    delete m_dir;
    m_dir = nullptr;
    m_log.reset();
}

bool TestClassTcpServer::start()
{
    // Port 0 lets the system pick a free port, which serverPort() reports afterwards.
    m_server = new classTcpServer;
    m_server->setListenAddress(QHostAddress::LocalHost);
    m_server->startServer(0);
    if (!m_server->isListening())
        return false;
    m_peer = connectPeer();
    return m_peer != nullptr;
}

CommandFramePeer *TestClassTcpServer::connectPeer()
{
    auto *peer = new CommandFramePeer;
    // Stored before connecting, so cleanup deletes the peer even when connectTo fails and nullptr
    // is returned.
    m_peers << peer;
    return peer->connectTo(m_server->serverPort()) ? peer : nullptr;
}

void TestClassTcpServer::secondInstanceAsksToClose()
{
    // Binding the port the fixture's server already holds must fail. The server is expected to
    // take that as another running instance: it emits signalCloseApps once, logs the warning and
    // does not listen.
    classTcpServer second;
    second.setListenAddress(QHostAddress::LocalHost);
    QSignalSpy close(&second, &classTcpServer::signalCloseApps);
    second.startServer(m_server->serverPort());
    QVERIFY(!second.isListening());
    QCOMPARE(close.size(), 1);
    QVERIFY(m_log->contains(
        "ATTENTION: Une autre execution est déjà en cours-> Nous devons terminer cette execution!!!"));
    // The first server is left untouched and still answers.
    QCOMPARE(m_peer->request('D').letter, 'D');
}

void TestClassTcpServer::answersFramesAndLinesInOrder()
{
    // Two frames on one line, then two lines in one packet, sent at once.
    m_peer->send(CommandFramePeer::frame('G') + CommandFramePeer::frame('D') + "\n" + CommandFramePeer::frame('I')
                 + "\n" + CommandFramePeer::frame('F') + "\n");
    // One reply per frame in the order sent, whatever the line breaks between them.
    for (char letter : {'G', 'D', 'I', 'F'}) {
        const auto reply = m_peer->nextReply();
        QVERIFY(reply.valid);
        QCOMPARE(reply.letter, letter);
    }
    // A frame without a line end is answered too.
    m_peer->send(CommandFramePeer::frame('A'));
    QCOMPARE(m_peer->nextReply().data, QByteArray("END"));
}

void TestClassTcpServer::keepsASplitFrameUntilItsEnd()
{
    const QByteArray frame = CommandFramePeer::frame('D');
    // The A frame is answered while the first four bytes of D wait in the server's buffer; once
    // the rest and the line end arrive, D is answered and pendingBytes is back to 0.
    m_peer->send(CommandFramePeer::frame('A') + frame.left(4));
    QCOMPARE(m_peer->nextReply().letter, 'A');
    QTRY_COMPARE(m_server->pendingBytes(), 4);
    m_peer->send(frame.mid(4) + "\n");
    QCOMPARE(m_peer->nextReply().letter, 'D');
    QCOMPARE(m_server->pendingBytes(), 0);
}

void TestClassTcpServer::unfinishedFrameGivesWayToTheNext()
{
    // A T frame that lost its end, then a good request in a later read.
    m_peer->send("\x02T0Aabc");
    // All seven bytes stay buffered while no end comes. When the next frame starts they are
    // dropped and logged once through lostFrameText(7), and D is still answered.
    QTRY_COMPARE(m_server->pendingBytes(), 7);
    m_peer->send(CommandFramePeer::frame('D') + "\n");
    const auto reply = m_peer->nextReply();
    QVERIFY(reply.valid);
    QCOMPARE(reply.letter, 'D');
    QCOMPARE(m_server->pendingBytes(), 0);
    QCOMPARE(m_log->messages().filter(CommandFrame::lostFrameText(7)).size(), 1);
}

void TestClassTcpServer::badChecksumGetsNoReplyAndKeepsTheConnection()
{
    QSignalSpy messages(m_server, &classTcpServer::SignalMessage);
    QByteArray bad = CommandFramePeer::frame('G');
    // Changing one character of the G frame makes its checksum fail. The failure is reported
    // through SignalMessage and the log, and no reply goes out.
    bad[5] = bad[5] == '0' ? '1' : '0';
    m_peer->send(bad + CommandFramePeer::frame('D') + "\n");
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages.at(0).at(0).toString().contains("ERREUR011"));
    QVERIFY(m_log->contains("ERREUR011: le Checksum du message n'est pas correct."));
    // The frame after the bad one was dropped: the next reply is to the next request.
    QCOMPARE(m_peer->request('A').letter, 'A');
}

void TestClassTcpServer::boxLineDumpsKeysThenValues()
{
    // The box file holds a row of keys and a row of values. A plain BOX line, even with leading
    // spaces and CRLF, gets each key and then each value as a line of its own.
    QVERIFY(writeParamFileCrypt({{"NUMEROSERIE", "ACCOUNT"}, {"A1234", "shop"}}, "DATA/BOX.orvik"));
    m_peer->send("  BOX\r\n");
    QByteArray line;
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(m_peer->nextLine(&line));
        lines << QString::fromUtf8(line);
    }
    QCOMPARE(lines, QStringList({"NUMEROSERIE", "ACCOUNT", "A1234", "shop"}));
}

void TestClassTcpServer::repliesGoOnlyToTheRequester()
{
    CommandFramePeer *other = connectPeer();
    QVERIFY(other);
    other->sendFrame('I');
    m_peer->sendFrame('G');
    QCOMPARE(other->nextReply().letter, 'I');
    QCOMPARE(m_peer->nextReply().letter, 'G');
    // Nothing of the other's traffic is queued behind.
    QCOMPARE(m_peer->request('L').letter, 'L');
    QCOMPARE(other->request('F').letter, 'F');
}

void TestClassTcpServer::dropsClientsOverTheBound()
{
    // Starts at 1 because m_peer already holds one of the MaxClients places; each client accepted
    // here must also be served.
    for (int i = 1; i < classTcpServer::MaxClients; ++i) {
        CommandFramePeer *peer = connectPeer();
        QVERIFY(peer);
        QCOMPARE(peer->request('F').letter, 'F'); // accepted and served
    }
    // The client past the bound still connects at TCP level but is closed by the server, which
    // logs the refusal.
    CommandFramePeer *extra = connectPeer();
    QVERIFY(extra);
    QVERIFY(extra->waitForClosed());
    QVERIFY(m_log->anyContains("Connexion refusée, trop de clients"));
    // Deleting two peers closes their sockets. The test waits for the log entry so that the server
    // has counted the departure before the next connect.
    delete m_peers.takeLast();
    delete m_peers.takeLast(); // a place frees up when a client leaves
    QTRY_VERIFY(m_log->anyContains("Déconnecté:"));
    CommandFramePeer *late = connectPeer();
    QVERIFY(late);
    QCOMPARE(late->request('A').letter, 'A');
}

void TestClassTcpServer::peerCheck_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("other loopback") << "127.0.0.5" << true;
    QTest::newRow("ipv6 loopback") << "::1" << true;
    QTest::newRow("same network") << "192.168.1.77" << true;
    QTest::newRow("mapped, same network") << "::ffff:192.168.1.77" << true;
    QTest::newRow("second network") << "10.20.30.40" << true;
    QTest::newRow("next network") << "192.168.2.1" << false;
    QTest::newRow("outside") << "8.8.8.8" << false;
    QTest::newRow("mapped outside") << "::ffff:8.8.8.8" << false;
    QTest::newRow("ipv6 outside") << "2001:db8::1" << false;
}

void TestClassTcpServer::peerCheck()
{
    QFETCH(QString, peer);
    QFETCH(bool, allowed);
    const QList<QNetworkAddressEntry> networks = {entry("192.168.1.10", "255.255.255.0"),
                                                  entry("10.20.0.1", "255.255.0.0"), entry("172.16.0.1", "0.0.0.0")};
    QCOMPARE(peercheck::isAllowed(QHostAddress(peer), networks), allowed);
}

void TestClassTcpServer::identityReply()
{
    // Seven box fields, then the association name and the domain, make 10+20+20+20+10+10+10+40+40
    // = 180 bytes.
    QVERIFY(writeParamFileCrypt({{"NUMEROSERIE", "ACCOUNT", "MARQUE", "MODELE", "VERSION", "CODE AGENCE", "SHORTCODE"},
                                 {"A1234", "shop", "Korvo", "K4", "V2.10", "12", "XY9"}},
                                "DATA/BOX.orvik"));
    classVersion::NOMCOMPTEASSOCIATION = "Boutique";
    classVersion::NOMDEDOMAINE = "https://server.test/";
    const QByteArray fixed = padded("A1234", 10) + padded("shop", 20) + padded("Korvo", 20) + padded("K4", 20)
                             + padded("V2.10", 10) + padded("12", 10) + padded("XY9", 10) + padded("Boutique", 40)
                             + padded("https://server.test/", 40);

    // A player name of 40 characters is cut to 37 plus three dots, while one of 39 is padded to
    // 40. The remote-control mode 2 from init ends the reply, so 180 + 40 + 1 = 221 bytes.
    const QString forty = QString(40, 'n');
    const QString thirtyNine = QString(39, 'n');
    classVersion::NOMPLAYER = forty;
    auto reply = m_peer->request('G');
    QCOMPARE(reply.data, fixed + QByteArray(37, 'n') + "..." + "2");
    QCOMPARE(reply.data.size(), 221);
    classVersion::NOMPLAYER = thirtyNine;
    reply = m_peer->request('G');
    QCOMPARE(reply.data, fixed + QByteArray(39, 'n') + " " + "2");
}

void TestClassTcpServer::identityOfAMissingBoxFile()
{
    QVERIFY(writeParamFileCrypt({{"NUMEROSERIE"}, {"A1234"}}, "DATA/BOX.orvik"));
    QVERIFY(m_peer->request('G').data.startsWith("A1234"));
    // Without the box file, each of the first seven fields reads NULL, 100 bytes in all.
    QFile::remove(m_dir->dataDir() + "DATA/BOX.orvik");
    const QByteArray data = m_peer->request('G').data;
    QCOMPARE(data.left(100), padded("NULL", 10) + padded("NULL", 20) + padded("NULL", 20) + padded("NULL", 20)
                                 + padded("NULL", 10) + padded("NULL", 10) + padded("NULL", 10));
}

void TestClassTcpServer::systemReply()
{
    classVersion::SYSTEM = "ubuntu";
    classVersion::NOMDEDOMAINEPRODUCTION = "https://prod.test/";
    classVersion::WEBSOCKET = "wss://ws.test/";
    QVERIFY(setParam("IpCamera", "192.168.1.50", "DATA/IVREL.txt"));
    const QByteArray data = m_peer->request('H').data;
    // 180 bytes: 20 of system name, then 20 of a local address that may be blank but never
    // link-local. The next 40 are not checked here. Then come 20 of the camera address from
    // DATA/IVREL.txt and 40 each of production domain and WebSocket.
    QCOMPARE(data.size(), 180);
    QCOMPARE(data.left(20), padded("ubuntu", 20));
    const QString ip = QString::fromUtf8(data.mid(20, 20)).trimmed();
    QVERIFY(ip.isEmpty() || !QHostAddress(ip).isNull());
    QVERIFY(!ip.startsWith("169.254."));
    QCOMPARE(data.mid(80), padded("192.168.1.50", 20) + padded("https://prod.test/", 40) + padded("wss://ws.test/", 40));
}

void TestClassTcpServer::settingsRepliesCountBytes()
{
    QVERIFY(setParam("IP_MODE", "FIXE", "DATA/NETWORK.txt"));
    QVERIFY(setParam("ADRESS_IP", "192.168.1.20", "DATA/NETWORK.txt"));
    auto data = m_peer->request('I').data;
    QCOMPARE(data, padded("FIXE", 10) + padded("192.168.1.20", 20) + padded("NULL", 20) + padded("NULL", 20)
                       + padded("NULL", 20));

    const QString ssid = QString::fromUtf8("Café=Wi-Fi");
    QVERIFY(setParam("SSIDCACHE", "FALSE", "DATA/NETWORK.txt"));
    QVERIFY(setParam("#011#", ssid, "DATA/NETWORK.txt"));
    QVERIFY(setParam("#012#", "secret pass", "DATA/NETWORK.txt"));
    QVERIFY(setParam("#300#", "1", "DATA/SCREEN.txt"));
    QVERIFY(setParam("#LARGEUR#", "1920", "DATA/SCREEN.txt"));
    const auto reply = m_peer->request('J');
    QVERIFY(reply.valid);
    // Padded by characters: the accented letter makes the field one byte longer.
    QCOMPARE(reply.data, padded("FALSE", 5) + padded(ssid.toUtf8(), 51) + padded("secret pass", 100) + padded("1", 5)
                             + padded("1920", 10) + padded("NULL", 10));
    // 5 + 51 + 100 + 5 + 10 + 10 = 181. Café=Wi-Fi has 10 characters but 11 UTF-8 bytes, so its
    // 50-character field takes 51 bytes.
    QCOMPARE(reply.data.size(), 181);
    // No log line may hold the password.
    for (const QString &line : m_log->messages())
        QVERIFY2(!line.contains("secret pass"), qPrintable(line));
}

void TestClassTcpServer::statusReply()
{
    const QByteArray initial("0" "00" "00" "00000000" "3" "1" "1" "100" "000" "100" "00" "00" "00000000" "1");
    // The reply before any status slot has run is 38 bytes long.
    QCOMPARE(initial.size(), 38);
    QCOMPARE(m_peer->request('D').data, initial);

    // slotStatus is called first with true and then with false. The expected reply still starts
    // with 1 and the next D starts with 0, so the true call is reported once. Numbers are
    // zero-padded to their widths: 55 becomes 055, and 99 becomes 00000099.
    m_server->slotStatus(true, 100, 100, 1234, 1, 0, 2, 55, 7, 80);
    m_server->slotStatus(false, 100, 100, 1234, 1, 0, 2, 55, 7, 80);
    m_server->slotStatusMusic(4, -1, 99, 0);
    QCOMPARE(m_peer->request('D').data,
             QByteArray("1" "-1" "100" "00001234" "1" "0" "2" "055" "007" "080" "04" "-1" "00000099" "0"));
    QVERIFY(m_peer->request('D').data.startsWith("0-1"));
}

void TestClassTcpServer::pagesTheLists()
{
    // Three playlists but only two priorities. B gives one playlist per request, the third padded
    // to 60 with no priority, then END, then starts again from the first.
    m_server->slotPlaylistName({"Matin", "Soir", "Nuit"}, {"1", "2"},
                               {{"s0a", "s0b"}, {"s1a"}, {"s2a"}});
    QCOMPARE(m_peer->request('B').data, padded("Matin", 50) + padded("1", 10));
    QCOMPARE(m_peer->request('B').data, padded("Soir", 50) + padded("2", 10));
    QCOMPARE(m_peer->request('B').data, padded("Nuit", 60)); // no priority for it
    QCOMPARE(m_peer->request('B').data, QByteArray("END"));
    QCOMPARE(m_peer->request('B').data, padded("Matin", 50) + padded("1", 10));

    // C restarts B; its own index runs over the requested playlist.
    QCOMPARE(m_peer->request('C', "00").data, QByteArray("s0a"));
    QCOMPARE(m_peer->request('B').data, padded("Matin", 50) + padded("1", 10));
    QCOMPARE(m_peer->request('C', "00").data, QByteArray("s0a")); // B reset C
    QCOMPARE(m_peer->request('C', "00").data, QByteArray("s0b"));
    QCOMPARE(m_peer->request('C', "00").data, QByteArray("END"));
    QCOMPARE(m_peer->request('C', "05").data, QByteArray("END"));
    QCOMPARE(m_peer->request('C', "-1").data, QByteArray("END"));

    // With no message, A gives END. Once a message is set, A alternates between the message and
    // END.
    QCOMPARE(m_peer->request('A').data, QByteArray("END"));
    m_server->slotMessageBluetooth({"Réseau OK"});
    QCOMPARE(m_peer->request('A').data, QString("Réseau OK").toUtf8());
    QCOMPARE(m_peer->request('A').data, QByteArray("END"));
    QCOMPARE(m_peer->request('A').data, QString("Réseau OK").toUtf8());

    // E pages through the SSID list and finishes with END.
    m_server->slotListSsid({"wifi1", "wifi2"});
    QCOMPARE(m_peer->request('E').data, QByteArray("wifi1"));
    QCOMPARE(m_peer->request('E').data, QByteArray("wifi2"));
    QCOMPARE(m_peer->request('E').data, QByteArray("END"));

    // An entry over 255 bytes is not sent, and the index still moves on.
    QSignalSpy messages(m_server, &classTcpServer::SignalMessage);
    // The 300-character entry is over the 255-byte limit, so ERREUR007 is signalled and no reply
    // goes out. The next E still gets the second entry.
    m_server->slotListSsid({QString(300, 'x'), "short"});
    m_peer->sendFrame('E');
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages.at(0).at(0).toString().contains("ERREUR007"));
    QCOMPARE(m_peer->request('E').data, QByteArray("short"));
}

void TestClassTcpServer::supportReply()
{
    // -1 comes first and '0 ' on the next request. After slotSavFromWebSocket the number is padded
    // to two characters and the link follows, so 5 gives '5 ' and 123 runs over as '123u'.
    // slotWebSocket(0) brings back -1, 1 brings back '0 ', and 2 is ignored.
    QCOMPARE(m_peer->request('F').data, QByteArray("-1"));
    QCOMPARE(m_peer->request('F').data, QByteArray("0 "));
    m_server->slotSavFromWebSocket(5, "https://support.test/x");
    QCOMPARE(m_peer->request('F').data, QByteArray("5 https://support.test/x"));
    m_server->slotSavFromWebSocket(123, "u");
    QCOMPARE(m_peer->request('F').data, QByteArray("123u"));
    m_server->slotWebSocket(0);
    m_server->slotWebSocket(2); // changes nothing
    QCOMPARE(m_peer->request('F').data, QByteArray("-1"));
    m_server->slotWebSocket(1);
    QCOMPARE(m_peer->request('F').data, QByteArray("0 "));
}

void TestClassTcpServer::gateOfThePlayerLetters_data()
{
    // TELECOMMANDE is compared with 2 as text, so 10 and the empty string both count as below it;
    // only modes from 2 up let the player letters act.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("acts");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("10 compares below 2") << "10" << false;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("4") << "4" << true;
    QTest::newRow("9") << "9" << true;
}

void TestClassTcpServer::gateOfThePlayerLetters()
{
    QFETCH(QString, mode);
    QFETCH(bool, acts);
    classVersion::TELECOMMANDE = mode;
    QSignalSpy slide(m_server, &classTcpServer::signalPlaylistSlide);
    QSignalSpy actions(m_server, &classTcpServer::signalActions);
    QSignalSpy synchro(m_server, &classTcpServer::signalSynchro);
    QSignalSpy music(m_server, &classTcpServer::signalPlaylistSlideMusic);
    // Four player frames go in one read. When the mode allows them, each gets a reply, so the
    // first reply is K and four signals fire. When it does not, none is answered and the first
    // reply is to A.
    m_peer->send(CommandFramePeer::frame('K', "-1  ") + CommandFramePeer::frame('Y', "10312")
                 + CommandFramePeer::frame('R', "10312") + CommandFramePeer::frame('Z', "10050002080") + "\n");
    // The next reply tells what came before it.
    const auto reply = m_peer->request('A');
    QCOMPARE(reply.letter, acts ? 'K' : 'A');
    QCOMPARE(slide.size() + actions.size() + synchro.size() + music.size(), acts ? 4 : 0);
}

void TestClassTcpServer::playerLettersEmit()
{
    QSignalSpy slide(m_server, &classTcpServer::signalPlaylistSlide);
    QSignalSpy music(m_server, &classTcpServer::signalPlaylistSlideMusic);
    QSignalSpy actions(m_server, &classTcpServer::signalActions);
    QSignalSpy synchro(m_server, &classTcpServer::signalSynchro);
    QSignalSpy video(m_server, &classTcpServer::signalVideoSynchro);

    // K with -1 followed by spaces asks for synchro. A number emits signalVideoSynchro with its
    // value: 250, or all five digits of 12345. -1 with no padding is too short and emits nothing.
    QCOMPARE(m_peer->request('K', "-1  ").letter, 'K');
    QCOMPARE(synchro.size(), 1);
    QCOMPARE(m_peer->request('K', "250 ").letter, 'K');
    QCOMPARE(m_peer->request('K', "12345").letter, 'K'); // ten seconds and more: all digits
    QCOMPARE(m_peer->request('K', "-1").letter, 'K');     // too short: nothing
    QCOMPARE(video.size(), 2);
    QCOMPARE(video.at(0).at(0).toInt(), 250);
    QCOMPARE(video.at(1).at(0).toInt(), 12345);
    QCOMPARE(synchro.size(), 1);

    // Y 10312 is read as 1, 03, 12 and gets an empty reply. Y 203-5 gives 2, 3, 0. R 2 emits
    // signalPlaylistSlideMusic with 2, 0, 0.
    QCOMPARE(m_peer->request('Y', "10312").data, QByteArray());
    QCOMPARE(m_peer->request('Y', "203-5").letter, 'Y');
    QCOMPARE(m_peer->request('R', "2").letter, 'R');
    QCOMPARE(slide.at(0), QVariantList({1, 3, 12}));
    QCOMPARE(slide.at(1), QVariantList({2, 3, 0}));
    QCOMPARE(music.at(0), QVariantList({2, 0, 0}));

    // Z 01045003070 splits as 0, 1, 045, 003, 070 into signalActions. The same 11 characters then
    // appear at offset 14 of the D status.
    QCOMPARE(m_peer->request('Z', "01045003070").letter, 'Z');
    QCOMPARE(actions.at(0), QVariantList({0, 1, 45, 3, 70}));
    // Stored at once: the next status reports them.
    QCOMPARE(m_peer->request('D').data.mid(14, 11), QByteArray("01045003070"));
}

void TestClassTcpServer::addressSettingsWrite()
{
    QSignalSpy save(m_server, &classTcpServer::signalSaveNetworkConfig);
    // 90 bytes: a mode and four 20-byte addresses. Sent one byte short, at 89, the request still
    // emits signalSaveNetworkConfig and creates the file but writes no key. At full length, the
    // leading space of the address is trimmed.
    const QByteArray request = padded("FIXE", 10) + padded(" 192.168.1.20", 20) + padded("255.255.255.0", 20)
                               + padded("192.168.1.1", 20) + padded("8.8.8.8", 20);
    QCOMPARE(m_peer->request('S', request.left(89)).letter, 'S');
    QCOMPARE(save.size(), 1);
    QVERIFY(QFile::exists(m_dir->dataDir() + "DATA/NETWORK.txt"));
    QCOMPARE(getParam("IP_MODE", "DATA/NETWORK.txt"), QString());

    QCOMPARE(m_peer->request('S', request).letter, 'S');
    QCOMPARE(save.size(), 2);
    QCOMPARE(getParam("IP_MODE", "DATA/NETWORK.txt"), QString("FIXE"));
    QCOMPARE(getParam("ADRESS_IP", "DATA/NETWORK.txt"), QString("192.168.1.20"));
    QCOMPARE(getParam("ADRESS_DNS", "DATA/NETWORK.txt"), QString("8.8.8.8"));

    // Anything but dotted addresses is refused whole; the reply still goes out.
    for (const QByteArray &bad : {QByteArray("192.168.1.300"), QByteArray("host;reboot"), QByteArray("1.2.3.4\"x")}) {
        const QByteArray refused = padded("FIXE", 10) + padded("10.0.0.2", 20) + padded(bad, 20)
                                   + padded("10.0.0.1", 20) + padded("10.0.0.1", 20);
        QCOMPARE(m_peer->request('S', refused).letter, 'S');
    }
    QCOMPARE(getParam("ADRESS_IP", "DATA/NETWORK.txt"), QString("192.168.1.20"));
    QCOMPARE(getParam("ADRESS_MASK", "DATA/NETWORK.txt"), QString("255.255.255.0"));
}

void TestClassTcpServer::wifiAndScreenWrite_data()
{
    QTest::addColumn<QByteArray>("rotation");
    QTest::addColumn<QByteArray>("width");
    QTest::addColumn<QByteArray>("height");
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<bool>("written");
    const QByteArray shop("Shop");
    // Accepted are rotation 0 to 3, NULL or empty, and sizes that are empty, NULL or up to five
    // digits. Rotation 4, six digits, non-digits, lower-case null or a quote in the SSID refuse
    // the whole write.
    QTest::newRow("accepted") << QByteArray("3") << QByteArray("1920") << QByteArray("1080") << QByteArray("Shop  net")
                              << true;
    QTest::newRow("empty size") << QByteArray("0") << QByteArray("") << QByteArray("1080") << shop << true;
    // What J answers for keys that DATA/SCREEN.txt lacks.
    QTest::newRow("sizes absent") << QByteArray("0") << QByteArray("NULL") << QByteArray("NULL") << shop << true;
    QTest::newRow("rotation absent") << QByteArray("NULL") << QByteArray("1920") << QByteArray("1080") << shop << true;
    QTest::newRow("rotation empty") << QByteArray("") << QByteArray("1920") << QByteArray("1080") << shop << true;
    QTest::newRow("rotation 4") << QByteArray("4") << QByteArray("1920") << QByteArray("1080") << shop << false;
    QTest::newRow("six digits") << QByteArray("1") << QByteArray("192000") << QByteArray("1080") << shop << false;
    QTest::newRow("not digits") << QByteArray("1") << QByteArray("19x0") << QByteArray("1080") << shop << false;
    QTest::newRow("null in lower case") << QByteArray("1") << QByteArray("1920") << QByteArray("null") << shop
                                        << false;
    QTest::newRow("quote") << QByteArray("1") << QByteArray("1920") << QByteArray("1080") << QByteArray("Sh\"op")
                           << false;
}

void TestClassTcpServer::wifiAndScreenWrite()
{
    QFETCH(QByteArray, rotation);
    QFETCH(QByteArray, width);
    QFETCH(QByteArray, height);
    QFETCH(QByteArray, ssid);
    QFETCH(bool, written);
    QVERIFY(setParam("#011#", "before", "DATA/NETWORK.txt"));
    QSignalSpy save(m_server, &classTcpServer::signalSaveNetworkConfig);
    // 5 + 50 + 100 + 5 + 10 + 10 = 180 bytes. signalSaveNetworkConfig fires even when the write is
    // refused. Accepted names and passwords are simplified, so 'Shop  net' is stored as 'Shop
    // net'.
    const QByteArray request = padded("TRUE", 5) + padded(ssid, 50) + padded("pass  phrase", 100)
                               + padded(rotation, 5) + padded(width, 10) + padded(height, 10);
    QCOMPARE(m_peer->request('T', request).letter, 'T');
    QCOMPARE(save.size(), 1);
    QCOMPARE(getParam("#011#", "DATA/NETWORK.txt"),
             written ? QString::fromUtf8(ssid).simplified() : QString("before"));
    if (written) {
        QCOMPARE(getParam("SSIDCACHE", "DATA/NETWORK.txt"), QString("TRUE"));
        QCOMPARE(getParam("#012#", "DATA/NETWORK.txt"), QString("pass phrase"));
        QCOMPARE(getParam("#300#", "DATA/SCREEN.txt"), QString::fromLatin1(rotation));
        QCOMPARE(getParam("#LARGEUR#", "DATA/SCREEN.txt"), QString::fromLatin1(width));
        QCOMPARE(getParam("#HAUTEUR#", "DATA/SCREEN.txt"), QString::fromLatin1(height));
    }
    // The password must not reach the log, whether or not it was written.
    for (const QString &line : m_log->messages())
        QVERIFY2(!line.contains("phrase"), qPrintable(line));
}

void TestClassTcpServer::remoteControlSendsBackWhatItRead()
{
    // A device whose screen file holds no rotation and no size.
    QVERIFY(setParam("SSIDCACHE", "FALSE", "DATA/NETWORK.txt"));
    QVERIFY(setParam("#011#", "Old net", "DATA/NETWORK.txt"));
    QVERIFY(setParam("#012#", "secret", "DATA/NETWORK.txt"));
    QVERIFY(setParam("#400#", "1", "DATA/SCREEN.txt"));
    // J on this device answers NULL in its last 25 bytes, from offset 155. Sent back as T with
    // only the SSID changed, that reply must be accepted, keep the password and come back
    // unchanged through J.
    QByteArray settings = m_peer->request('J').data;
    QCOMPARE(settings.size(), 180);
    QCOMPARE(settings.mid(155), padded("NULL", 5) + padded("NULL", 10) + padded("NULL", 10));

    // Only the network name changes.
    settings.replace(5, 50, padded("New net", 50));
    QSignalSpy save(m_server, &classTcpServer::signalSaveNetworkConfig);
    QCOMPARE(m_peer->request('T', settings).letter, 'T');
    QCOMPARE(save.size(), 1);
    QCOMPARE(getParam("#011#", "DATA/NETWORK.txt"), QString("New net"));
    QCOMPARE(getParam("#012#", "DATA/NETWORK.txt"), QString("secret"));
    QCOMPARE(m_peer->request('J').data, settings);
}

void TestClassTcpServer::systemWrite()
{
    // Skips unless fake programs are available; FakeBin records the commands run so the reboot can
    // be checked.
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin fake;
    QVERIFY(writeParamFileCrypt({{"NUMEROSERIE", "ACCOUNT"}, {"OLD", "old"}}, "DATA/BOX.orvik"));
    QVERIFY(writeParamFileCrypt({{"NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION", "WEBSOCKET"},
                                 {"old", "old", "old", "wss://old/"}},
                                "MAKER.orvik"));
    QCOMPARE(makerFilePath(), m_dir->dataDir() + "MAKER.orvik");
    QVERIFY(setParam("IpCamera", "192.168.1.50", "DATA/IVREL.txt"));

    // 90 bytes: no WebSocket field, a blank camera field keeps the camera.
    const QByteArray head = padded("B9876", 10) + padded("Magasin", 20) + padded("https://new.test/", 40);
    // Serial, account and domain take 70 bytes, followed by a blank 20-byte camera field. The
    // domain goes to all three domain keys of MAKER.orvik, and the server then calls sudo reboot.
    QCOMPARE(m_peer->request('U', head + QByteArray(20, ' ')).letter, 'U');
    QCOMPARE(getParamCrypt("NUMEROSERIE", "DATA/BOX.orvik"), QString("B9876"));
    QCOMPARE(getParamCrypt("ACCOUNT", "DATA/BOX.orvik"), QString("Magasin"));
    for (const char *key : {"NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION"})
        QCOMPARE(getParamCrypt(key, "MAKER.orvik"), QString("https://new.test/"));
    QCOMPARE(getParamCrypt("WEBSOCKET", "MAKER.orvik"), QString("wss://old/"));
    QCOMPARE(getParam("IpCamera", "DATA/IVREL.txt"), QString("192.168.1.50"));
    QTRY_VERIFY(fake.calls().contains("sudo reboot"));

    // At 130 bytes the request also carries a new camera address and the WebSocket.
    QCOMPARE(m_peer->request('U', head + padded("192.168.1.60", 20) + padded("wss://new.test/", 40)).letter, 'U');
    QCOMPARE(getParamCrypt("WEBSOCKET", "MAKER.orvik"), QString("wss://new.test/"));
    QCOMPARE(getParam("IpCamera", "DATA/IVREL.txt"), QString("192.168.1.60"));

    // The camera client connects to a host name as well.
    QCOMPARE(m_peer->request('U', padded("C2", 10) + head.mid(10) + padded("camera-7", 20)).letter, 'U');
    QCOMPARE(getParamCrypt("NUMEROSERIE", "DATA/BOX.orvik"), QString("C2"));
    QCOMPARE(getParam("IpCamera", "DATA/IVREL.txt"), QString("camera-7"));

    // A camera that is no address is refused with everything else.
    QCOMPARE(m_peer->request('U', padded("C1", 10) + padded("x", 20) + padded("y", 40) + padded("cam;x", 20)).letter,
             'U');
    // The serial stays C2 from the previous request, because a camera field with a semicolon
    // refuses the whole write.
    QCOMPARE(getParamCrypt("NUMEROSERIE", "DATA/BOX.orvik"), QString("C2"));
}

void TestClassTcpServer::restartLetters_data()
{
    // V removes the box file, W removes DebugActif.txt and X removes neither; each then calls sudo
    // reboot.
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("removed");
    QTest::newRow("V") << 'V' << "DATA/BOX.orvik";
    QTest::newRow("W") << 'W' << "DebugActif.txt";
    QTest::newRow("X") << 'X' << "";
}

void TestClassTcpServer::restartLetters()
{
    QFETCH(char, letter);
    QFETCH(QString, removed);
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin fake;
    m_dir->writeFile(m_dir->dataFile("DATA/BOX.orvik"), "box");
    m_dir->writeFile(m_dir->dataFile("DebugActif.txt"), "01/01/2024");
    QCOMPARE(m_peer->request(letter).letter, letter);
    QTRY_VERIFY(fake.calls().contains("sudo reboot"));
    for (const QString &name : {QString("DATA/BOX.orvik"), QString("DebugActif.txt")})
        QCOMPARE(QFile::exists(m_dir->dataDir() + name), name != removed);
}

void TestClassTcpServer::restartThroughTheCompanion()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin fake;
    // While that folder exists, X writes REBOOT under #200# in DATA/WARDEL.txt and runs no
    // program. The D reply makes sure X was fully handled before the calls are checked.
    QVERIFY(QDir().mkpath(m_dir->systemFile("/home/ZEMBO/WARDEL")));
    QCOMPARE(m_peer->request('X').letter, 'X');
    QCOMPARE(getParam("#200#", "DATA/WARDEL.txt"), QString("REBOOT"));
    QCOMPARE(m_peer->request('D').letter, 'D');
    QVERIFY(fake.calls().isEmpty());
}

void TestClassTcpServer::unknownLetterGetsNoReply()
{
    // Q is no known letter, so nothing comes back and the next reply answers A.
    m_peer->sendFrame('Q');
    QCOMPARE(m_peer->request('A').letter, 'A');
}

QTEST_MAIN(TestClassTcpServer)
#include "tst_classtcpserver.moc"
