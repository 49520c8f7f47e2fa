/*
 * Qt Test cases for KioskLauncher. They cover how checkIfApp sorts an address, by platform, into a
 * command to run or a kiosk URL; how an #EXECUTE# command is launched once; and how the browser is
 * started, watched and ended. Browser tests put a Python program on the search path through
 * FakeBin. It serves the pages file as the remote-debugging page list, so a test steers what the
 * launcher sees by rewriting that file, and reads back each launch's arguments and each poll.
 * Printing goes through an output callback that counts its calls.
 */
#include "logcatcher.h"
#include "fakebin.h"
#include "freeport.h"
#include "kiosklauncher.h"
#include "kioskticket.h"
#include "tempdatadir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

namespace {

// A browser that serves "/json/list" on 127.0.0.1 at the port of its
// --remote-debugging-port switch, from the pages file the test rewrites. It
// records its arguments (one JSON array a line) and each request.
const QByteArray fakeBrowser = R"PY(#!/usr/bin/python3
import http.server, json, os, sys
with open(os.environ["KIOSK_ARGV"], "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\n")
port = int([a for a in sys.argv if a.startswith("--remote-debugging-port=")][0].split("=", 1)[1])
class Pages(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        with open(os.environ["KIOSK_REQUESTS"], "a") as f:
            f.write(self.path + " " + self.headers.get("Host", "") + "\n")
        with open(os.environ["KIOSK_PAGES"], "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=UTF-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", port), Pages).serve_forever()
)PY";

// The fake browser is a Python program: on a busy machine (or under the
// sanitizers) it can take seconds to open its port. It runs the system's
// Python, which the set-up installs: a python3 found first on PATH may be a
// version manager's shim, which took over 30 s to start under the sanitizers
// on a busy machine (the launcher then rightly started the browser again).
constexpr int browserStartMs = 30000;

// Percent-encodes the UTF-8 text twice, so "{" becomes "%7B" and then "%257B"; ticket and image
// values are given to the launcher in this form.
QString twiceEncoded(const QByteArray &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(text)))));
}

// Empty lines are removed, including the one after the final newline, so a file holding three
// records gives three entries.
QStringList lines(const QString &path)
{
    QStringList all = QString::fromUtf8(TempDataDir::readFile(path)).split('\n');
    all.removeAll(QString());
    return all;
}

} // namespace

class TestKioskLauncher : public QObject
{
    Q_OBJECT

private slots:
    void checkIfApp_data();
    void checkIfApp();
    void executeCommandRunsOnceAndTheSameValueStops();
    void browserFollowsItsPages();
    void browserCommandOnWindows();
    void endBrowserEndsIt();
    void touchPageRequestsPrintButNeverExit();

private:
    // Each Browser sets the three environment variables the Python program reads, inside a fresh
    // data directory for the "ubuntu" platform, and installs that program under the browser's
    // name.
    struct Browser {
        TempDataDir tmp{QStringLiteral("ubuntu")};
        FakeBin bin;
        QString argv, requests, pages;
        Browser()
        {
            argv = tmp.root() + "/argv.txt";
            requests = tmp.root() + "/requests.txt";
            pages = tmp.root() + "/pages.json";
            qputenv("KIOSK_ARGV", argv.toLocal8Bit());
            qputenv("KIOSK_REQUESTS", requests.toLocal8Bit());
            qputenv("KIOSK_PAGES", pages.toLocal8Bit());
            bin.addProgram("chromium", fakeBrowser);
        }
        void show(const QString &url)
        {
            // show replaces the whole pages file with a list of one page.
            const QJsonArray list{QJsonObject{{"url", url}, {"type", "page"}}};
            tmp.writeFile(pages, QJsonDocument(list).toJson());
        }
        QList<QStringList> launches() const
        {
            // Each argv line is one JSON array, so the size of the result counts how often the
            // browser was started.
            QList<QStringList> all;
            for (const QString &line : lines(argv)) {
                QStringList arguments;
                for (const QJsonValue &value : QJsonDocument::fromJson(line.toUtf8()).array())
                    arguments << value.toString();
                all << arguments;
            }
            return all;
        }
        // The program writes one line per request, so this counts page-list fetches.
        int polls() const { return lines(requests).size(); }
    };
};

void TestKioskLauncher::checkIfApp_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("command");
    QTest::addColumn<QString>("kioskUrl");

    // kioskUrl is empty for every accepted command, and on android for any address.
    QTest::newRow("windows command") << "windows" << "#EXECUTE#C:/Borne/borne.exe -f" << true << "";
    QTest::newRow("ubuntu command") << "ubuntu" << "#EXECUTE#borne" << true << "";
    QTest::newRow("raspberry3 command") << "raspberry3" << "#EXECUTE#borne" << true << "";
    // raspbian is not a kiosk platform, so even a well-formed command is refused and no URL is
    // kept.
    QTest::newRow("raspbian is no kiosk platform") << "raspbian" << "#EXECUTE#borne" << false << "";
    QTest::newRow("android") << "android" << "#EXECUTE#borne" << false << "";
    // A "#" after the marker makes the text no command at all, and the whole text is kept as the
    // URL.
    QTest::newRow("hash inside the command") << "ubuntu" << "#EXECUTE#borne #2" << false << "#EXECUTE#borne #2";
    QTest::newRow("marker not first") << "ubuntu" << "x#EXECUTE#borne" << false << "x#EXECUTE#borne";
    QTest::newRow("lower case marker") << "ubuntu" << "#execute#borne" << false << "#execute#borne";
    QTest::newRow("bars removed") << "raspberry4" << "http://shop.test/|app|" << false << "http://shop.test/app";
    QTest::newRow("markers kept") << "windows" << "#SITEWEBAPP#http://shop.test/" << false
                                  << "#SITEWEBAPP#http://shop.test/";
    QTest::newRow("android keeps no url") << "android" << "http://shop.test/|app" << false << "";
}

