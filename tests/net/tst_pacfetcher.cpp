/*
 * Tests PacFetcher, which gets a proxy auto-config address from the function given to its
 * constructor, requests the download through signalurltodownload, and writes the script with its
 * proxy variable declared to DATA/proxy-vqz.pac. getProxyPacFromRegistry is called repeatedly, and
 * runToEnd polls it until it returns true. The fetcher ends at once for a TempDataDir made with
 * "ubuntu" but runs the fetch for one made with "windows". A local TestHttpServer serves the
 * script, and a Controller performs the download and reports back through setDownloadStatus.
 */
#include "classversion.h"
#include "controller.h"
#include "datapath.h"
#include "filesizelimit.h"
#include "pacfetcher.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The two scripts differ only by the var that the fetcher adds in front of proxy; the first is
// what gets downloaded and the second is what must land in the pac file.
const QByteArray kUndeclared = "function FindProxyForURL(url, host) {\n  proxy = \"PROXY p:1\";\n  return proxy;\n}\n";
const QByteArray kDeclared = "function FindProxyForURL(url, host) {\n  var proxy = \"PROXY p:1\";\n  return proxy;\n}\n";

// Wires the fetcher to a transfer thread the way its owner does: requests go
// to the Controller, the download flag comes back from its status signal.
void wire(PacFetcher *fetcher, Controller *controller)
{
    QObject::connect(fetcher, &PacFetcher::signalurltodownload, controller, &Controller::signalurltodownload);
    // Only the status named m_FLAG_FichierTelecharge reaches the fetcher; any other name the
    // Controller reports is dropped.
    QObject::connect(controller, &Controller::signalHTTPStatus, fetcher, [fetcher](const QString &name, int value) {
        if (name == QLatin1String("m_FLAG_FichierTelecharge"))
            fetcher->setDownloadStatus(value);
    });
}

// Polls for up to 500 ticks of 20 ms, about 10 s. qWait lets the event loop run between calls so
// that queued signals and the server get served; false means the fetcher never finished.
bool runToEnd(PacFetcher &fetcher)
{
    for (int tick = 0; tick < 500; ++tick) {
        if (fetcher.getProxyPacFromRegistry())
            return true;
        QTest::qWait(20);
    }
    return false;
}

} // namespace

class TestPacFetcher : public QObject
{
    Q_OBJECT
private slots:
    void notWindows();
    void fetches_data();
    void fetches();
    void noRegistryValue();
    void declareProxy_data();
    void declareProxy();
    void pacCopyKeptOnFullDisk();
};

