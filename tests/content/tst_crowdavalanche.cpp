/*
 * Tests the crowd-level gauge API_AFFLUENCE and the avalanche pictogram API_AVALANCHES. The answer
 * readers affluenceanswer::read and avalanchesanswer::readLevel are checked directly on raw JSON,
 * and the widgets are checked end to end against a TestHttpServer on this machine. A TempDataDir
 * holds the data folder, whose SETTINGS.txt points the crowd service at the server, and LogCatcher
 * gathers the messages logged during a test. Timing checks poll with QTRY macros instead of fixed
 * waits wherever they can.
 */
#include "affluenceanswer.h"
#include "api_affluence.h"
#include "api_avalanches.h"
#include "avalanchesanswer.h"
#include "logcatcher.h"
#include "tempdatadir.h"
#include "testhttpserver.h"
#include "widgetrequest.h"

#include <QSignalSpy>
#include <QtTest>

// The crowd-level gauge and the avalanche pictogram against local services.
class TestCrowdAvalanche : public QObject
{
    Q_OBJECT
private slots:
    void crowdAnswer_data();
    void crowdAnswer();
    void crowdRequestAndPoll();
    void crowdGroupUnchangedOrEmpty();
    void crowdAnswerInPieces();
    void crowdFailuresKeepShownValues_data();
    void crowdFailuresKeepShownValues();
    void crowdNewGroupCancelsPending();
    void avalancheLevel_data();
    void avalancheLevel();
    void avalanchePollAndFailures();
    void avalancheWithoutUrl();
};

// TestHttpRoute must be a registered metatype to serve as a QTest column, as in
// crowdFailuresKeepShownValues_data.
Q_DECLARE_METATYPE(TestHttpRoute)

namespace {

// The picture expected when a level is read but falls outside the pictograms, such as 0, 6 or 2.5.
const QString kLogo = QStringLiteral("qrc:/images/Logo-Talvo-SoftPink.png");

QString picto(int level)
{
    return QStringLiteral("qrc:/Avalanches/picto-avalanches_%1.jpg").arg(level);
}

// Builds a complete crowd answer with whole-number percent and people counts, red unless a color
// is given.
QByteArray crowdJson(int percent, int people, const char *color = "#FF0000")
{
    return QByteArray(R"({"messageErreur":"","affluenceTempsReelEnPourcentage":)") + QByteArray::number(percent)
        + R"(,"affluenceTempsReel":)" + QByteArray::number(people) + R"(,"couleurHexa":")" + color
        + R"(","in":3,"out":1,"affluenceTempsReelMaximum":200})";
}

// Starts `server` as the crowd-level back end of the data folder; `answer` is
// a route or a handler.
template <typename Answer>
bool startCrowdService(const TempDataDir &tmp, TestHttpServer &server, const Answer &answer)
{
    // The server listens first because its base URL, written into the settings, is only known once
    // it does.
    if (!server.listen())
        return false;
    // The setting line ends in CRLF, and in every test it is written before the crowd object is
    // made.
    tmp.writeFile(tmp.dataFile(QStringLiteral("DATA/SETTINGS.txt")),
                  "AFFLUENCE_URL=\"" + server.baseUrl().toUtf8() + "\"\r\n");
    // "/BackEnd/" is the path that crowdRequestAndPoll expects each request to use.
    server.route("/BackEnd/", answer);
    return true;
}

} // namespace

