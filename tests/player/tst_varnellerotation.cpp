/*
 * Drives the player end to end against a recorder screen loaded from the source tree, with a fixed
 * clock and a fresh temporary data folder for each test. Each test writes encrypted PLAYER.orvik
 * tables for the top folder and some playlist folders, builds a Varnelle, calls UpdateVarnelle,
 * and then emits the screen's own signals to move the scheduler on. Results are read from the
 * journal that the recorder root keeps in its "values" property. cleanup destroys the player
 * before reading the log catcher, so messages logged during teardown are checked too, and it
 * resets the clock last.
 */
#include "classversion.h"
#include "clock.h"
#include "settings.h"
#include "tempdatadir.h"
#include "varnelle.h"

#include "logcatcher.h"

#include <QtTest>

#include <memory>

// The player's rotation and interruptions end to end, against the recorder
// root: the screen's own signals drive the scheduler through the player.
class TestVarnelleRotation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rotationAndCameraRoundTrip();
    void startupInitialisationLeavesZone1Where();

private:
    void writePlayer(const QString &folder, const QString &priority, const QString &slide);
    // The recorder's journal is one newline-separated string holding one call per line.
    QString values() const { return m_player->screen().root()->property("values").toString(); }
    // Emptying the journal lets later checks see only the calls that follow.
    void clearJournal() const { m_player->screen().root()->setProperty("values", QString()); }
    // Invokes the signal by name with no arguments, as if the screen itself had emitted it.
    void emitFromScreen(const char *signal) const { QMetaObject::invokeMethod(m_player->screen().root(), signal); }
    QStringList shown() const;

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<LogCatcher> m_log;
    // cleanup resets this first, so its teardown output still reaches m_log.
    std::unique_ptr<Varnelle> m_player;
};

void TestVarnelleRotation::initTestCase()
{
    // screenSource is static, so setting it once here applies to every Varnelle the tests create
    // later.
    Varnelle::screenSource = QUrl::fromLocalFile(qEnvironmentVariable("KORVO_SOURCE_DIR")
                                                 + QStringLiteral("/tests/player/recorder/EcranRecorder.qml"));
}

void TestVarnelleRotation::init()
{
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    classVersion::MARQUE = QStringLiteral("TALVO");
    // The clock stays fixed; the tests move it forward by hand, one slide delay at a time.
    korvo::setClock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    m_log = std::make_unique<LogCatcher>();
}

void TestVarnelleRotation::cleanup()
{
    m_player.reset();
    if (m_log) {
        // The matching messages are copied out before the catcher is destroyed, because they live
        // inside it.
        const QStringList refused = m_log->messages().filter(QStringLiteral("QML impossible"));
        m_log.reset();
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
    }
    m_tmp.reset();
    korvo::resetClock();
}

void TestVarnelleRotation::writePlayer(const QString &folder, const QString &priority, const QString &slide)
{
    // One enabled 5-second image slide on screen 1, with display name slide, image slide.jpg and
    // the given priority.
    const QString name = QStringLiteral("VARNELLE/DATA/") + folder + QStringLiteral("/PLAYER.orvik");
    m_tmp->dataFile(name);
    const QList<QStringList> table{
        {"SLIDEENABLE", "SLIDETYPE", "SLIDEDELAY", "NUMEROECRAN", "NOMAFFICHE", "SLIDENAMEIMAGE", "PRIORITE"},
        {"ON", "IMAGE", "5", "1", slide, slide + ".jpg", priority}};
    QVERIFY(writeParamFileCrypt(table, name));
}

// The display names of the zone-1 media lists sent, in order.
QStringList TestVarnelleRotation::shown() const
{
    QStringList out;
    // For a journal line ending in ["b"], the last comma section with its brackets and quotes
    // removed gives b. Only the last name of each list is kept.
    for (const QString &line : values().split('\n')) {
        if (line.startsWith(QLatin1String("showLocalMediaEcran1V2")))
            out << line.section(',', -1).remove(QRegularExpression("[\\]\"\\[]"));
    }
    return out;
}