void TestKioskLauncher::checkIfApp()
{
    QFETCH(QString, platform);
    QFETCH(QString, url);
    QFETCH(bool, command);
    QFETCH(QString, kioskUrl);
    TempDataDir tmp(platform);
    KioskLauncher launcher;
    QSignalSpy cursor(&launcher, &KioskLauncher::cursorWanted);

    QCOMPARE(launcher.checkIfApp(url), command);
    QCOMPARE(launcher.isRunning(), command);
    QCOMPARE(launcher.kioskUrl(), kioskUrl);
    // Each call emits exactly one cursorWanted: an arrow for a command, a blank cursor otherwise.
    QCOMPARE(cursor.size(), 1);
    QCOMPARE(cursor.first().first().value<Qt::CursorShape>(), command ? Qt::ArrowCursor : Qt::BlankCursor);
}

void TestKioskLauncher::executeCommandRunsOnceAndTheSameValueStops()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    TempDataDir tmp(QStringLiteral("windows"));
    FakeBin bin;
    // The program logs its arguments joined by "|" and then sleeps 60 seconds, so it is still
    // running when its state is checked.
    bin.addProgram("borne", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$KORVO_FAKEBIN_LOG\"\necho >> \"$KORVO_FAKEBIN_LOG\"\nexec sleep 60\n");
    KioskLauncher launcher;
    launcher.setLaunchDelayMs(20);

    QVERIFY(launcher.checkIfApp("#EXECUTE#borne --plein-ecran \"Salle A\""));
    // The quoted part arrives as one argument, with its space kept and its quotes removed.
    QTRY_COMPARE(bin.calls(), QStringList{"--plein-ecran|Salle A|"});
    // isRunning turns false once the launch is done, while the started process keeps running.
    QTRY_VERIFY(!launcher.isRunning());
    QCOMPARE(launcher.lastLaunchedCommand(), QString("borne --plein-ecran \"Salle A\""));
    QCOMPARE(launcher.executeProcess()->state(), QProcess::Running);

    // The same application again: the launcher is not restarted.
    QVERIFY(launcher.checkIfApp("#EXECUTE#borne --plein-ecran \"Salle A\""));
    QVERIFY(!launcher.isRunning());
    // The same command text still answers true, but the machine stays at step 0 and the first
    // process is still the one running.
    QCOMPARE(launcher.step(), 0);
    QCOMPARE(launcher.executeProcess()->state(), QProcess::Running);
}

void TestKioskLauncher::browserFollowsItsPages()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    Browser browser;
    const QString app = "http://shop.test/borne?salle=a b";
    browser.show(app);
    KioskLauncher launcher;
    const quint16 port = freePort();
    launcher.setDebuggingAddress("127.0.0.1", port);
    launcher.setLaunchDelayMs(20);
    int printed = 0;
    // The callback counts each print and always reports success.
    launcher.tickets()->setOutput([&](const QImage &) { return ++printed > 0; });
    QSignalSpy exit(&launcher, &KioskLauncher::signalExitTablette);

    // The suffix makes this no command; the later checks expect lastActiveUrl to equal app alone.
    QVERIFY(!launcher.checkIfApp(app + "#SITEWEBAPP#|"));
    QVERIFY(launcher.startBrowser());

    // Launched once, the address as one argument after the end of switches.
    QTRY_COMPARE_WITH_TIMEOUT(launcher.lastActiveUrl(), app, browserStartMs);
    QCOMPARE(browser.launches().size(), 1);
    const QStringList arguments = browser.launches().first();
    QCOMPARE(arguments.last(), app);
    // A "--" just before the address ends the switches, so the address can never be read as one.
    QCOMPARE(arguments.value(arguments.size() - 2), QString("--"));
    QVERIFY(arguments.contains(QString("--remote-debugging-port=%1").arg(port)));
    QVERIFY(arguments.contains("--user-data-dir=" + browser.tmp.dataDir() + "TEMP/kiosk-browser"));
    QVERIFY(arguments.contains("--kiosk"));
    QVERIFY(arguments.contains("--incognito"));
    QVERIFY(!arguments.join(' ').contains("devtools"));
    // The launcher first kills any earlier browser by name, and polls the page list with the Host
    // header "localhost" although it connects to 127.0.0.1.
    QVERIFY(browser.bin.calls().contains("sudo killall chromium"));
    QVERIFY(lines(browser.requests).first().startsWith("/json/list localhost"));

    // A ticket page read on many polls prints once.
    const QString ticket = twiceEncoded(R"({"number":"42","waiting":"10","name":""})");
    browser.show("http://shop.test/merci?ticket=" + ticket);
    QTRY_COMPARE(printed, 1);
    const int seen = browser.polls();
    // Waiting for more than five further polls shows that the same ticket page is read again
    // without a second print.
    QTRY_VERIFY(browser.polls() > seen + 5);
    QCOMPARE(printed, 1);

    // The browser dies: the endpoint is down, the launcher starts it again.
    LogCatcher log;
    browser.show(app);
    launcher.executeProcess()->kill();
    QTRY_COMPARE_WITH_TIMEOUT(browser.launches().size(), 2, browserStartMs);
    QVERIFY(log.anyContains("Erreur: Impossible de se connecter au débogueur à distance."));
    QTRY_COMPARE_WITH_TIMEOUT(launcher.lastActiveUrl(), app, browserStartMs);

    // The exit page ends the browser and the launcher.
    browser.show("http://shop.test/exitTablette");
    // The exit page emits one signal, stops the launcher and ends the process, with no further
    // launch or print.
    QTRY_COMPARE(exit.size(), 1);
    QVERIFY(!launcher.isRunning());
    QTRY_COMPARE(launcher.executeProcess()->state(), QProcess::NotRunning);
    QCOMPARE(browser.launches().size(), 2);
    QCOMPARE(printed, 1);
}