void TestCrowdAvalanche::crowdAnswer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("used");
    QTest::addColumn<QString>("pourcent");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("color");
    // The percent becomes a fraction of one: 45 gives "0.45" and 100 gives "1". Above full, 123
    // gives "1.2", not "1.23", and 150 gives "1.5".
    QTest::newRow("45 %") << crowdJson(45, 12) << true << "0.45" << "12" << "#FF0000";
    QTest::newRow("full") << crowdJson(100, 200) << true << "1" << "200" << "#FF0000";
    QTest::newRow("7 %") << crowdJson(7, 3) << true << "0.07" << "3" << "#FF0000";
    QTest::newRow("over full, two digits") << crowdJson(123, 5) << true << "1.2" << "5" << "#FF0000";
    QTest::newRow("150 % fills the bar") << crowdJson(150, 5) << true << "1.5" << "5" << "#FF0000";
    // A fractional percent or a count sent as a string still counts as used, but it yields "0" and
    // "0" with no color. Without the percent member the answer is not used at all.
    QTest::newRow("not a whole number")
        << QByteArray(R"({"affluenceTempsReelEnPourcentage":45.5,"affluenceTempsReel":"12"})") << true << "0" << "0" << "";
    QTest::newRow("members missing") << QByteArray(R"({"affluenceTempsReelEnPourcentage":30})") << true << "0.3" << "0" << "";
    QTest::newRow("level not named") << QByteArray(R"({"affluenceTempsReel":12})") << false << "" << "" << "";
    QTest::newRow("malformed JSON") << QByteArray(R"({"affluenceTempsReelEnPourcentage":4)") << false << "" << "" << "";
    QTest::newRow("not an object") << QByteArray(R"(["affluenceTempsReelEnPourcentage"])") << false << "" << "" << "";
}

void TestCrowdAvalanche::crowdAnswer()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, used);
    QFETCH(QString, pourcent);
    QFETCH(QString, count);
    QFETCH(QString, color);
    affluenceanswer::Level level;
    // The level fields are compared even when read() returns false, so an unused answer must leave
    // them empty.
    QCOMPARE(affluenceanswer::read(text, &level), used);
    QCOMPARE(level.pourcent, pourcent);
    QCOMPARE(level.count, count);
    QCOMPARE(level.color, color);
}

void TestCrowdAvalanche::crowdRequestAndPoll()
{
    // Each answer comes a while after its request, so that a poll timed from
    // the request instead of the answer's end shows too.
    constexpr int kAnswerDelayMs = 250;
    constexpr int kPeriodMs = 500;
    TempDataDir tmp;
    TestHttpServer server;
    TestHttpRoute answer = TestHttpRoute::ok(crowdJson(45, 12), "application/json");
    answer.delayMs = kAnswerDelayMs;
    QVERIFY(startCrowdService(tmp, server, answer));

    API_AFFLUENCE crowd;
    crowd.setPollInterval(kPeriodMs);
    QSignalSpy changed(&crowd, &API_AFFLUENCE::textAffluenceChanged);
    // The space, "&" and "+" in this group check the body's percent-encoding: "Zone A&B+1" is sent
    // as "Zone%20A%26B%2B1".
    crowd.setIdGroup(QStringLiteral("Zone A&B+1"));
    // Three requests give two gaps to measure, and the long time-out allows for a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() >= 3, 30000);
    const QList<TestHttpRequest> requests = server.requests();
    const TestHttpRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/BackEnd/"));
    QCOMPARE(request.header("Content-Type"), QByteArray("multipart/form-data"));
    QCOMPARE(request.body, QByteArray("affichage=getDataAffluence&idEnsemble=Zone%20A%26B%2B1"));

    // The next request goes out one period after the end of each answer: an
    // answer ends no sooner than its request's arrival and the server's delay,
    // so that gap is a lower bound, which a late machine only lengthens. The
    // poll timer may fire up to 5 % early.
    for (int i = 1; i < 3; ++i) {
        // Arrival gap minus the 250 ms answer delay must be at least 475 ms, which is 500 less 5
        // %.
        const qint64 pause = requests.at(i - 1).received.msecsTo(requests.at(i).received) - kAnswerDelayMs;
        QVERIFY2(pause >= kPeriodMs - kPeriodMs / 20,
                 qPrintable(QStringLiteral("request %1 came at most %2 ms after the answer before it").arg(i + 1).arg(pause)));
    }
    // Between answers the poll waits with no request pending.
    QTRY_VERIFY(!crowd.requestPending() && crowd.pollActive());
    QTRY_COMPARE(crowd.textAffluence(), QStringLiteral("12"));
    QCOMPARE(crowd.pourcentAffluence(), QStringLiteral("0.45"));
    QCOMPARE(crowd.colorAffluence(), QStringLiteral("#FF0000"));
    QTRY_VERIFY(changed.count() >= 3);
    // ready() stays false even after answers have filled the gauge.
    QVERIFY(!crowd.ready());
}

