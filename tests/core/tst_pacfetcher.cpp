/*
 * Tests PacFetcher, which on windows asks a provider for a proxy PAC URL, has the script
 * downloaded into DATA/proxy-vqz.pac, and adds var to an undeclared proxy variable. The fetcher
 * does not download anything itself. It emits signalurltodownload and waits for setDownloadStatus,
 * which serveDownloads supplies through a QNetworkAccessManager talking to a local
 * OneAnswerServer. runToEnd keeps calling getProxyPacFromRegistry, with events processed between
 * calls, until it reports completion. declareProxyVariable is also tested directly on plain
 * strings.
 */
#include "classversion.h"
#include "datapath.h"
#include "pacfetcher.h"
#include "tempdatadir.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Serves one fixed answer to every request on 127.0.0.1.
class OneAnswerServer : public QTcpServer
{
public:
    // The status line and body sent for every request; set them before the fetcher runs.
    QByteArray status = "200 OK";
    QByteArray body;
    // Request targets in arrival order, query string included.
    QStringList paths;

    OneAnswerServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // The target is the second space-separated word of the request line; this
                    // assumes the whole request arrives in one readyRead.
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                                  + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
};

// Stands in for the transfer thread: stores the download under the same name
// rule and reports the status like the owner would.
void serveDownloads(PacFetcher *fetcher, QNetworkAccessManager *manager)
{
    // Status 3 reports a failed download and 2 a stored file; the file is named with
    // PacFetcher::downloadFileName, so it lands under the same name the fetcher uses.
    QObject::connect(fetcher, &PacFetcher::signalurltodownload, fetcher,
                     [fetcher, manager](const QString &url, const QString &folder, int) {
                         QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(url)));
                         QObject::connect(reply, &QNetworkReply::finished, fetcher, [=] {
                             // deleteLater only schedules the deletion, so reply stays usable for
                             // the rest of this lambda.
                             reply->deleteLater();
                             if (reply->error() != QNetworkReply::NoError) {
                                 fetcher->setDownloadStatus(3);
                                 return;
                             }
                             QFile file(dataPath(folder) + PacFetcher::downloadFileName(url));
                             file.open(QIODevice::WriteOnly);
                             file.write(reply->readAll());
                             file.close();
                             fetcher->setDownloadStatus(2);
                         });
                     });
}

bool runToEnd(PacFetcher &fetcher)
{
    // Polls up to 200 times, 20 ms apart, about four seconds in all; qWait runs the event loop so
    // network replies and status updates reach the fetcher between calls.
    for (int tick = 0; tick < 200; ++tick) {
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
};

void TestPacFetcher::notWindows()
{
    TempDataDir tmp(QStringLiteral("ubuntu"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    tmp.writeFile(pac, "keep");
    bool asked = false;
    PacFetcher fetcher([&asked] { asked = true; return QStringLiteral("http://127.0.0.1:1/x.pac"); });
    // Off windows, the first call reports not done and the second done, without asking the
    // provider or touching an existing PAC file.
    QCOMPARE(fetcher.getProxyPacFromRegistry(), false);
    QCOMPARE(fetcher.getProxyPacFromRegistry(), true);
    QVERIFY(!asked);
    QCOMPARE(TempDataDir::readFile(pac), QByteArray("keep"));
}

void TestPacFetcher::fetches_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("written");
    QTest::newRow("pac written") << QByteArray("200 OK") << "/conf/proxy.pac" << true;
    QTest::newRow("query string") << QByteArray("200 OK") << "/conf/wpad.pac?site=7" << true;
    QTest::newRow("download fails") << QByteArray("404 Not Found") << "/conf/proxy.pac" << false;
}

void TestPacFetcher::fetches()
{
    QFETCH(QByteArray, status);
    QFETCH(QString, path);
    QFETCH(bool, written);

    TempDataDir tmp(QStringLiteral("windows"));
    const QString pac = tmp.dataFile("DATA/proxy-vqz.pac");
    tmp.writeFile(pac, "old copy");
    OneAnswerServer server;
    server.status = status;
    server.body = "function FindProxyForURL(url, host) {\n  proxy = \"PROXY p:1\";\n  return proxy;\n}\n";
    QNetworkAccessManager manager;
    // The fetcher calls this provider to get the PAC URL, here pointing at the local server.
    PacFetcher fetcher([&] { return server.url(path); });
    serveDownloads(&fetcher, &manager);

    QVERIFY(runToEnd(fetcher));
    // step is back to 0 once the run has ended.
    QCOMPARE(fetcher.step(), 0);
    // Exactly one request is made, with any query string sent as it is; the stored name stays
    // proxy-vqz.pac either way.
    QCOMPARE(server.paths, QStringList() << path);
    if (written) {
        // The stored script differs from the served body only by var before the first proxy
        // assignment.
        QCOMPARE(TempDataDir::readFile(pac),
                 QByteArray("function FindProxyForURL(url, host) {\n  var proxy = \"PROXY p:1\";\n  return proxy;\n}\n"));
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
    // An empty URL from the provider means no download is asked for, but the old PAC copy is still
    // removed.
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
    // The first assignment to a bare proxy gets var when no var proxy declaration exists.
    QTest::newRow("undeclared") << "proxy = \"PROXY a:1\";" << "var proxy = \"PROXY a:1\";";
    QTest::newRow("no spaces") << "x();proxy=\"DIRECT\";" << "x();var proxy=\"DIRECT\";";
    // A var proxy declaration, with one or more spaces, leaves the text alone.
    QTest::newRow("declared") << "var proxy = 1;\nproxy = 2;" << "var proxy = 1;\nproxy = 2;";
    QTest::newRow("declared two spaces") << "var  proxy = 1;\nproxy = 2;" << "var  proxy = 1;\nproxy = 2;";
    // == is a comparison, not an assignment, so the var goes on the later proxy = 2.
    QTest::newRow("comparison kept") << "if (proxy == 1) {\n  proxy = 2;\n}" << "if (proxy == 1) {\n  var proxy = 2;\n}";
    // Names that only end in proxy, or a member such as o.proxy, are not the variable.
    QTest::newRow("other names kept") << "myproxy = 1;\no.proxy = 2;\n" << "myproxy = 1;\no.proxy = 2;\n";
}

void TestPacFetcher::declareProxy()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PacFetcher::declareProxyVariable(text), expected);
}

QTEST_MAIN(TestPacFetcher)
#include "tst_pacfetcher.moc"
