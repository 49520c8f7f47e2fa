#include "fakebin.h"
#include "freeport.h"
#include "privatexserver.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <signal.h>
#include <sys/types.h>

// The real korvo program and the real wardel service side by side on a
// temporary device (the "dedevuvuz-stft-hawk" display, where the service
// restarts the player): when korvo is killed its heartbeat stops, and wardel
// runs its restart, which starts korvo again through the display's start script.
class TestWardelRestartsKorvo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void killedPlayerIsStartedAgain();

private:
    QStringList startedPids() const;
    int korvoHeartbeat() const;

    std::unique_ptr<TempDataDir> m_tmp;
    TestHttpServer m_server;
    PrivateXServer m_xserver;
    QProcess m_wardel;
    QProcess m_starter;
    QString m_marker;
};

namespace {

const QString kPlatform = QStringLiteral("dedevuvuz-stft-hawk");

} // namespace

void TestWardelRestartsKorvo::init()
{
    m_tmp = std::make_unique<TempDataDir>(kPlatform);
    m_marker = m_tmp->root() + QStringLiteral("/korvo-starts.txt");
    QVERIFY(m_server.listen());
}

void TestWardelRestartsKorvo::cleanup()
{
    // Only the players this test started, by their own process numbers.
    for (const QString &pid : startedPids()) {
        if (pid.toInt() > 1)
            ::kill(pid.toInt(), SIGKILL);
    }
    for (QProcess *process : {&m_wardel, &m_starter}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    m_xserver.stop();
    m_server.close();
    m_tmp.reset();
}

QStringList TestWardelRestartsKorvo::startedPids() const
{
    return QString::fromLatin1(TempDataDir::readFile(m_marker)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int TestWardelRestartsKorvo::korvoHeartbeat() const
{
    return getParam(QStringLiteral("WATCHDOG"), QStringLiteral("TEMP/WATCHDOG_KORVO.orvik")).toInt();
}

void TestWardelRestartsKorvo::killedPlayerIsStartedAgain()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QVERIFY2(m_xserver.start(QSize(1280, 720)), "Xvfb did not start");
    const QString display = m_xserver.display();
    FakeBin fake;

    // Both programs' servers on the loopback.
    const QString base = m_server.baseUrl();
    m_tmp->dataFile(QStringLiteral("MAKER.orvik"));
    QVERIFY(writeParamFileCrypt({{"MARQUE", "NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION",
                                  "WEBSOCKET", "SYSTEMTRAYTIME", "TELECOMMANDE"},
                                 {"TALVO", base, base, base,
                                  QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.serverPort()), "0", "0"}},
                                QStringLiteral("MAKER.orvik")));
    const QString settings = QStringLiteral("DATA/SETTINGS.txt");
    QVERIFY(setParam(QStringLiteral("URL_MAJ_WARDEL"), base, settings));
    QVERIFY(setParam(QStringLiteral("HOTE_PING_TEAMVIEWER"), QStringLiteral("127.0.0.1"), settings));
    // The player's command server on a free port: on its fixed one it would
    // meet another player run beside it and close itself.
    QVERIFY(setParam(QStringLiteral("PORT_SERVEUR_LOCAL"), QString::number(freePort()), settings));
    m_tmp->dataFile(QStringLiteral("DATA/BOX.orvik"));
    QVERIFY(writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE", "CODE AGENCE"}, {"qo_ACME", "K1", "NULL"}},
                                QStringLiteral("DATA/BOX.orvik")));
    m_tmp->dataFile(QStringLiteral("TEMP/WATCHDOG_KORVO.orvik"));

    // The display's start script, as the service starts it: it notes the
    // player's process number and becomes the player.
    const QString script = m_tmp->systemFile(QStringLiteral("/mnt/hos-data/ZEMBO/Korvo.sh"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexport DISPLAY='%2' QT_QPA_PLATFORM=xcb\n"
                              "exec '%3' 1 >/dev/null 2>&1\n")
                   .arg(m_marker, display, QStringLiteral(KORVO_PROGRAM))
                   .toUtf8());
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVO_PLATFORM"), kPlatform);
    env.remove(QStringLiteral("KORVO_APP_DIR"));
    m_wardel.setProcessEnvironment(env);
    m_wardel.setProcessChannelMode(QProcess::MergedChannels);
    m_wardel.start(QStringLiteral(WARDEL_PROGRAM), QStringList());
    QVERIFY2(m_wardel.waitForStarted(10000), qPrintable(m_wardel.errorString()));
    m_starter.setProcessEnvironment(env);
    m_starter.start(script, QStringList());
    QVERIFY(m_starter.waitForStarted(10000));

    // The first player beats.
    QTRY_VERIFY_WITH_TIMEOUT(startedPids().size() == 1 && korvoHeartbeat() >= 1, 60000);
    const int firstPid = startedPids().constFirst().toInt();
    QVERIFY(firstPid > 1);
    QCOMPARE(m_wardel.state(), QProcess::Running);

    // Killed: its heartbeat stops, and the service starts it again.
    QVERIFY(::kill(firstPid, SIGKILL) == 0);
    QVERIFY(m_starter.waitForFinished(10000));
    const int lastBeat = korvoHeartbeat();
    // 61 unchanged reads 3 s apart: about 190 s, far more on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(startedPids().size() == 2, 450000);
    QCOMPARE(m_wardel.state(), QProcess::Running);
    // It asked the system to end the old one first (the fake sudo runs nothing).
    QVERIFY2(fake.calls().contains(QStringLiteral("sudo killall Korvo")), qPrintable(fake.calls().join('\n')));
    // The new player beats: its counter starts again from one. Counting on, it
    // passes the old player's last value, so the first read that differs
    // decides.
    const auto newBeat = [&] {
        const int beat = korvoHeartbeat();
        return beat >= 1 && beat != lastBeat;
    };
    QVERIFY2(QTest::qWaitFor(newBeat, 60000), "the new player never beat");
    QVERIFY(startedPids().constLast().toInt() != firstPid);
    QCOMPARE(::kill(startedPids().constLast().toInt(), 0), 0);
}

QTEST_MAIN(TestWardelRestartsKorvo)
#include "tst_wardelrestartskorvo.moc"