void TestCrowdAvalanche::crowdGroupUnchangedOrEmpty()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(startCrowdService(tmp, server, TestHttpRoute::ok(crowdJson(45, 12), "application/json")));

    API_AFFLUENCE crowd;
    QSignalSpy groupChanged(&crowd, &API_AFFLUENCE::idGroupChanged);
    // An empty group emits nothing and sends no request.
    crowd.setIdGroup(QString());
    QCOMPARE(groupChanged.count(), 0);
    QVERIFY(!crowd.requestPending());

    crowd.setIdGroup(QStringLiteral("7"));
    QTRY_VERIFY(crowd.pollActive());
    // Setting the same group again emits nothing, starts no request and leaves the poll running;
    // after 50 ms there is still only the first request.
    crowd.setIdGroup(QStringLiteral("7"));
    QCOMPARE(groupChanged.count(), 1);
    QVERIFY(!crowd.requestPending());
    QVERIFY(crowd.pollActive());
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), 1);
}

void TestCrowdAvalanche::crowdAnswerInPieces()
{
    TempDataDir tmp;
    TestHttpServer server;
    TestHttpRoute slow = TestHttpRoute::ok(crowdJson(45, 12), "application/json");
    // At 600 bytes per second the body arrives in several reads, so the values must come from the
    // whole answer, not from its first piece.
    slow.bytesPerSecond = 600; // a few dozen bytes at a time
    QVERIFY(startCrowdService(tmp, server, slow));

    API_AFFLUENCE crowd;
    crowd.setIdGroup(QStringLiteral("7"));
    QTRY_COMPARE(crowd.textAffluence(), QStringLiteral("12"));
    QCOMPARE(crowd.pourcentAffluence(), QStringLiteral("0.45"));
}

void TestCrowdAvalanche::crowdFailuresKeepShownValues_data()
{
    QTest::addColumn<TestHttpRoute>("answer");
    QTest::addColumn<QString>("logLine");
    // Failure rows: a 500 status, an answer delayed 5 s that meets a 300 ms time-out, malformed
    // JSON, and valid JSON without a level. Each row names the log text it must produce.
    TestHttpRoute error = TestHttpRoute::ok(crowdJson(90, 99), "application/json");
    error.status = 500;
    TestHttpRoute hung = TestHttpRoute::ok(crowdJson(90, 99), "application/json");
    hung.delayMs = 5000;
    QTest::newRow("error answer") << error << "Error recept Post Json!!!!!";
    QTest::newRow("hung answer") << hung << "Post failed Command: ";
    QTest::newRow("malformed JSON") << TestHttpRoute::ok(R"({"affluenceTempsReelEnPourcentage":90,)", "application/json")
                                    << "Post Command finished: ";
    QTest::newRow("answer without level") << TestHttpRoute::ok(R"({"messageErreur":"groupe inconnu"})", "application/json")
                                          << "Post Command finished: ";
}

void TestCrowdAvalanche::crowdFailuresKeepShownValues()
{
    QFETCH(TestHttpRoute, answer);
    QFETCH(QString, logLine);
    TempDataDir tmp;
    TestHttpServer server;
    // A good answer comes first, so the poll is running and values are shown before the failing
    // route is swapped in.
    QVERIFY(startCrowdService(tmp, server, TestHttpRoute::ok(crowdJson(45, 12), "application/json")));

    API_AFFLUENCE crowd;
    crowd.setIdGroup(QStringLiteral("7"));
    QTRY_VERIFY(crowd.pollActive());
    QSignalSpy changed(&crowd, &API_AFFLUENCE::textAffluenceChanged);

    LogCatcher log;
    server.route("/BackEnd/", answer);
    // Only the hung answer meets a short time-out: the others must be read,
    // however slowly they come.
    if (answer.delayMs > 0)
        crowd.setRequestTimeout(300);
    // A new group sends a request at once, so the poll is off while that request is pending.
    crowd.setIdGroup(QStringLiteral("8"));
    QVERIFY(!crowd.pollActive());
    QTRY_VERIFY(crowd.pollActive()); // the poll goes on after a failure
    QVERIFY2(log.anyContains(logLine), qPrintable(log.messages().join('\n')));
    QCOMPARE(changed.count(), 0); // the screen keeps what it shows
    // After a failure the poll keeps its normal period and does not slow down.
    QCOMPARE(crowd.pollInterval(), API_AFFLUENCE::kPollMs);
}

