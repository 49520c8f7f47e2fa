/*
 * Exercises proxyForUrl, proxyFromPacAnswer and applyProxy. Most tests write a PAC script to
 * DATA/proxy-vqz.pac in a temporary data folder on the windows platform and check the host:port it
 * yields, where an empty string means no proxy. Others read fixed proxies from DATA/SETTINGS.txt
 * instead. The tests also pin when answers are kept per host and how the fake clock set by
 * korvo::setClock reaches the date helpers. They check that a network manager's proxy is set or
 * cleared, and that a lookup from a worker thread works.
 */
#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "logcatcher.h"
#include "proxy.h"
#include "tempdatadir.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QThread>
#include <QtTest>

#include <algorithm>

namespace {

QByteArray pacAnswering(const QByteArray &body)
{
    // Wraps a statement list in the FindProxyForURL function that the PAC file must define; the
    // body can use the url and host arguments.
    return "function FindProxyForURL(url, host) {\n" + body + "\n}\n";
}

} // namespace

class TestProxy : public QObject
{
    Q_OBJECT
private slots:
    void pacAnswers_data();
    void pacAnswers();
    void pacAnswerFollowsTheFile();
    void pacAnswerFollowsTheClock_data();
    void pacAnswerFollowsTheClock();
    void pacEvaluationsKept_data();
    void pacEvaluationsKept();
    void answerParsing_data();
    void answerParsing();
    void fixedProxies_data();
    void fixedProxies();
    void applyToManager();
    void fromWorkerThread();
};

void TestProxy::pacAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain proxy") << QByteArray("return \"PROXY cache.shop:3128\";") << "example.org" << "cache.shop:3128";
    QTest::newRow("proxy then direct") << QByteArray("return \"PROXY cache.shop:3128; DIRECT\";") << "example.org" << "cache.shop:3128";
    // DIRECT and a script that throws both come out as an empty string, the same as having no
    // proxy.
    QTest::newRow("direct") << QByteArray("return \"DIRECT\";") << "example.org" << "";
    // Only the first of several proxies is returned.
    QTest::newRow("several proxies") << QByteArray("return \"PROXY a.shop:1; PROXY b.shop:2\";") << "x" << "a.shop:1";
    QTest::newRow("script error") << QByteArray("return nosuchfunction(host);") << "x" << "";
    QTest::newRow("dnsDomainIs")
        << QByteArray("if (dnsDomainIs(host, \".intra\")) return \"DIRECT\"; return \"PROXY p:8\";")
        << "srv.intra" << "";
    QTest::newRow("dnsDomainIs other")
        << QByteArray("if (dnsDomainIs(host, \".intra\")) return \"DIRECT\"; return \"PROXY p:8\";")
        << "example.org" << "p:8";
    QTest::newRow("shExpMatch")
        << QByteArray("return shExpMatch(host, \"*.def\") && !shExpMatch(host, \"*.DEF\") && shExpMatch(host, \"?bc.*\")"
                      " && !shExpMatch(host, \"\") ? \"PROXY ok:1\" : \"DIRECT\";")
        << "abc.def" << "ok:1";
    // No name resolution takes place. dnsDomainLevels counts dots (a.b.c gives 2), and a bare name
    // counts as plain. isResolvable is false, dnsResolve returns an empty string and myIpAddress
    // returns 0.0.0.0.
    QTest::newRow("levels and plain name")
        << QByteArray("return dnsDomainLevels(\"a.b.c\") == 2 && isPlainHostName(host) && !isResolvable(host)"
                      " && dnsResolve(host) == \"\" && myIpAddress() == \"0.0.0.0\" ? \"PROXY ok:2\" : \"DIRECT\";")
        << "printer" << "ok:2";
    QTest::newRow("isInNet without resolution")
        << QByteArray("return !isInNet(host, \"10.0.0.0\", \"255.0.0.0\") && isInNet(host, \"0.0.0.0\", \"255.0.0.0\")"
                      " ? \"PROXY ok:3\" : \"DIRECT\";")
        << "10.1.2.3" << "ok:3";
    // SUN to SAT and JAN to DEC cover every day, so they hold at any clock time. SAT to SUN, DEC
    // to JAN and a lone MON are all expected to be false.
    QTest::newRow("ranges")
        << QByteArray("return weekdayRange(\"SUN\", \"SAT\") && !weekdayRange(\"SAT\", \"SUN\") && !weekdayRange(\"MON\")"
                      " && dateRange(\"JAN\", \"DEC\") && !dateRange(\"DEC\", \"JAN\") && localHostOrDomainIs(host, \"h\")"
                      " ? \"PROXY ok:4\" : \"DIRECT\";")
        << "h" << "ok:4";
}