void TestVarnelleRotation::rotationAndCameraRoundTrip()
{
    m_tmp->dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"));
    // The top-level table carries VERSION 1, next to the per-folder tables written below.
    QVERIFY(setParam(QStringLiteral("VERSION"), QStringLiteral("1"), QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
    writePlayer(QStringLiteral("MAIN"), QStringLiteral("Normal"), QStringLiteral("a"));
    writePlayer(QStringLiteral("PLAYLIST1"), QStringLiteral("Normal"), QStringLiteral("b"));
    // The priority "Femme" is the same text the camera signal passes later, which is why this list
    // plays on that detection.
    writePlayer(QStringLiteral("PLAYLIST2"), QStringLiteral("Femme"), QStringLiteral("f"));
    m_player = std::make_unique<Varnelle>();
    QObject *root = m_player->screen().root();
    QVERIFY(root);

    m_player->UpdateVarnelle();
    QCOMPARE(shown(), QStringList{"a"});
    // The layout is sent before the media list, and the media list before the command to start it.
    QVERIFY(values().indexOf("showLocalSizeEcran") < values().indexOf("showLocalMediaEcran1V2"));
    QVERIFY(values().indexOf("showLocalMediaEcran1V2") < values().indexOf("showNextMediaEcran1"));

    // Five seconds is the slide delay, so ending the loop now moves on to PLAYLIST1.
    korvo::setClock(korvo::now().addSecs(5));
    emitFromScreen("qmlSignalTimeBoucle");
    QCOMPARE(shown(), QStringList({"a", "b"}));

    // The zones report where they are when the camera interrupts.
    root->setProperty("indexEcran1", 3);
    root->setProperty("tempsEcouleEcran1", 1200);
    // The detection plays f straight away, sends an empty player status and sets zone 1 back to
    // index 0.
    QMetaObject::invokeMethod(root, "qmlSignalDetectionCamera", Q_ARG(QString, QStringLiteral("Femme")));
    QCOMPARE(shown(), QStringList({"a", "b", "f"}));
    QVERIFY(values().contains("statusPlayer[]"));
    QCOMPARE(root->property("indexEcran1").toInt(), 0);

    korvo::setClock(korvo::now().addSecs(5));
    emitFromScreen("qmlSignalTimeBoucle");
    // At the next loop end the rotation goes back to b, and zone 1's saved index and elapsed time
    // are restored.
    QCOMPARE(shown(), QStringList({"a", "b", "f", "b"}));
    QCOMPARE(root->property("indexEcran1").toInt(), 3);
    QCOMPARE(root->property("tempsEcouleEcran1").toInt(), 1200);
}

// The first display name of a start runs the start-up initialisation: its
// slide command names record 0 at slide 0, which must not bring zone 1 back
// there when it has already moved on (slide 0 without a display name).
void TestVarnelleRotation::startupInitialisationLeavesZone1Where()
{
    const QString top = QStringLiteral("VARNELLE/DATA/PLAYER.orvik");
    m_tmp->dataFile(top);
    QVERIFY(setParam(QStringLiteral("VERSION"), QStringLiteral("1"), top));
    const QString main = QStringLiteral("VARNELLE/DATA/MAIN/PLAYER.orvik");
    m_tmp->dataFile(main);
    // Slide 0 has no display name; slides 1 and 2 are named.
    QVERIFY(writeParamFileCrypt({{"SLIDEENABLE", "SLIDETYPE", "SLIDEDELAY", "NUMEROECRAN", "NOMAFFICHE",
                                  "SLIDENAMEIMAGE", "PRIORITE"},
                                 {"ON|ON|ON", "IMAGE|IMAGE|IMAGE", "5|5|5", "1|1|1", "|Accueil|Promo",
                                  "a.jpg|b.jpg|c.jpg", "Normal"}},
                                main));
    writePlayer(QStringLiteral("PLAYLIST1"), QStringLiteral("Normal"), QStringLiteral("b"));
    m_player = std::make_unique<Varnelle>();
    QObject *root = m_player->screen().root();
    QVERIFY(root);
    m_player->UpdateVarnelle();
    // The first update sends one list, MAIN's.
    QCOMPARE(shown().size(), 1);

    // Zone 1 reports that it has already moved on to slide 1.
    QMetaObject::invokeMethod(root, "qmlIndexEcran1", Q_ARG(int, 1));
    // Cleared so the checks below cover only what the next signal causes.
    clearJournal();
    QMetaObject::invokeMethod(root, "qmlSignalNomAfficheEnCours", Q_ARG(QString, QStringLiteral("Accueil")));
    // The start-up initialisation runs, and is logged, exactly once.
    QVERIFY(m_log->messages().filter(QStringLiteral("Initialisation TALVO")).size() == 1);
    // Nothing left for the slide-command machine to do.
    QVERIFY(!m_player->scheduler()->commandeChangee());
    QVERIFY(!values().contains(QLatin1String("setPlaylistSlide")));
    // The remembered index stays 0, so zone 1 is not sent back to slide 0.
    QCOMPARE(m_player->scheduler()->memIndicePlayerUpdate(), 0);
}

QTEST_MAIN(TestVarnelleRotation)
#include "tst_varnellerotation.moc"