void TestCrowdAvalanche::crowdNewGroupCancelsPending()
{
    TempDataDir tmp;
    TestHttpServer server;
    // The answer for group A comes 400 ms late and B's at once, so A's answer arrives after B's.
    // The 600 ms wait shows that the late answer is dropped and B's "4" and "0.2" remain.
    QVERIFY(startCrowdService(tmp, server, [](const TestHttpRequest &request) {
        const bool old = request.body.endsWith("idEnsemble=A");
        TestHttpRoute answer = TestHttpRoute::ok(crowdJson(old ? 90 : 20, old ? 99 : 4), "application/json");
        answer.delayMs = old ? 400 : 0;
        return answer;
    }));

    API_AFFLUENCE crowd;
    crowd.setIdGroup(QStringLiteral("A"));
    QTRY_COMPARE(server.requests().size(), 1);
    crowd.setIdGroup(QStringLiteral("B"));
    QTRY_COMPARE(crowd.textAffluence(), QStringLiteral("4"));
    QTest::qWait(600);
    QCOMPARE(crowd.textAffluence(), QStringLiteral("4"));
    QCOMPARE(crowd.pourcentAffluence(), QStringLiteral("0.2"));
}

void TestCrowdAvalanche::avalancheLevel_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("picture"); // empty: the answer changes nothing
    // Only the first METEO entry counts: in "level 1", 1 is read and the 5 after it is ignored.
    // The level may be a number or a string.
    QTest::newRow("number 4") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":4}]})") << picto(4);
    QTest::newRow("string 4") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":"4"}]})") << picto(4);
    QTest::newRow("level 1") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":1},{"AT_RISQUEAVAL2":5}]})") << picto(1);
    QTest::newRow("level 5") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":"5"}]})") << picto(5);
    // A level of 0, 6 or 2.5, or a missing level, is still a used answer and shows the logo. A
    // missing "METEO", malformed JSON or a non-object changes nothing.
    QTest::newRow("level 0") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":0}]})") << kLogo;
    QTest::newRow("level 6") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":6}]})") << kLogo;
    QTest::newRow("decimal level") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":2.5}]})") << kLogo;
    QTest::newRow("level missing") << QByteArray(R"({"METEO":[{}]})") << kLogo;
    QTest::newRow("no METEO") << QByteArray(R"({"meteo":[{"AT_RISQUEAVAL2":3}]})") << QString();
    QTest::newRow("malformed JSON") << QByteArray(R"({"METEO":[{"AT_RISQUEAVAL2":3})") << QString();
    QTest::newRow("not an object") << QByteArray("[3]") << QString();
}

void TestCrowdAvalanche::avalancheLevel()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, picture);
    QString level;
    const bool used = avalanchesanswer::readLevel(body, &level);
    // An empty picture column means readLevel must return false.
    QCOMPARE(used, !picture.isEmpty());
    if (used)
        QCOMPARE(avalanchesanswer::pictogram(level), picture);
}

