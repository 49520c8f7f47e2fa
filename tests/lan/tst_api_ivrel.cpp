#include "api_ivrel.h"
#include "commandframe.h"
#include "fakecamera.h"
#include "logcatcher.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>


using namespace camera;

// The waits of the tests that see a connection or a reply never come.
constexpr int kShortDeadlineMs = 400;

class TestApiIvrel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void staysIdleWithoutAddress_data();
    void staysIdleWithoutAddress();
    void connectsAsksIdentityStartsSamplingAndPublishesRecords();
    void givesUpWhenNothingListens();
    void givesUpWithoutProperReply_data();
    void givesUpWithoutProperReply();
    void identityReplyWhileWaitingForSamplingEndsTheMachine();

private:
    // A client at a quick pace, pointed at the camera address file. Its waits
    // stay as designed unless a test checks one: a connection or a reply
    // that comes must not be given up, however slowly the machine runs.
    API_IVREL *makeClient(const QString &address);

    TempDataDir *m_dir = nullptr;
    API_IVREL *m_client = nullptr;
    std::unique_ptr<LogCatcher> m_log;
};

void TestApiIvrel::init()
{
    m_log = std::make_unique<LogCatcher>();
    m_dir = new TempDataDir;
}

void TestApiIvrel::cleanup()
{
    delete m_client;
    m_client = nullptr;
    delete m_dir;
    m_dir = nullptr;
    m_log.reset();
}

API_IVREL *TestApiIvrel::makeClient(const QString &address)
{
    if (!address.isNull())
        setParam(QStringLiteral("IpCamera"), address, QStringLiteral("DATA/IVREL.txt"));
    m_client = new API_IVREL;
    m_client->setStepInterval(20);
    return m_client;
}

void TestApiIvrel::staysIdleWithoutAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("no camera file") << QString();
    QTest::newRow("address NULL") << QStringLiteral("NULL");
    QTest::newRow("address empty") << QStringLiteral("");
}