void TestPacFetcher::notWindows()
{
    TempDataDir tmp(QStringLiteral("ubuntu"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    tmp.writeFile(pac, "keep");
    bool asked = false;
    PacFetcher fetcher([&asked] { asked = true; return QStringLiteral("http://127.0.0.1:1/x.pac"); });
    // The first call returns false and the second true, without ever calling the address function
    // or touching the existing pac file.
    QCOMPARE(fetcher.getProxyPacFromRegistry(), false);
    QCOMPARE(fetcher.getProxyPacFromRegistry(), true);
    QVERIFY(!asked);
    QCOMPARE(TempDataDir::readFile(pac), QByteArray("keep"));
}

void TestPacFetcher::fetches_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<bool>("written");
    QTest::newRow("pac written") << 200 << "conf/proxy.pac" << "proxy.pac" << true;
    QTest::newRow("query string") << 200 << "conf/wpad.pac?site=7" << "wpad.pac" << true;
    QTest::newRow("no file name") << 200 << "conf/" << "index.html" << true;
    QTest::newRow("download fails") << 404 << "conf/proxy.pac" << "proxy.pac" << false;
}

void TestPacFetcher::fetches()
{
    QFETCH(int, status);
    QFETCH(QString, address);
    QFETCH(QString, downloaded);
    QFETCH(bool, written);

    TempDataDir tmp(QStringLiteral("windows"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    tmp.writeFile(pac, "old copy");
    TestHttpServer server;
    QVERIFY(server.listen());
    // The route drops the query string, so conf/wpad.pac?site=7 is served at /conf/wpad.pac, while
    // the request check below expects the full target, query included.
    const QByteArray path = "/" + address.section('?', 0, 0).toLatin1();
    if (status == 200)
        server.route(path, TestHttpRoute::ok(kUndeclared, "application/x-ns-proxy-autoconfig"));
    else
        server.route(path, TestHttpRoute::statusOnly(status));

    Controller controller;
    PacFetcher fetcher([&] { return server.url(address); });
    wire(&fetcher, &controller);

    QVERIFY(runToEnd(fetcher));
    QCOMPARE(fetcher.step(), 0);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().target, "/" + address.toLatin1());
    if (written) {
        // The raw download keeps the last part of the URL path as its name, without the query, or
        // index.html when the address ends in '/', and it stays unmodified; only the copy in
        // proxy-vqz.pac gets the declaration.
        QCOMPARE(TempDataDir::readFile(tmp.dataDir() + "DATA/" + downloaded), kUndeclared);
        QCOMPARE(TempDataDir::readFile(pac), kDeclared);
    } else {
        // The old copy went at the start; nothing replaced it.
        QVERIFY(!QFile::exists(pac));
    }
}

void TestPacFetcher::noRegistryValue()
{
    TempDataDir tmp(QStringLiteral("windows"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    tmp.writeFile(pac, "old copy");
    // An empty address means no download is requested, yet the old copy is still removed.
    PacFetcher fetcher([] { return QString(); });
    int downloads = 0;
    connect(&fetcher, &PacFetcher::signalurltodownload, this, [&downloads] { ++downloads; });
    QVERIFY(runToEnd(fetcher));
    QCOMPARE(downloads, 0);
    QVERIFY(!QFile::exists(pac));
}

void TestPacFetcher::declareProxy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("undeclared") << "proxy = \"PROXY a:1\";" << "var proxy = \"PROXY a:1\";";
    QTest::newRow("no spaces") << "x();proxy=\"DIRECT\";" << "x();var proxy=\"DIRECT\";";
    QTest::newRow("declared") << "var proxy = 1;\nproxy = 2;" << "var proxy = 1;\nproxy = 2;";
    QTest::newRow("declared two spaces") << "var  proxy = 1;\nproxy = 2;" << "var  proxy = 1;\nproxy = 2;";
    // Only an assignment gains var: the comparison proxy == 1 is left as it is, and a declaration
    // already present stops any later assignment from being rewritten.
    QTest::newRow("comparison kept") << "if (proxy == 1) {\n  proxy = 2;\n}" << "if (proxy == 1) {\n  var proxy = 2;\n}";
    // proxy as part of a longer name or after a dot is not the variable and stays untouched.
    QTest::newRow("other names kept") << "myproxy = 1;\no.proxy = 2;\n" << "myproxy = 1;\no.proxy = 2;\n";
}

void TestPacFetcher::declareProxy()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PacFetcher::declareProxyVariable(text), expected);
}

QTEST_MAIN(TestPacFetcher)
void TestPacFetcher::pacCopyKeptOnFullDisk()
{
    TempDataDir tmp(QStringLiteral("windows"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    tmp.writeFile(pac, "old copy");
    const QString downloaded = tmp.dataDir() + QStringLiteral("DATA/big.pac");
    QByteArray script = kUndeclared;
    // A 4000-byte comment line lifts the script well above the 1024-byte limit set below.
    script += "// " + QByteArray(4000, 'x') + "\n";
    tmp.writeFile(downloaded, script);
    PacFetcher fetcher([] { return QString(); });
    {
        // The limit holds only inside this block. Under it the normalised copy cannot be written,
        // and the checks after the block require the old copy to survive and no further file to
        // remain in DATA.
        FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        fetcher.normalisePacFile(downloaded);
    }
    QCOMPARE(TempDataDir::readFile(pac), QByteArray("old copy"));
    QCOMPARE(QDir(tmp.dataDir() + QStringLiteral("DATA")).entryList(QDir::Files),
             (QStringList{QStringLiteral("big.pac"), QStringLiteral("proxy-vqz.pac")}));
}

#include "tst_pacfetcher.moc"
