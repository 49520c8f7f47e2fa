/*
 * Tests SyncHttp's MD5 lookups, clock check and file deletion against a local TestHttpServer. init
 * gives each test a temporary data directory for the "ubuntu" platform and a server, points
 * NOMDEDOMAINE and NOMDEDOMAINEDATETIME at it, and only then builds the SyncHttp. cleanup destroys
 * SyncHttp and the server before restoring the two domains and dropping the data directory. MD5
 * answers are routed per PathDir query item and read back through lists bound with bindLists or
 * through SyncHttp's getters. A network manager subclass that refuses every request covers the
 * path where network access is switched off.
 */
#include "classversion.h"
#include "clock.h"
#include "companioncommand.h"
#include "settings.h"
#include "synchttp.h"
#include "syncrequests.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testhttpserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {

// 32 hex digits in upper case, the shape of an MD5 digest.
const QString kMd5A = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

TestHttpRoute json(const QByteArray &body)
{
    return TestHttpRoute::ok(body, "application/json");
}

// The MD5 route: one answer per folder.
TestHttpServer::Handler md5Answers(const QHash<QString, TestHttpRoute> &byFolder)
{
    // PathDir is read fully decoded, so the folder matches however it was escaped; a folder with
    // no entry gets a 404.
    return [byFolder](const TestHttpRequest &request) {
        const QString folder = request.urlQuery().queryItemValue(QStringLiteral("PathDir"), QUrl::FullyDecoded);
        return byFolder.value(folder, TestHttpRoute::statusOnly(404));
    };
}

// A network layer that refuses every request as the system does when the
// device's network access is switched off.
class DisabledReply : public QNetworkReply
{
public:
    // The error is set at once, but finished and errorOccurred are queued so that a caller
    // connecting after createRequest returns still receives them.
    DisabledReply(const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        // Opened read-only so it acts as a readable device; readData then reports no data with -1.
        open(QIODevice::ReadOnly);
        setError(QNetworkReply::NetworkSessionFailedError, QStringLiteral("Network access is disabled."));
        QMetaObject::invokeMethod(this, [this] {
            setFinished(true);
            emit errorOccurred(error());
            emit finished();
        }, Qt::QueuedConnection);
    }
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

class DisabledNetwork : public QNetworkAccessManager
{
protected:
    // Every operation gets a refusing reply, parented to the manager so it is deleted with it.
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        return new DisabledReply(request, this);
    }
};

} // namespace

// Lets TestHttpRoute serve as a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(TestHttpRoute)

class TestSyncHttp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void md5AnswersKeepTheirPositions();
    void md5Failures_data();
    void md5Failures();
    void md5OverTlsIsVerified();
    void networkDisabledIsHandedToTheCompanion();

    void clock_data();
    void clock();
    void clockDeadlineIsTheNextDayAtThree();

    void deletePathIsOneEncodedQueryItem();
    void deleteReportsItsTimeout();

private:
    SyncHttp *makeHttp();

    QScopedPointer<TempDataDir> m_data;
    QScopedPointer<TestHttpServer> m_server;
    QScopedPointer<SyncHttp> m_http;
    // Saved in init and written back in cleanup, once per test function.
    QString m_savedDomain, m_savedDateTimeDomain;
};

void TestSyncHttp::init()
{
    // The platform name given here is what clock() later replaces with setPlatform.
    m_data.reset(new TempDataDir(QStringLiteral("ubuntu")));
    m_server.reset(new TestHttpServer);
    QVERIFY(m_server->listen());
    m_savedDomain = classVersion::NOMDEDOMAINE;
    m_savedDateTimeDomain = classVersion::NOMDEDOMAINEDATETIME;
    // Both domains point at the server before SyncHttp is built; the first test checks that
    // serverBase is baseUrl plus "zembo/".
    classVersion::NOMDEDOMAINE = m_server->baseUrl();
    classVersion::NOMDEDOMAINEDATETIME = m_server->baseUrl();
    m_http.reset(new SyncHttp);
}

void TestSyncHttp::cleanup()
{
    m_http.reset();
    m_server.reset();
    classVersion::NOMDEDOMAINE = m_savedDomain;
    classVersion::NOMDEDOMAINEDATETIME = m_savedDateTimeDomain;
    m_data.reset();
}