void TestApiIvrel::staysIdleWithoutAddress()
{
    QFETCH(QString, address);
    FakeCamera camera;
    API_IVREL *client = makeClient(address);
    QSignalSpy portSpy(client, &API_IVREL::portChanged);

    // No port, no start.
    client->setPort(QString());
    client->setPort(QStringLiteral("NULL"));
    QTest::qWait(100);
    QVERIFY(m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:")).isEmpty());
    QCOMPARE(portSpy.count(), 0);

    client->setPort(camera.port());
    QCOMPARE(portSpy.count(), 1);
    // One tick at step 0, then the timer stopped; no attempt to connect.
    QTRY_COMPARE(m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:0")).size(), 1);
    QTest::qWait(200);
    QCOMPARE(m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:0")).size(), 1);
    QCOMPARE(client->step(), 0);
    QVERIFY(!m_log->contains(QStringLiteral("Tentative de connexion en cours...")));
    QVERIFY(camera.peer == nullptr);
}

void TestApiIvrel::connectsAsksIdentityStartsSamplingAndPublishesRecords()
{
    FakeCamera camera;
    API_IVREL *client = makeClient(QStringLiteral("127.0.0.1"));
    QSignalSpy readySpy(client, &API_IVREL::readyChanged);
    QSignalSpy ipSpy(client, &API_IVREL::ipChanged);
    QSignalSpy genderSpy(client, &API_IVREL::genderChanged);
    QSignalSpy ageSpy(client, &API_IVREL::ageChanged);
    client->setPort(camera.port());

    QTRY_COMPARE(client->step(), 13);
    QCOMPARE(client->ip(), QStringLiteral("127.0.0.1"));
    QCOMPARE(ipSpy.count(), 1);
    QVERIFY(client->ready());
    QCOMPARE(readySpy.count(), 1);
    // G then S, framed without a line end, each sent once.
    QCOMPARE(camera.received, frameG + frameS);
    QVERIFY(m_log->contains(QStringLiteral("Adresse IP:127.0.0.1 Port:") + camera.port()));
    QVERIFY(m_log->contains(QStringLiteral("Connexion réussie !")));
    QVERIFY(m_log->contains(QStringLiteral("             Marque:") + QStringLiteral("IVREL").leftJustified(20)));
    QVERIFY(m_log->contains(QStringLiteral("         Port Carte:1234 ")));
    QVERIFY(m_log->contains(QStringLiteral("Trame recue:S02OK") + QString::fromLatin1(CommandFrame::encode('S', "OK").mid(6, 2))));
    // The timer stopped at step 13: its tick there is the last one.
    QTRY_VERIFY(!m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:13")).isEmpty());
    const int ticks = m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:")).size();
    QTest::qWait(100);
    QCOMPARE(m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:")).size(), ticks);

    // A record: four unused characters, then gender and age per person.
    camera.send(CommandFrame::encode('A', "0000F25H40"));
    QTRY_COMPARE(client->gender(), (QStringList{"F", "H"}));
    QCOMPARE(client->age(), (QStringList{"25", "40"}));
    QCOMPARE(genderSpy.count(), 1);
    QCOMPARE(ageSpy.count(), 1);

    // A record without people changes nothing; a damaged one is logged.
    camera.send(CommandFrame::encode('A', "0000") + "\x02" "A04000000\x03");
    QTRY_VERIFY(m_log->contains(QStringLiteral("ERR011: le Checksum du message n'est pas correct.")));
    QCOMPARE(genderSpy.count(), 1);

    // A stray ETX and a frame split across two reads.
    const QByteArray record = CommandFrame::encode('A', "0000H07");
    camera.send("x\x03" + record.left(5));
    QTest::qWait(50);
    camera.send(record.mid(5));
    QTRY_COMPARE(client->gender(), QStringList{"H"});
    QCOMPARE(client->age(), QStringList{"07"});

    // Data over 255 bytes are never sent.
    QByteArray tooLong(256, 'x');
    client->communication('A', &tooLong);
    QVERIFY(m_log->contains(QStringLiteral("ERR007: La taille du tableau à envoyer dépasse 255 valeurs")));
    QTest::qWait(50);
    QCOMPARE(camera.received, frameG + frameS);

    // The camera leaving is logged; nothing reconnects and ready stays.
    camera.peer->disconnectFromHost();
    QTRY_VERIFY(m_log->contains(CommandFrame::redText(QStringLiteral("ERR004: le serveur a coupé la connexion."))));
    QVERIFY(m_log->contains(QStringLiteral("ERR001: Déconnecté du serveur </em>")));
    QVERIFY(client->ready());
    QCOMPARE(client->step(), 13);
}

void TestApiIvrel::givesUpWhenNothingListens()
{
    QString port;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = QString::number(closed.serverPort());
    }
    API_IVREL *client = makeClient(QStringLiteral("127.0.0.1"));
    client->setConnectDeadline(kShortDeadlineMs);
    QSignalSpy readySpy(client, &API_IVREL::readyChanged);
    client->setPort(port);

    QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(QStringLiteral("Connexion abandonnée!!!")), 5000);
    // The first attempt and two retries, each refused.
    QCOMPARE(m_log->count(QStringLiteral("Tentative de connexion en cours...")), 3);
    QCOMPARE(m_log->count(CommandFrame::redText(
                 QStringLiteral("ERR003: le serveur a refusé la connexion. (Vérifiez l'IP et le port)."))),
             3);
    QTRY_COMPARE(client->step(), 0);
    QCOMPARE(readySpy.count(), 0);
    QVERIFY(!client->ready());
    // Given up for good: a new port does not start the machine again.
    const int ticks = m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:")).size();
    client->setPort(port);
    QTest::qWait(100);
    QCOMPARE(m_log->messages().filter(QStringLiteral("EtapesConnexion Camera:")).size(), ticks);
}

void TestApiIvrel::givesUpWithoutProperReply_data()
{
    QTest::addColumn<bool>("answerG");
    QTest::addColumn<bool>("answerS");
    QTest::addColumn<QByteArray>("gReply");
    QTest::addColumn<QByteArray>("received");

    QTest::newRow("G unanswered") << false << true << cameraIdentity() << frameG + frameG + frameG;
    QTest::newRow("S unanswered") << true << false << cameraIdentity() << frameG + frameS + frameS + frameS;
    // A player's command server answers G with its own 221-byte identity; it
    // must never get an S.
    QTest::newRow("player's identity") << true << true << QByteArray(221, ' ') << frameG;
    QTest::newRow("short identity") << true << true << cameraIdentity().left(60) << frameG;
}

void TestApiIvrel::givesUpWithoutProperReply()
{
    QFETCH(bool, answerG);
    QFETCH(bool, answerS);
    QFETCH(QByteArray, gReply);
    QFETCH(QByteArray, received);
    FakeCamera camera;
    camera.answerG = answerG;
    camera.answerS = answerS;
    camera.gReply = gReply;
    API_IVREL *client = makeClient(QStringLiteral("127.0.0.1"));
    // Only the unanswered frame's wait is short: an unanswered G from the
    // start, an unanswered S from the moment G is answered.
    if (!answerG)
        client->setReplyDeadline(kShortDeadlineMs);
    else if (!answerS)
        camera.beforeAnswerG = [client] { client->setReplyDeadline(kShortDeadlineMs); };
    client->setPort(camera.port());

    QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(QStringLiteral("Communication abandonnée!!!")), 5000);
    QTRY_COMPARE(client->step(), 0);
    QVERIFY(client->ready());
    QTest::qWait(100);
    QCOMPARE(camera.received, received);
    if (gReply.size() != cameraIdentity().size())
        QVERIFY(!m_log->messages().filter(QStringLiteral("la réponse G n'est pas une identité de caméra")).isEmpty());
}

void TestApiIvrel::identityReplyWhileWaitingForSamplingEndsTheMachine()
{
    FakeCamera camera;
    camera.answerS = false;
    API_IVREL *client = makeClient(QStringLiteral("127.0.0.1"));
    client->setPort(camera.port());

    QTRY_COMPARE(client->step(), 12);
    camera.send(CommandFrame::encode('G', cameraIdentity()));
    QTRY_COMPARE(client->step(), 13);
    QTest::qWait(100);
    QCOMPARE(client->step(), 13);
    QVERIFY(!m_log->contains(QStringLiteral("Communication abandonnée!!!")));
}

QTEST_MAIN(TestApiIvrel)
#include "tst_api_ivrel.moc"