void TestProxy::pacAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, host);
    QFETCH(QString, expected);
    TempDataDir tmp(QStringLiteral("windows"));
    tmp.writeFile(tmp.dataFile("DATA/proxy-vqz.pac"), pacAnswering(body));
    QCOMPARE(proxyForUrl(host), expected);
}

void TestProxy::pacAnswerFollowsTheFile()
{
    // Answers are kept per host while the file stays the same; a new file is asked again,
    // even one of the same size written within the same clock tick.
    TempDataDir tmp(QStringLiteral("windows"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    tmp.writeFile(pac, pacAnswering("return host == \"a.org\" ? \"PROXY one.shop:1\" : \"DIRECT\";"));
    QCOMPARE(proxyForUrl(QStringLiteral("a.org")), QStringLiteral("one.shop:1"));
    // b.org takes the DIRECT branch and gets no proxy; asking for a.org again must give the same
    // kept answer.
    QCOMPARE(proxyForUrl(QStringLiteral("b.org")), QString());
    QCOMPARE(proxyForUrl(QStringLiteral("a.org")), QStringLiteral("one.shop:1"));

    QFile file(pac);
    // The new file gets the old modification time back, so a check on that time alone would miss
    // the change; the lookup must still return the new answer.
    const QDateTime before = QFileInfo(pac).lastModified();
    tmp.writeFile(pac, pacAnswering("return host == \"a.org\" ? \"PROXY two.shop:2\" : \"DIRECT\";"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(proxyForUrl(QStringLiteral("a.org")), QStringLiteral("two.shop:2"));

    // Once the file is gone the lookup gives no proxy rather than the kept answer.
    QFile::remove(pac);
    QCOMPARE(proxyForUrl(QStringLiteral("a.org")), QString());
}

void TestProxy::pacAnswerFollowsTheClock_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QString>("firstAnswer");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<QString>("secondAnswer");

    const QByteArray weekdays("return weekdayRange(\"MON\", \"FRI\") ? \"PROXY semaine.shop:1\" : \"DIRECT\";");
    // Monday one second before midnight and Saturday one second after it, so the two requests sit
    // on either side of the MON to FRI range.
    const QDateTime monday(QDate(2026, 12, 14), QTime(23, 59, 59));
    const QDateTime saturday(QDate(2026, 12, 19), QTime(0, 0, 1));
    QTest::newRow("weekday to weekend") << weekdays << monday << "semaine.shop:1" << saturday << "";
    QTest::newRow("weekend to weekday") << weekdays << saturday << "" << monday << "semaine.shop:1";
    // August 31 at 23:00 lies inside JUN to AUG and September 1 at 01:00 lies outside it, so the
    // answer must change within two hours.
    QTest::newRow("month")
        << QByteArray("return dateRange(\"JUN\", \"AUG\") ? \"PROXY ete.shop:2\" : \"DIRECT\";")
        << QDateTime(QDate(2026, 8, 31), QTime(23, 0)) << "ete.shop:2" << QDateTime(QDate(2026, 9, 1), QTime(1, 0)) << "";
}

void TestProxy::pacAnswerFollowsTheClock()
{
    // A script that reads the date answers by the device's clock at each request.
    QFETCH(QByteArray, body);
    QFETCH(QDateTime, first);
    QFETCH(QString, firstAnswer);
    QFETCH(QDateTime, second);
    QFETCH(QString, secondAnswer);
    TempDataDir tmp(QStringLiteral("windows"));
    tmp.writeFile(tmp.dataFile("DATA/proxy-vqz.pac"), pacAnswering(body));
    korvo::setClock(first);
    const QString answerThen = proxyForUrl(QStringLiteral("example.org"));
    korvo::setClock(second);
    const QString answerNow = proxyForUrl(QStringLiteral("example.org"));
    // The clock is reset before the comparisons, because a failing QCOMPARE returns from the
    // function and would leave the fake clock set for later tests.
    korvo::resetClock();
    QCOMPARE(answerThen, firstAnswer);
    QCOMPARE(answerNow, secondAnswer);
}

void TestProxy::pacEvaluationsKept_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("evaluations");
    QTest::newRow("fixed answer") << QByteArray("return isPlainHostName(host) ? \"DIRECT\" : \"PROXY p:1\";") << 1;
    // Address helpers count as unchanging: the script runs once for three requests. The date
    // readers in the rows below make it run on every request.
    QTest::newRow("address helpers")
        << QByteArray("return isInNet(myIpAddress(), \"10.0.0.0\", \"255.0.0.0\") ? \"DIRECT\" : \"PROXY p:1\";") << 1;
    QTest::newRow("weekdayRange") << QByteArray("return weekdayRange(\"MON\", \"FRI\") ? \"DIRECT\" : \"PROXY p:1\";") << 3;
    QTest::newRow("dateRange") << QByteArray("return dateRange(\"JAN\", \"JUN\") ? \"DIRECT\" : \"PROXY p:1\";") << 3;
    QTest::newRow("timeRange") << QByteArray("return timeRange(8, 18) ? \"DIRECT\" : \"PROXY p:1\";") << 3;
    QTest::newRow("own clock") << QByteArray("return new Date().getHours() < 12 ? \"DIRECT\" : \"PROXY p:1\";") << 3;
}

void TestProxy::pacEvaluationsKept()
{
    // Answers that cannot change are kept per host; a script that reads the
    // clock is evaluated for every request.
    QFETCH(QByteArray, body);
    QFETCH(int, evaluations);
    TempDataDir tmp(QStringLiteral("windows"));
    tmp.writeFile(tmp.dataFile("DATA/proxy-vqz.pac"), pacAnswering(body));
    LogCatcher log;
    // Three requests for the same host; the number of pathpac: lines tells how many of them ran
    // the script.
    for (int i = 0; i < 3; ++i)
        proxyForUrl(QStringLiteral("example.org"));
    // Each evaluation of the PAC copy logs "pathpac:".
    const QStringList messages = log.messages();
    // count_if returns a difference type, hence the cast to int before QCOMPARE.
    const auto evaluated = std::count_if(messages.cbegin(), messages.cend(),
                                         [](const QString &m) { return m.startsWith(QLatin1String("pathpac:")); });
    QCOMPARE(int(evaluated), evaluations);
}

void TestProxy::answerParsing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("proxy") << "PROXY h:1" << "h:1";
    QTest::newRow("proxy; direct") << "PROXY h:1; DIRECT" << "h:1";
    // Only the first entry counts, so DIRECT first means no proxy even with a proxy after it.
    QTest::newRow("direct first") << "DIRECT; PROXY h:1" << "";
    // A SOCKS entry is not used and gives no proxy.
    QTest::newRow("socks") << "SOCKS h:1" << "";
    QTest::newRow("empty") << "" << "";
    // Spaces around an entry and before its semicolon are trimmed.
    QTest::newRow("spaces") << "  PROXY h:1 ;DIRECT" << "h:1";
}

void TestProxy::answerParsing()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    QCOMPARE(proxyFromPacAnswer(answer), expected);
}