void TestSyncHttp::md5AnswersKeepTheirPositions()
{
    QCOMPARE(m_http->serverBase(), m_server->baseUrl() + QStringLiteral("zembo/"));
    m_server->route("/zembo/json_Cmd.php",
                    md5Answers({{QStringLiteral("DATA/P1/"), TestHttpRoute::statusOnly(500)},
                                {QStringLiteral("DATA/P2/"), json("{\"md5\":\"" + kMd5A.toLatin1() + "\"}")}}));
    QStringList checksums, params, names;
    // SyncHttp appends checksums, parameters and names into these three lists of the test.
    m_http->bindLists(&checksums, &params, &names);

    QSignalSpy handled(m_http.data(), &SyncHttp::md5Handled);
    m_http->getMd5Http(QStringLiteral("DATA/P1/"));
    // Pending right after the call, before any answer.
    QVERIFY(m_http->md5Pending());
    QVERIFY(handled.wait());
    QVERIFY(!m_http->md5Answer().isEmpty()); // the error text counts as an answer
    // flagFichierOK reads 1 once the failed request was handled.
    QCOMPARE(m_http->flagFichierOK(), 1);
    m_http->getMd5Http(QStringLiteral("DATA/P2/"));
    // Starting a new request clears the previous answer.
    QCOMPARE(m_http->md5Answer(), QString());
    QVERIFY(handled.wait());
    QCOMPARE(m_http->md5Answer(), kMd5A);
    QVERIFY(!m_http->md5Pending());

    // The failed folder keeps its slot with a placeholder, so the second checksum stays in second
    // place.
    QCOMPARE(checksums, QStringList({syncrequests::md5Placeholder(), kMd5A}));
    QVERIFY(syncrequests::isMd5Placeholder(checksums.first()));
    // No playlist installed: the one comparison gets its other side.
    QCOMPARE(params, QStringList({QStringLiteral(" ")}));

    // The last request was the one for P2, carrying GET_MD5 and CHK 5.
    const QUrlQuery query(m_server->requests().last().urlQuery());
    QCOMPARE(query.queryItemValue(QStringLiteral("Cmd_Php")), QStringLiteral("GET_MD5"));
    QCOMPARE(query.queryItemValue(QStringLiteral("CHK")), QStringLiteral("5"));
    QCOMPARE(m_http->urlRequest(), syncrequests::md5Url(m_http->serverBase(), QStringLiteral("DATA/P2/")));
}

void TestSyncHttp::md5Failures_data()
{
    // entry is the one checksum expected afterwards; answerIsError tells whether md5Answer must
    // hold an error text.
    QTest::addColumn<TestHttpRoute>("answer");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("answerIsError");

    TestHttpRoute late = json("{\"md5\":\"" + kMd5A.toLatin1() + "\"}");
    late.delayMs = 10000;
    // Transport failures (late, 404, cut) leave a placeholder and an error; the three 200 rows
    // without a usable md5 leave an empty entry and no error.
    QTest::newRow("deadline passed") << late << syncrequests::md5Placeholder() << true;
    QTest::newRow("HTTP 404") << TestHttpRoute::statusOnly(404) << syncrequests::md5Placeholder() << true;
    TestHttpRoute cut = json("{\"md5\":\"" + kMd5A.toLatin1() + "\"}");
    // The connection closes after 5 bytes of the answer, mid-body.
    cut.closeAfter = 5;
    QTest::newRow("connection closed mid-body") << cut << syncrequests::md5Placeholder() << true;
    QTest::newRow("no md5 member") << json("{\"other\":1}") << QString() << false;
    QTest::newRow("md5 not text") << json("{\"md5\":12}") << QString() << false;
    QTest::newRow("not JSON") << json("<html>") << QString() << false;
}

void TestSyncHttp::md5Failures()
{
    QFETCH(TestHttpRoute, answer);
    QFETCH(QString, entry);
    QFETCH(bool, answerIsError);
    m_server->route("/zembo/json_Cmd.php", answer);
    // Only the late answer meets a short deadline: the others must be read,
    // however slowly they come.
    if (answer.delayMs > 0)
        m_http->setTimeoutMs(300);
    QSignalSpy handled(m_http.data(), &SyncHttp::md5Handled);
    m_http->getMd5Http(QStringLiteral("DATA/P1/"));
    QVERIFY(handled.wait(5000));
    // Exactly one entry, the placeholder or the empty text.
    QCOMPARE(m_http->checksumPlayer(), QStringList({entry}));
    QCOMPARE(m_http->md5Answer().isEmpty(), !answerIsError);
    // One parameter is added only when the answer arrived without error.
    QCOMPARE(m_http->md5CurrentParam2().size(), answerIsError ? 0 : 1);
}

