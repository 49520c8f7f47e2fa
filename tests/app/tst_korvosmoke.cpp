#include "fakebin.h"
#include "freeport.h"
#include "privatexserver.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

// The real korvo program under its own X server, with a temporary data
// folder and a content set already installed: it starts fast, shows the
// player page, and the screen shows the content.
class TestKorvoSmoke : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsAndPlaysTheInstalledContent();
    void translationsBesideTheProgram();

private:
    QString korvoLog() const;
    QImage screenshot();

    std::unique_ptr<TempDataDir> m_tmp;
    TestHttpServer m_server;
    PrivateXServer m_xserver;
    QProcess m_korvo;
};

namespace {

constexpr int Width = 960;
constexpr int Height = 540;

// Share of the picture's pixels near the fixture picture's orange.
double orangeShare(const QImage &image, const QRect &area)
{
    int hits = 0;
    int total = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            ++total;
            if (qAbs(c.red() - 230) < 30 && qAbs(c.green() - 120) < 30 && qAbs(c.blue() - 30) < 30)
                ++hits;
        }
    }
    return total ? double(hits) / total : 0.0;
}

// A zone is blank when every sampled pixel has the same colour.
bool blank(const QImage &image, const QRect &area)
{
    const QRgb first = image.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        for (int x = area.left(); x <= area.right(); x += 3) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return qGray(first) < 8;
}

} // namespace

void TestKorvoSmoke::init()
{
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    QVERIFY(m_server.listen());
}

void TestKorvoSmoke::cleanup()
{
    if (m_korvo.state() != QProcess::NotRunning) {
        m_korvo.kill();
        m_korvo.waitForFinished(5000);
    }
    m_xserver.stop();
    m_server.close();
    m_tmp.reset();
}

QString TestKorvoSmoke::korvoLog() const
{
    QString text;
    QDir data(m_tmp->dataDir());
    for (const QString &name : data.entryList({QStringLiteral("Qdebug-*.txt")}, QDir::Files, QDir::Name))
        text += QString::fromUtf8(TempDataDir::readFile(data.filePath(name)));
    return text;
}

QImage TestKorvoSmoke::screenshot()
{
    const QString file = m_tmp->root() + QStringLiteral("/screen.png");
    QFile::remove(file);
    QProcess scrot;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xserver.display());
    scrot.setProcessEnvironment(env);
    scrot.start(QStringLiteral("scrot"), {QStringLiteral("--overwrite"), file});
    if (!scrot.waitForFinished(20000))
        return QImage();
    return QImage(file);
}