void TestProxy::fixedProxies_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    // A host ending in the .corp.lan suffix gets the internal proxy, and any other host gets the
    // outgoing one. The last two rows show that raspberry3, or another account, gives no fixed
    // proxy at all.
    QTest::newRow("internal host") << "raspberry4" << "92130_RELAIVA" << "intranet.corp.lan" << "in.corp.lan:8080";
    QTest::newRow("outside host") << "raspberry4" << "92130_RELAIVA" << "example.org" << "out.corp.lan:3128";
    QTest::newRow("pi 3") << "raspberry3" << "92130_RELAIVA" << "example.org" << "";
    QTest::newRow("other account") << "raspberry4" << "78960_TARMELO" << "example.org" << "";
}

void TestProxy::fixedProxies()
{
    QFETCH(QString, platform);
    QFETCH(QString, account);
    QFETCH(QString, host);
    QFETCH(QString, expected);
    TempDataDir tmp(platform);
    tmp.writeFile(tmp.dataFile("DATA/SETTINGS.txt"),
                  "PROXY_RELAIVA_DOMAINE=\".corp.lan\"\r\nPROXY_RELAIVA_INTERNE=\"in.corp.lan:8080\"\r\n"
                  "PROXY_RELAIVA_SORTANT=\"out.corp.lan:3128\"\r\nEMPREINTE=");
    // The account is a global read by the lookup, so it is set before the call and cleared after
    // it.
    classVersion::NOMCOMPTEASSOCIATION = account;
    // When no fixed proxy applies, the lookup logs that there is no PAC file to read.
    // ignoreMessage hides that message and also makes the test fail if it never appears.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, "Pas de fichier .PAC à regarder");
    QCOMPARE(proxyForUrl(host), expected);
    classVersion::NOMCOMPTEASSOCIATION.clear();
}