void TestCrowdAvalanche::avalanchePollAndFailures()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(server.listen());
    server.route("/risque", TestHttpRoute::ok(R"({"METEO":[{"AT_RISQUEAVAL2":3}]})", "application/json"));

    API_AVALANCHES avalanches;
    QSignalSpy changed(&avalanches, &API_AVALANCHES::ImagecodeChanged);
    // Refreshing starts only once a URL is set.
    QVERIFY(!avalanches.refreshActive());
    avalanches.setUrlAvalanches(server.url(QStringLiteral("/risque")));
    QVERIFY(avalanches.refreshActive());
    QCOMPARE(avalanches.refreshInterval(), API_AVALANCHES::kRefreshMs);
    QTRY_COMPARE(avalanches.Imagecode(), picto(3));
    QVERIFY(avalanches.ready());

    // Failed, hung and unusable answers keep the pictogram.
    LogCatcher log;
    TestHttpRoute hung = TestHttpRoute::ok(R"({"METEO":[{"AT_RISQUEAVAL2":5}]})", "application/json");
    // The loop tells this hung route apart by stallAfter >= 0 and gives only it the short
    // time-out.
    hung.stallAfter = 5;
    const QList<TestHttpRoute> failures = {TestHttpRoute::statusOnly(503), hung,
                                           TestHttpRoute::ok("{not json", "application/json")};
    for (const TestHttpRoute &failure : failures) {
        server.route("/risque", failure);
        // Only the hung answer meets a short time-out: the others must be read.
        avalanches.setRequestTimeout(failure.stallAfter >= 0 ? 300 : widgetrequest::kDefaultTimeoutMs);
        const int before = server.requests().size();
        // Invoking the slot by name refreshes at once instead of waiting a whole period.
        QMetaObject::invokeMethod(&avalanches, "RefreshAvalanches");
        QTRY_COMPARE(server.requests().size(), before + 1);
        // Each answer, even a failed one, logs this line, and clearing the log makes the next
        // round wait for its own line.
        QTRY_VERIFY(log.anyContains(QStringLiteral("got avalanches network data")));
        log.clear();
    }
    QTest::qWait(400);
    // After the failures the level-3 picture remains, and the change signal has fired only for the
    // first answer.
    QCOMPARE(avalanches.Imagecode(), picto(3));
    QCOMPARE(changed.count(), 1);

    // A new address is asked at once; then the poll goes on on its own. The
    // period is shortened only once that answer is in: each tick gives up the
    // request still pending, however slowly its answer would come.
    server.route("/risque", TestHttpRoute::ok(R"({"METEO":[{"AT_RISQUEAVAL2":"1"}]})", "application/json"));
    // The level-1 answer must reach the screen before the period is shortened.
    avalanches.setUrlAvalanches(server.url(QStringLiteral("/risque")));
    QTRY_COMPARE(avalanches.Imagecode(), picto(1));
    const int sent = server.requests().size();
    // At 100 ms, two more requests prove the poll goes on by itself.
    avalanches.setRefreshInterval(100);
    QTRY_VERIFY(server.requests().size() >= sent + 2);
}

void TestCrowdAvalanche::avalancheWithoutUrl()
{
    TempDataDir tmp;
    LogCatcher log;
    API_AVALANCHES avalanches;
    QSignalSpy urlChanged(&avalanches, &API_AVALANCHES::urlAvalanchesChanged);
    // An empty URL emits nothing and leaves refreshing off.
    avalanches.setUrlAvalanches(QString());
    QCOMPARE(urlChanged.count(), 0);
    QVERIFY(!avalanches.refreshActive());

    // The period is shortened first so that the logged "no URL" ticks after "NULL" come quickly.
    // The pictogram stays empty throughout.
    avalanches.setRefreshInterval(50);
    avalanches.setUrlAvalanches(QStringLiteral("NULL"));
    QVERIFY(avalanches.refreshActive());
    QCOMPARE(log.messages().count(QStringLiteral("Problem RefreshAvalanches (no URL)")), 1); // at once
    QTRY_VERIFY(log.messages().count(QStringLiteral("Problem RefreshAvalanches (no URL)")) >= 3); // then each tick
    QCOMPARE(avalanches.Imagecode(), QString());
}

QTEST_MAIN(TestCrowdAvalanche)
#include "tst_crowdavalanche.moc"