void TestKioskLauncher::browserCommandOnWindows()
{
    TempDataDir tmp(QStringLiteral("windows"));
    KioskLauncher launcher;
    launcher.checkIfApp("http://shop.test/app");
    // With no executable at chromePath neither start nor end succeeds; an empty file at that path
    // is enough for the start to succeed.
    QVERIFY(!launcher.startBrowser());
    QVERIFY(!launcher.endBrowser());

    tmp.writeFile(tmp.systemFile("C:/Program Files/Google/Chrome/Application/chrome.exe"), "");
    QVERIFY(launcher.startBrowser());
    QVERIFY(launcher.kioskCommand().startsWith(KioskLauncher::chromePath() + " --kiosk --kiosk-printing --disable-pinch"));
    QVERIFY(launcher.kioskCommand().endsWith(" -- http://shop.test/app"));
    // The Windows command has no --incognito switch, unlike the Linux launch above.
    QVERIFY(!launcher.kioskCommand().contains("--incognito"));
    QVERIFY(launcher.isRunning());
    QVERIFY(launcher.endBrowser());
    QVERIFY(!launcher.isRunning());

    // A radio address never starts the browser.
    launcher.checkIfApp("http://radio.test/#RADIO#");
    // An address carrying "#RADIO#" never starts the browser.
    QVERIFY(!launcher.startBrowser());
}

void TestKioskLauncher::endBrowserEndsIt()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    Browser browser;
    browser.show("http://shop.test/app");
    KioskLauncher launcher;
    launcher.setDebuggingAddress("127.0.0.1", freePort());
    launcher.setLaunchDelayMs(20);
    launcher.checkIfApp("http://shop.test/app");
    QVERIFY(launcher.startBrowser());
    QTRY_COMPARE_WITH_TIMEOUT(launcher.lastActiveUrl(), QString("http://shop.test/app"), browserStartMs);

    // endBrowser returns the launcher to step 0 and ends the process it started.
    QVERIFY(launcher.endBrowser());
    QVERIFY(!launcher.isRunning());
    QCOMPARE(launcher.step(), 0);
    QTRY_COMPARE(launcher.executeProcess()->state(), QProcess::NotRunning);
}

void TestKioskLauncher::touchPageRequestsPrintButNeverExit()
{
    TempDataDir tmp;
    KioskLauncher launcher;
    int printed = 0;
    launcher.tickets()->setOutput([&](const QImage &) { return ++printed > 0; });
    QSignalSpy exit(&launcher, &KioskLauncher::signalExitTablette);

    // With false, the exit page is ignored and invalid ticket JSON prints nothing, while a valid
    // ticket and an image each print once; only the exit page with true emits the signal.
    launcher.handlePageUrl("http://shop.test/exitTablette", false);
    QCOMPARE(exit.size(), 0);
    launcher.handlePageUrl("http://shop.test/?ticket=" + twiceEncoded("not json"), false);
    QCOMPARE(printed, 0);
    launcher.handlePageUrl("http://shop.test/?ticket=" + twiceEncoded(R"({"number":"3"})"), false);
    QCOMPARE(printed, 1);
    launcher.handlePageUrl("http://shop.test/?image=" + twiceEncoded("AAAA"), false);
    QCOMPARE(printed, 2);
    launcher.handlePageUrl("http://shop.test/exitTablette", true);
    QCOMPARE(exit.size(), 1);
}

QTEST_MAIN(TestKioskLauncher)
#include "tst_kiosklauncher.moc"