void TestProxy::applyToManager()
{
    TempDataDir tmp(QStringLiteral("windows"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    // The script has three branches: bad yields a proxy whose port is not a number, direct yields
    // DIRECT, and every other host gets the cache.shop proxy.
    tmp.writeFile(pac, pacAnswering("if (host == \"bad\") return \"PROXY h:notaport\";"
                                    "return host == \"direct\" ? \"DIRECT\" : \"PROXY cache.shop:3128\";"));
    QNetworkAccessManager manager;
    applyProxy(&manager, QStringLiteral("example.org"));
    QCOMPARE(manager.proxy().type(), QNetworkProxy::HttpProxy);
    QCOMPARE(manager.proxy().hostName(), QStringLiteral("cache.shop"));
    QCOMPARE(manager.proxy().port(), quint16(3128));

    // The next host is direct: the previous proxy must not stay.
    applyProxy(&manager, QStringLiteral("direct"));
    // DefaultProxy rather than the earlier HttpProxy shows that the manager's proxy is reset, not
    // left as it was.
    QCOMPARE(manager.proxy().type(), QNetworkProxy::DefaultProxy);

    applyProxy(&manager, QStringLiteral("example.org"));
    // An answer whose port is not a number is not applied, and the manager is reset even though
    // the call just before it set a proxy.
    applyProxy(&manager, QStringLiteral("bad"));
    QCOMPARE(manager.proxy().type(), QNetworkProxy::DefaultProxy);
}

void TestProxy::fromWorkerThread()
{
    TempDataDir tmp(QStringLiteral("windows"));
    tmp.writeFile(tmp.dataFile("DATA/proxy-vqz.pac"), pacAnswering("return \"PROXY worker.shop:81\";"));
    QString answer;
    // The lambda writes answer by reference. Reading it only after wait returns keeps the two
    // threads from touching it at the same time.
    QThread *thread = QThread::create([&answer] { answer = proxyForUrl(QStringLiteral("example.org")); });
    thread->start();
    // Waits at most 30 s; the thread object is deleted only after the thread has finished.
    QVERIFY(thread->wait(30000));
    delete thread;
    QCOMPARE(answer, QStringLiteral("worker.shop:81"));
}

QTEST_MAIN(TestProxy)
#include "tst_proxy.moc"