void TestSyncHttp::md5OverTlsIsVerified()
{
    TestCa trusted;
    QVERIFY2(trusted.isValid(), qPrintable(trusted.error()));
    TestCa stranger(QStringLiteral("Unknown CA"));
    QVERIFY2(stranger.isValid(), qPrintable(stranger.error()));
    const QSslConfiguration before = trusted.trustInDefaultConfiguration();

    for (const TestCa *ca : {&trusted, &stranger}) {
        TestHttpsServer server(ca->serverCertificate(), ca->serverKey());
        QVERIFY(server.listen());
        server.route("/zembo/json_Cmd.php", json("{\"md5\":\"" + kMd5A.toLatin1() + "\"}"));
        SyncHttp http;
        // A SyncHttp of its own, pointed at the HTTPS server.
        http.setServerBase(server.baseUrl() + QStringLiteral("zembo/"));
        QSignalSpy handled(&http, &SyncHttp::md5Handled);
        http.getMd5Http(QStringLiteral("DATA/P1/"));
        QVERIFY(handled.wait());
        // The untrusted server yields the placeholder instead of the checksum.
        QCOMPARE(http.checksumPlayer().value(0), ca == &trusted ? kMd5A : syncrequests::md5Placeholder());
    }
    QSslConfiguration::setDefaultConfiguration(before);
}

void TestSyncHttp::networkDisabledIsHandedToTheCompanion()
{
    // A command already waiting in the companion file before the request.
    setParam(companion::commandTag, QStringLiteral("sudo reboot"), companion::commandFile);
    DisabledNetwork network;
    // Built with the refusing manager in place of its own.
    SyncHttp http(nullptr, &network);
    QSignalSpy handled(&http, &SyncHttp::md5Handled);
    http.getMd5Http(QStringLiteral("DATA/P1/"));
    QVERIFY(handled.wait());
    QVERIFY(http.md5Answer().contains(QStringLiteral("Network access is disabled.")));
    QCOMPARE(http.checksumPlayer(), QStringList{syncrequests::md5Placeholder()});
    // What was pending stays in front.
    QCOMPARE(getParam(companion::commandTag, companion::commandFile),
             QStringLiteral("sudo reboot;ERRORMESSAGE: Network access is disabled."));
}

void TestSyncHttp::clock_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QDateTime>("device");
    QTest::addColumn<TestHttpRoute>("answer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("command"); // "" leaves the clock alone

    // The server answers 14:03:22; rows vary the device clock and platform around it.
    const QDate day(2024, 5, 17);
    const TestHttpRoute answer = json("\"2024-05-17 14:03:22\"");
    const QString set = QStringLiteral("sudo date -s 2024/05/17;sudo date -s 14:03:22");
    // 142 s behind on the same date: no command.
    QTest::newRow("within 300 s") << "ubuntu" << QDateTime(day, QTime(14, 1, 0)) << answer << 2 << QString();
    QTest::newRow("7 min behind") << "raspberry4" << QDateTime(day, QTime(13, 55, 0)) << answer << 2 << set;
    // Exactly 300 s ahead leaves the clock alone, while 301 s in the next row sets it.
    QTest::newRow("300 s ahead") << "ubuntu" << QDateTime(day, QTime(13, 58, 22)) << answer << 2 << QString();
    QTest::newRow("301 s ahead") << "ubuntu" << QDateTime(day, QTime(13, 58, 21)) << answer << 2 << set;
    // Same time of day but another date sets the clock.
    QTest::newRow("another day") << "raspbian" << QDateTime(day.addDays(-1), QTime(14, 3, 22)) << answer << 2 << set;
    // 63 min off, but the windows platform never gets a command.
    QTest::newRow("not a Linux system") << "windows" << QDateTime(day, QTime(13, 0, 0)) << answer << 2 << QString();
    QTest::newRow("before midnight, same date")
        << "ubuntu" << QDateTime(day, QTime(23, 58, 0)) << json("\"2024-05-17 23:55:30\"") << 2 << QString();
    QTest::newRow("across midnight")
        << "dedevuvuz-stft-hawk" << QDateTime(day, QTime(23, 58, 0)) << json("\"2024-05-18 00:02:00\"") << 2
        << QStringLiteral("sudo date -s 2024/05/18;sudo date -s 00:02:00");
    QTest::newRow("both ends of one day")
        << "ubuntu" << QDateTime(day, QTime(0, 1, 0)) << json("\"2024-05-17 23:59:00\"") << 2
        << QStringLiteral("sudo date -s 2024/05/17;sudo date -s 23:59:00");
    QTest::newRow("unparsable 200 answer")
        << "ubuntu" << QDateTime(day, QTime(9, 0, 0)) << json("\"2024-05-17;reboot;\"") << 0 << QString();
    QTest::newRow("time out of range")
        << "ubuntu" << QDateTime(day, QTime(9, 0, 0)) << json("\"2024-05-17 25:61:00\"") << 0 << QString();
    QTest::newRow("network error") << "ubuntu" << QDateTime(day, QTime(9, 0, 0)) << TestHttpRoute::statusOnly(500)
                                   << 0 << QString();
}