void TestKorvoSmoke::startsAndPlaysTheInstalledContent()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QVERIFY2(m_xserver.start(QSize(Width, Height)), "Xvfb did not start");
    const QString display = m_xserver.display();

    // The edition's servers on the loopback (a test server that answers 404).
    const QString base = m_server.baseUrl();
    m_tmp->dataFile(QStringLiteral("MAKER.orvik"));
    QVERIFY(writeParamFileCrypt({{"MARQUE", "NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION",
                                  "WEBSOCKET", "SYSTEMTRAYTIME", "TELECOMMANDE", "MOVEX", "MOVEY", "SCREENW",
                                  "SCREENH"},
                                 {"TALVO", base, base, base,
                                  QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.serverPort()), "0", "0", "-1",
                                  "-1", "-1", "-1"}},
                                QStringLiteral("MAKER.orvik")));
    QVERIFY(setParam(QStringLiteral("PORT_SERVEUR_LOCAL"), QString::number(freePort()),
                     QStringLiteral("DATA/SETTINGS.txt")));
    // A paired device with one playlist of one picture.
    m_tmp->dataFile(QStringLiteral("DATA/BOX.orvik"));
    QVERIFY(writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE", "CODE AGENCE"}, {"qo_ACME", "K1", "NULL"}},
                                QStringLiteral("DATA/BOX.orvik")));
    m_tmp->dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"));
    QVERIFY(setParam(QStringLiteral("VERSION"), QStringLiteral("1"), QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
    m_tmp->dataFile(QStringLiteral("VARNELLE/DATA/MAIN/PLAYER.orvik"));
    QVERIFY(writeParamFileCrypt({{"SLIDEENABLE", "SLIDETYPE", "SLIDEDELAY", "SLIDEOPACITY", "NUMEROECRAN",
                                  "NOMAFFICHE", "SLIDENAMEIMAGE", "SLIDENAMEVIDEO", "SLIDENAMETXT", "PRIORITE"},
                                 {"ON", "IMAGE", "300", "100", "1", "Accueil", "IMAGE/orange.png", "", "",
                                  "Normal"}},
                                QStringLiteral("VARNELLE/DATA/MAIN/PLAYER.orvik")));
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(QColor(230, 120, 30));
    QVERIFY(picture.save(m_tmp->dataFile(QStringLiteral("VARNELLE/IMAGE/orange.png"))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KORVO_PLATFORM"), QStringLiteral("ubuntu"));
    env.remove(QStringLiteral("KORVO_APP_DIR")); // its own folder, with its translations
    m_korvo.setProcessEnvironment(env);
    m_korvo.setProcessChannelMode(QProcess::MergedChannels);
    // Fast start, and the window placed on the whole screen.
    m_korvo.start(QStringLiteral(KORVO_PROGRAM),
                  {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QString::number(Width),
                   QString::number(Height), QStringLiteral("ECRAN0")});
    QVERIFY2(m_korvo.waitForStarted(10000), qPrintable(m_korvo.errorString()));

    QTRY_VERIFY_WITH_TIMEOUT(korvoLog().contains(QStringLiteral("Lancement Player: NULL"))
                                 || m_korvo.state() == QProcess::NotRunning,
                             60000);
    // A program that ended says why on its own output (a sanitizer's report, a
    // Qt fatal message) as well as in its log.
    QVERIFY2(m_korvo.state() == QProcess::Running,
             qPrintable(QStringLiteral("korvo ended (exit code %1, %2); its output:\n%3\nits log:\n%4")
                            .arg(m_korvo.exitCode())
                            .arg(m_korvo.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                              : QStringLiteral("exited"))
                            .arg(QString::fromUtf8(m_korvo.readAll().right(6000)), korvoLog().right(4000))));
    const QString log = korvoLog();
    QVERIFY(log.contains(QStringLiteral("Démarrage rapide!!!!!!!!!!!!")));
    QVERIFY(log.contains(QStringLiteral("Largeur de l'écran! %1").arg(Width)));

    // The picture fills the player's single zone once the slide fades in. The
    // running program may draw something else by the next screenshot: the
    // first one that shows the picture is the one checked.
    QImage shot;
    const QRect whole(0, 0, Width, Height);
    const auto showsThePicture = [&] {
        shot = screenshot();
        return !shot.isNull() && orangeShare(shot, whole) > 0.5;
    };
    QVERIFY2(QTest::qWaitFor(showsThePicture, 60000), "no screenshot showed the picture");
    QVERIFY(shot.save(QDir::current().filePath(QStringLiteral("korvo-smoke.png"))));
    QCOMPARE(shot.size(), QSize(Width, Height));
    int drawn = 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QRect zone(column * Width / 4, row * Height / 4, Width / 4, Height / 4);
            if (!blank(shot, zone))
                ++drawn;
        }
    }
    QVERIFY2(drawn >= 12, qPrintable(QStringLiteral("%1 of 16 zones drawn").arg(drawn)));
    QVERIFY(m_korvo.state() == QProcess::Running);
    // Its first request went to the edition's server of the maker file.
    QVERIFY(!m_server.requests().isEmpty());
}

// The program's own translation and the ticket display's, in the DATA folder
// beside the program, where both look for them.
void TestKorvoSmoke::translationsBesideTheProgram()
{
    const QString data = QFileInfo(QStringLiteral(KORVO_PROGRAM)).absolutePath() + QStringLiteral("/DATA/");
    QTranslator french;
    QVERIFY(french.load(data + QStringLiteral("French")));
    QCOMPARE(french.translate("Zembo", "&Quit"), QStringLiteral("&Quitter"));
    for (const char *language : {"DE", "EN", "ES", "IT"}) {
        QTranslator ticket;
        QVERIFY2(ticket.load(data + QLatin1String(language)), language);
        QVERIFY(!ticket.isEmpty());
    }
}

QTEST_MAIN(TestKorvoSmoke)
#include "tst_korvosmoke.moc"