void TestSyncHttp::clock()
{
    QFETCH(QString, system);
    QFETCH(QDateTime, device);
    QFETCH(TestHttpRoute, answer);
    QFETCH(int, state);
    QFETCH(QString, command);
    // Sets the platform name the clock check reads.
    m_data->setPlatform(system);
    // Fixes the time the code under test reads as the device clock.
    korvo::setClock(device);
    m_server->route("/zembo/getDateTimeJson.php", answer);

    QSignalSpy commands(m_http.data(), &SyncHttp::signalSystemCommand);
    QSignalSpy handled(m_http.data(), &SyncHttp::clockHandled);
    m_http->getDateTimeHttp();
    // State 0 while the answer is awaited.
    QCOMPARE(m_http->clockState(), 0);
    QVERIFY(handled.wait());
    QCOMPARE(m_http->clockState(), state);
    // flagFichierOK is 1 after handling, in failing rows as well.
    QCOMPARE(m_http->flagFichierOK(), 1);
    // Only the first command emitted is compared; none gives an empty text.
    QCOMPARE(commands.isEmpty() ? QString() : commands.first().first().toString(), command);
}

void TestSyncHttp::clockDeadlineIsTheNextDayAtThree()
{
    m_server->route("/zembo/getDateTimeJson.php", TestHttpRoute::statusOnly(500));
    // 01:00 on the last day of the year, so the deadline crosses into the next year.
    const QDateTime sent(QDate(2024, 12, 31), QTime(1, 0, 0));
    korvo::setClock(sent);
    m_http->getDateTimeHttp();
    QCOMPARE(m_http->clockDeadline(), QDateTime(QDate(2025, 1, 1), QTime(3, 0, 0)));
    // 01:00 to 03:00 the next day is 26 hours.
    QCOMPARE(sent.secsTo(m_http->clockDeadline()), 26 * 3600);
}

void TestSyncHttp::deletePathIsOneEncodedQueryItem()
{
    m_server->route("/zembo/json_Cmd.php", json("{}"));
    // A space, '#', '&' and '+' in the path test the escaping.
    const QString path = QStringLiteral("DATA/SN 12/log #1 & co+x.txt");
    QSignalSpy handled(m_http.data(), &SyncHttp::deleteHandled);
    m_http->deleteFileHttp(path);
    // 0 while the delete is pending.
    QCOMPARE(m_http->flagFichierOK(), 0);
    QVERIFY(handled.wait());
    QCOMPARE(handled.first().first().toBool(), true);

    const TestHttpRequest request = m_server->requests().last();
    QCOMPARE(request.path, QByteArray("/zembo/json_Cmd.php"));
    // '/' stays, space becomes %20, '#' %23, '&' %26 and '+' %2B, so the whole path stays in one
    // PathFile item.
    QCOMPARE(request.query, QByteArray("Cmd_Php=DELETE_FILE&PathFile=DATA/SN%2012/log%20%231%20%26%20co%2Bx.txt"));
    QCOMPARE(request.urlQuery().queryItemValue(QStringLiteral("PathFile"), QUrl::FullyDecoded), path);
}

void TestSyncHttp::deleteReportsItsTimeout()
{
    TestHttpRoute stall = json("{}");
    // The answer would come after 10 s, far beyond the 200 ms time-out set next.
    stall.delayMs = 10000;
    m_server->route("/zembo/json_Cmd.php", stall);
    m_http->setTimeoutMs(200);
    QSignalSpy handled(m_http.data(), &SyncHttp::deleteHandled);
    m_http->deleteFileHttp(QStringLiteral("DATA/a.txt"));
    QVERIFY(handled.wait(5000));
    // A timed-out delete reports false.
    QCOMPARE(handled.first().first().toBool(), false);
}

// A core application without a GUI is enough for these tests.
QTEST_GUILESS_MAIN(TestSyncHttp)
#include "tst_synchttp.moc"
