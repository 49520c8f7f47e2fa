/*
 * Tests the Varnelle player object against a recorder QML root loaded from EcranRecorder.qml under
 * KORVO_SOURCE_DIR. The recorder notes every function call and property set in its journal
 * property, as name(types) or name=(types), and their argument values in values. A call the root
 * cannot take is logged with QML impossible, and cleanup() turns any such message into a failure,
 * so every test also checks names and arities. Each test gets a fresh ubuntu data folder with
 * DATA/SCREEN.txt, a log catcher and fixed brand and edition strings. cleanup() drops the player,
 * then the log, then the folder, restores the strings and resets the clock.
 */
#include "classversion.h"
#include "clock.h"
#include "controller.h"
#include "settings.h"
#include "tempdatadir.h"
#include "pagescripts.h"
#include "varnelle.h"

#include "logcatcher.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using Keys = QList<QPair<QString, QString>>;

// The player object against a recorder root that has every function,
// property and signal the player uses and nothing else.
class TestVarnelle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registeredTypesLoad_data();
    void registeredTypesLoad();
    void containerFollowsPlatform_data();
    void containerFollowsPlatform();
    void everyCallReachesTheScreenWithItsTypes();
    void refusedCallIsLoggedWithItsName();
    void versionDecidesScreenSignals_data();
    void versionDecidesScreenSignals();
    void versionArrivingLaterConnectsOnUpdate();
    void topFileValues_data();
    void topFileValues();
    void waitingPictureFollowsServer();
    void brandAndSettingsFiles_data();
    void brandAndSettingsFiles();
    void zoneOneReportsStatus();
    void olfactoryStatusIsRelayed();
    void pngFilesOfPlayerFolderRemoved();
    void agencyCodeComesFromBoxFile();

private:
    std::unique_ptr<Varnelle> makePlayer();
    void writePlayerFile(const Keys &keys);
    // The recorder root's journal: one line per call or property set, in order.
    QString journal() const { return m_player->screen().root()->property("journal").toString(); }
    // The argument values the recorder noted, each as name[values].
    QString values() const { return m_player->screen().root()->property("values").toString(); }

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<LogCatcher> m_log;
    std::unique_ptr<Varnelle> m_player;
    // Brand and edition as they stood before the first test, restored by cleanup().
    QString m_savedMarque;
    QString m_savedVersionName;
};

namespace {

// Text shared by the refused-call and refused-property messages. cleanup() fails on any message
// that contains it.
const QString kRefused = QStringLiteral("QML impossible");

} // namespace

void TestVarnelle::initTestCase()
{
    // Set once, before any player is built; every player loads its screen from this URL.
    Varnelle::screenSource = QUrl::fromLocalFile(qEnvironmentVariable("KORVO_SOURCE_DIR")
                                                 + QStringLiteral("/tests/player/recorder/EcranRecorder.qml"));
    m_savedMarque = classVersion::MARQUE;
    m_savedVersionName = classVersion::VERSIONNAME;
}

void TestVarnelle::init()
{
    // The platform defaults to ubuntu, and containerFollowsPlatform changes it per row.
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    // Creates the DATA folder and SCREEN.txt before any player reads them.
    m_tmp->dataFile(QStringLiteral("DATA/SCREEN.txt"));
    classVersion::MARQUE = QStringLiteral("TALVO");
    classVersion::VERSIONNAME = QStringLiteral("TALVO");
    m_log = std::make_unique<LogCatcher>();
}

void TestVarnelle::cleanup()
{
    // The player goes first, so messages logged while it is destroyed are still caught.
    m_player.reset();
    if (m_log) {
        const QStringList refused = m_log->messages().filter(kRefused);
        // The catcher is dropped before the check, so a failing QVERIFY2 does not leave it
        // installed.
        m_log.reset();
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
    }
    m_tmp.reset();
    classVersion::MARQUE = m_savedMarque;
    classVersion::VERSIONNAME = m_savedVersionName;
    // Undoes the setClock call made in everyCallReachesTheScreenWithItsTypes.
    korvo::resetClock();
}

std::unique_ptr<Varnelle> TestVarnelle::makePlayer()
{
    auto player = std::make_unique<Varnelle>();
    // Only a warning, because tests that need the root check for it themselves.
    if (!player->screen().root())
        qWarning("recorder root not loaded");
    return player;
}

void TestVarnelle::writePlayerFile(const Keys &keys)
{
    // dataFile creates the folders, then setParam fills the file key by key.
    m_tmp->dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik")); // makes the folders
    for (const auto &key : keys)
        QVERIFY(setParam(key.first, key.second, QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
}

void TestVarnelle::registeredTypesLoad_data()
{
    QTest::addColumn<QString>("import");
    QTest::addColumn<QString>("type");
    QTest::newRow("WeatherData") << "WeatherInfo 1.0" << "WeatherData";
    QTest::newRow("AppModel") << "WeatherInfo 1.0" << "AppModel";
    QTest::newRow("API_FLASH") << "FlashQRCodeInfo 1.0" << "API_FLASH";
    QTest::newRow("API_AVALANCHES") << "AvalanchesInfo 1.0" << "API_AVALANCHES";
    QTest::newRow("API_TIMER") << "TimerInfo 1.1" << "API_TIMER";
    QTest::newRow("API_OMXPLAYER") << "OmxPlayerInfo 1.0" << "API_OMXPLAYER";
    QTest::newRow("API_AFFLUENCE") << "AffluenceInfo 1.0" << "API_AFFLUENCE";
    QTest::newRow("API_COUNTDOWN") << "CountDownInfo 1.0" << "API_COUNTDOWN";
    QTest::newRow("API_IVREL") << "IvrelInfo 1.0" << "API_IVREL";
    QTest::newRow("API_SOLVANE") << "SolvaneInfo 1.0" << "API_SOLVANE";
}

void TestVarnelle::registeredTypesLoad()
{
    QFETCH(QString, import);
    QFETCH(QString, type);
    // Creating a player registers the QML types, so the engine below can import them.
    m_player = makePlayer(); // registers the types
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // A minimal document: the import line, then one empty object of the type.
    component.setData(QStringLiteral("import %1\n%2 {}\n").arg(import, type).toUtf8(), QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), type);
    // WeatherData is also known to the meta-type system, not only to QML.
    QVERIFY(QMetaType::type("WeatherData") != QMetaType::UnknownType);
}

void TestVarnelle::containerFollowsPlatform_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("quickWidget");
    QTest::newRow("ubuntu") << "ubuntu" << true;
    QTest::newRow("raspbian") << "raspbian" << true;
    QTest::newRow("android") << "android" << false;
}

void TestVarnelle::containerFollowsPlatform()
{
    QFETCH(QString, platform);
    QFETCH(bool, quickWidget);
    // Set before the player is built, because the player chooses its container at that point.
    m_tmp->setPlatform(platform);
    writePlayerFile({{"VERSION", "1"}});
    m_player = makePlayer();
    QWidget *container = m_player->screenContainer();
    QVERIFY(container);
    QVERIFY(m_player->isAncestorOf(container));
    QVERIFY(m_player->screen().root());
    auto *widget = qobject_cast<QQuickWidget *>(container);
    // ubuntu and raspbian embed a QQuickWidget that takes touch events and sizes its root to the
    // view. android wraps a window in a QWindowContainer.
    QCOMPARE(widget != nullptr, quickWidget);
    if (quickWidget) {
        QVERIFY(widget->testAttribute(Qt::WA_AcceptTouchEvents));
        QCOMPARE(widget->resizeMode(), QQuickWidget::SizeRootObjectToView);
    } else {
        QCOMPARE(QByteArray(container->metaObject()->className()), QByteArray("QWindowContainer"));
    }
    // Whatever its kind, the container expands in both directions.
    QCOMPARE(container->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(container->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

// Every operation of the call interface, as the later machines use them; the
// recorder holds every function by its exact name and arity, so a wrong name
// or argument count is logged as refused and fails the test in cleanup().
void TestVarnelle::everyCallReachesTheScreenWithItsTypes()
{
    // A fixed clock, so the day-of-week call has a known value.
    korvo::setClock(QDateTime(QDate(2026, 12, 13), QTime(10, 0))); // a Sunday
    m_player = makePlayer();
    Varnelle &p = *m_player;
    QVERIFY(p.screen().root());
    // Clears what the player sent while loading, so the journal holds only the calls below.
    p.screen().root()->setProperty("journal", QString());

    const QStringList types{"IMAGE", "WIDGETMETEO", "PAGEWEB", "TEXT"};
    // Zone 3 gets no slide, so per-zone families expect calls for zones 1, 2 and 4 only.
    const QStringList zones{"1", "2", "1", "4"};
    const QStringList four{"a", "b", "c", "d"};
    p.qmlInit();
    p.slotPlayerStop();
    p.slotPlayerRestart();
    p.showTouchEcran();
    p.setPlaylistSlide(3, 0, false);
    p.setBacheImage(true);
    p.setBoucleUnique();
    p.synchroVideo(1200);
    p.showMusique(QStringLiteral("a.mp3"));
    p.showCommandPlayeur(3);
    p.showSinglePlayeur(true);
    p.showCurrentStatus(QStringLiteral("9"));
    // Journaled with a string argument: the player sends the index as text.
    p.showCurrentIndicePlayer(2);
    p.slotSendCurrentDayOfWeek();
    p.showLocalSizeEcran("0", "1920", "1080", {"0-0-100-100"}, "TALVO", "NON", "NON");
    p.showLocalSiteWebTactile("http://x", "OFF");
    p.showLocalMeteo(types, four, p.fillMeteoCity(four, types), four, p.fillMeteoZip(four, types), zones);
    p.showDateTime(four, four, four, four, four, four, four, four, four, four, zones);
    p.showLocalText(types, four, four, four, four, zones);
    p.showLocalFlashCode(types, four, four, zones);
    p.showLocalAvalanches(types, four, four, zones);
    p.showLocalTransports(types, four, four, zones);
    p.showLocalAffluence(types, four, four, zones);
    // Special addresses are resolved first, as the player does before it shows web pages.
    p.showLocalPageWeb(types, p.resolveSpecialUrls({"", "", "https://host/p", ""}), four, four, four, zones);
    p.showLocalFluxRss(types, four, four, zones);
    p.showLocalMediaV2(four, types, four, four, four, four, four, four, zones);
    p.setSystemProduct();
    p.setSystemPath();
    p.setUrlSiteWeb(QStringLiteral("http://app"));
    p.setTicketVisible(true);
    p.screen().call(QStringLiteral("startTactile"));
    p.screen().call(QStringLiteral("statusPlayer"));
    p.screen().call(QStringLiteral("setActiveRadio"));
    p.screen().call(QStringLiteral("setVolume"), {80});
    // Property sets also go through the screen and are journaled as name=(type).
    for (const char *name : {"mouseX", "mouseY", "intervalTimeRefresh"})
        p.screen().setProperty(name, 5);
    for (const char *name : {"mouseClick", "touchEvent"})
        p.screen().setProperty(name, QStringLiteral("1"));
    for (int z = 1; z <= 4; ++z) {
        for (const QString &name : {QStringLiteral("indexEcran%1"), QStringLiteral("positionVideoEcran%1"),
                                    QStringLiteral("tempsEcouleEcran%1")}) {
            const QByteArray property = name.arg(z).toLatin1();
            p.screen().setProperty(property.constData(), z * 10);
            // Each value is read back through intProperty, so the zone properties round-trip.
            QCOMPARE(p.screen().intProperty(property.constData()), z * 10);
        }
    }

    const QString ls8 = QStringLiteral("ls,ls,ls,ls,ls,ls,ls,ls");
    QStringList expected{
        "init()", "initStop()", "restart()", "showTouchEcran()", "setPlaylistSlide(i,i,b)", "setBacheImage(b)",
        "setBoucleUnique()", "setVideoSynchro(i)", "showMusique(s)", "showCommandPlayeur(i)",
        "showSinglePlayeur(b)", "showCurrentStatus(s)", "showCurrentIndicePlayer(s)",
        "showCurrentDateDayOfWeek(s)", "showLocalSizeEcran(s,s,s,ls,s,s,s,s)", "showLocalSiteWebTactile(s,s)",
        "showLocalMeteoEcran1(ls,ls,ls,ls)", "showLocalMeteoEcran2(ls,ls,ls,ls)",
        "showLocalMeteoEcran4(ls,ls,ls,ls)"};
    const QString ls10 = QStringLiteral("ls,ls,ls,ls,ls,ls,ls,ls,ls,ls");
    for (int z = 1; z <= 4; ++z)
        expected << QStringLiteral("showDateTimeEcran%1(%2)").arg(z).arg(ls10);
    for (const char *family : {"Text", "FlashCode", "Avalanches", "Transports", "Affluence", "PageWeb", "FluxRss"}) {
        // Arguments per family: four lists for Text and PageWeb, three for FluxRss, two for the
        // rest.
        const QString args = QString::fromLatin1(family) == "Text" || QString::fromLatin1(family) == "PageWeb"
            ? QStringLiteral("ls,ls,ls,ls")
            : QString::fromLatin1(family) == "FluxRss" ? QStringLiteral("ls,ls,ls") : QStringLiteral("ls,ls");
        for (int z : {1, 2, 4})
            expected << QStringLiteral("showLocal%1Ecran%2(%3)").arg(QLatin1String(family)).arg(z).arg(args);
    }
    for (int z : {1, 2, 4})
        expected << QStringLiteral("showLocalMediaEcran%1V2(%2)").arg(z).arg(ls8);
    // All next-media calls come after all media calls.
    for (int z : {1, 2, 4})
        expected << QStringLiteral("showNextMediaEcran%1()").arg(z);
    expected << "systemProduct=(s)" << "systemPath=(s)" << "urlSiteWeb=(s)" << "ticketVisible=(b)"
             << "startTactile()" << "statusPlayer()" << "setActiveRadio()" << "setVolume(i)"
             << "mouseX=(i)" << "mouseY=(i)" << "intervalTimeRefresh=(i)" << "mouseClick=(s)" << "touchEvent=(s)";
    for (int z = 1; z <= 4; ++z)
        expected << QStringLiteral("indexEcran%1=(i)").arg(z) << QStringLiteral("positionVideoEcran%1=(i)").arg(z)
                 << QStringLiteral("tempsEcouleEcran%1=(i)").arg(z);
    QCOMPARE(journal().split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    // The Sunday set on the clock reaches the screen as day 7.
    QVERIFY(values().contains(QStringLiteral("showCurrentDateDayOfWeek[\"7\"]")));
    // The seven-argument showLocalSizeEcran reaches the screen with eight, PLAYER being inserted
    // before the two NON values.
    QVERIFY(values().contains(QStringLiteral("showLocalSizeEcran[\"0\",\"1920\",\"1080\",[\"0-0-100-100\"],\"TALVO\",\"PLAYER\",\"NON\",\"NON\"]")));
}

void TestVarnelle::refusedCallIsLoggedWithItsName()
{
    m_player = makePlayer();
    // A local catcher collects the three refusals of this test.
    LogCatcher inner;
    m_player->screen().call(QStringLiteral("fonctionInconnue"));
    m_player->screen().call(QStringLiteral("setPlaylistSlide"), {1, 2}); // one argument short
    m_player->screen().setProperty("proprieteInconnue", 1);
    QCOMPARE(inner.messages().filter(kRefused),
             (QStringList{"Appel QML impossible: fonctionInconnue", "Appel QML impossible: setPlaylistSlide",
                          "Propriete QML impossible: proprieteInconnue"}));
    // The refused property is not created on the root.
    QVERIFY(!m_player->screen().root()->property("proprieteInconnue").isValid());
}

void TestVarnelle::versionDecidesScreenSignals_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("expected");
    QTest::newRow("three with text") << "3|texte" << 3;
    QTest::newRow("plain") << "12" << 12;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("zero") << "0" << 0;
    // <absent> marks the row that has no VERSION key.
    QTest::newRow("absent") << "<absent>" << 0;
}

void TestVarnelle::versionDecidesScreenSignals()
{
    QFETCH(QString, version);
    QFETCH(int, expected);
    // MUTED is written in every row, so the player file exists even when VERSION is absent.
    writePlayerFile({{"MUTED", "NON"}});
    if (version != QLatin1String("<absent>"))
        writePlayerFile({{"VERSION", version}});
    m_player = makePlayer();
    QCOMPARE(m_player->version(), expected);
    // Screen signals are connected only for a non-zero version.
    QCOMPARE(m_player->screenSignalsConnected(), expected != 0);

    QSignalSpy status(m_player.get(), &Varnelle::signalStatus);
    QSignalSpy camera(m_player.get(), &Varnelle::signalConnexionCameraOK);
    QSignalSpy url(m_player.get(), &Varnelle::signalUrlTactile);
    QObject *root = m_player->screen().root();
    // Each QML signal is fired directly on the root. With the signals connected, each reaches
    // exactly one player signal; without them, none does.
    QMetaObject::invokeMethod(root, "qmlIndexEcran1", Q_ARG(int, 4));
    QMetaObject::invokeMethod(root, "qmlSignalConnexionCameraOK");
    QMetaObject::invokeMethod(root, "qmlSignalUrlTactile", Q_ARG(QString, QStringLiteral("http://t")));
    const int reached = expected != 0 ? 1 : 0;
    QCOMPARE(status.count(), reached);
    QCOMPARE(camera.count(), reached);
    QCOMPARE(url.count(), reached);
    if (reached)
        QCOMPARE(url.first().first().toString(), QStringLiteral("http://t"));
    // The player asked for no signal that the recorder lacks.
    QCOMPARE(m_log->messages().filter(QStringLiteral("Signal QML absent")), QStringList());
}

// A device paired after start: its first player file brings the VERSION.
void TestVarnelle::versionArrivingLaterConnectsOnUpdate()
{
    m_player = makePlayer();
    QVERIFY(!m_player->screenSignalsConnected());
    // No player file yet, so the player is still not connected.
    m_player->UpdateVarnelle();
    QVERIFY(!m_player->screenSignalsConnected());
    writePlayerFile({{"VERSION", "2"}});
    // Re-reading the player file picks up the version and connects at that point.
    m_player->UpdateVarnelle();
    QCOMPARE(m_player->version(), 2);
    QVERIFY(m_player->screenSignalsConnected());
    m_player->UpdateVarnelle(); // connected once: one status per report
    QSignalSpy status(m_player.get(), &Varnelle::signalStatus);
    QMetaObject::invokeMethod(m_player->screen().root(), "qmlSignalTempsEcoule", Q_ARG(int, 500));
    QCOMPARE(status.count(), 1);
}

void TestVarnelle::topFileValues_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QVariant>("duree");
    QTest::addColumn<QVariant>("muted");
    QTest::addColumn<QVariant>("marque");
    // Defaults: a 1500 ms transition when absent, while mute and logo stay unset.
    QTest::newRow("absent") << Keys{} << QVariant(1500) << QVariant() << QVariant();
    QTest::newRow("given") << Keys{{"TEMPSTRANSITION", "800"}, {"MUTED", "OUI"}, {"LOGOMARQUE", "logo.png"}}
                           << QVariant(800) << QVariant(true) << QVariant(QStringLiteral("logo.png"));
    // Only upper-case OUI mutes. A non-numeric transition time gives 0, and an empty logo leaves
    // the property unset.
    QTest::newRow("lower-case mute, text fade")
        << Keys{{"TEMPSTRANSITION", "lent"}, {"MUTED", "oui"}, {"LOGOMARQUE", ""}} << QVariant(0)
        << QVariant(false) << QVariant();
    // NULL counts as absent for all three.
    QTest::newRow("NULL values") << Keys{{"TEMPSTRANSITION", "NULL"}, {"MUTED", "NULL"}, {"LOGOMARQUE", "NULL"}}
                                 << QVariant(1500) << QVariant() << QVariant();
}

void TestVarnelle::topFileValues()
{
    QFETCH(Keys, keys);
    QFETCH(QVariant, duree);
    QFETCH(QVariant, muted);
    QFETCH(QVariant, marque);
    // VERSION 1 is appended to each row's keys; keys is this row's own copy.
    writePlayerFile(keys << qMakePair(QStringLiteral("VERSION"), QStringLiteral("1")));
    m_player = makePlayer();
    QObject *root = m_player->screen().root();
    // An empty QVariant means the property reads as unset on the root.
    QCOMPARE(root->property("systemDureeOpacite"), duree);
    QCOMPARE(root->property("systemMuted"), muted);
    QCOMPARE(root->property("systemMarque"), marque);
}

void TestVarnelle::waitingPictureFollowsServer()
{
    // The touch view's waiting picture lies on the production server, or
    // where the installation's setting says.
    const QString saved = classVersion::NOMDEDOMAINEPRODUCTION;
    // A fixed production domain ending in /, so the expected URL can be spelled out in full.
    classVersion::NOMDEDOMAINEPRODUCTION = QStringLiteral("http://prod.example/");
    m_player = makePlayer();
    QCOMPARE(m_player->screen().root()->property("urlAttente").toString(),
             QStringLiteral("http://prod.example/Download/Patientez.jpg"));
    m_player.reset();
    // WEBAPP_WAITING_PICTURE in DATA/SETTINGS.txt wins over the server path. Its quotes are
    // removed, and the CRLF ending does not leak into the value.
    m_tmp->writeFile(m_tmp->dataFile(QStringLiteral("DATA/SETTINGS.txt")),
                     "WEBAPP_WAITING_PICTURE=\"http://127.0.0.1/attente.png\"\r\nEMPREINTE=");
    m_player = makePlayer();
    QCOMPARE(m_player->screen().root()->property("urlAttente").toString(), QStringLiteral("http://127.0.0.1/attente.png"));
    // Restored here by hand, since cleanup() does not handle this string.
    classVersion::NOMDEDOMAINEPRODUCTION = saved;
}

void TestVarnelle::brandAndSettingsFiles_data()
{
    QTest::addColumn<QString>("marque");
    QTest::addColumn<bool>("pimsor");
    QTest::addColumn<int>("memCommand");
    QTest::newRow("LUMEO with synchronisation") << "LUMEO" << true << 1;
    QTest::newRow("TALVO alone") << "TALVO" << false << 3;
}

void TestVarnelle::brandAndSettingsFiles()
{
    QFETCH(QString, marque);
    QFETCH(bool, pimsor);
    QFETCH(int, memCommand);
    classVersion::MARQUE = marque;
    writePlayerFile({{"VERSION", "1"}});
    // The #400# value of SCREEN.txt becomes soundOutputCode.
    QVERIFY(setParam(QStringLiteral("#400#"), QStringLiteral("2"), QStringLiteral("DATA/SCREEN.txt")));
    if (pimsor)
        QVERIFY(setParam(QStringLiteral("SynchFrequence"), QStringLiteral("5"), QStringLiteral("DATA/PIMSOR.txt")));
    m_player = makePlayer();

    QCOMPARE(m_player->soundOutputCode(), 2);
    // The synchronisation timer ticks every second but runs only when PIMSOR.txt sets
    // SynchFrequence. The period in minutes comes from that key.
    QCOMPARE(m_player->synchroTimer()->isActive(), pimsor);
    QCOMPARE(m_player->synchroTimer()->interval(), 1000);
    QCOMPARE(m_player->synchroPeriodMinutes(), pimsor ? 5 : 0);
    // Only the brand with synchronisation gets DATA/LUMEO.txt with Luminosite 100 at start.
    QCOMPARE(getParam(QStringLiteral("Luminosite"), QStringLiteral("DATA/LUMEO.txt")),
             marque == QLatin1String("LUMEO") ? QStringLiteral("100") : QString());

    QSignalSpy status(m_player.get(), &Varnelle::signalStatus);
    m_player->slotIndexEcran1(0);
    // Field 4 of the status report follows the brand, giving 1 or 3 in these rows.
    QCOMPARE(status.first().at(4).toInt(), memCommand);
}

void TestVarnelle::zoneOneReportsStatus()
{
    writePlayerFile({{"VERSION", "1"}});
    m_player = makePlayer();
    QSignalSpy status(m_player.get(), &Varnelle::signalStatus);
    QSignalSpy master(m_player.get(), &Varnelle::signalSyncroMaster);
    QObject *root = m_player->screen().root();
    // Zone 1 reports index 4, then 2500 ms elapsed.
    QMetaObject::invokeMethod(root, "qmlIndexEcran1", Q_ARG(int, 4));
    QMetaObject::invokeMethod(root, "qmlSignalTempsEcoule", Q_ARG(int, 2500));
    QCOMPARE(status.count(), 2);
    // Ten fields, with the index in field 2 and the elapsed time in field 3. The other fields are
    // the same in both reports.
    const QVariantList slide{false, 0, 4, 0, 3, 0, 0, 100, 0, 100};
    const QVariantList time{false, 0, 4, 2500, 3, 0, 0, 100, 0, 100};
    QCOMPARE(status.at(0), slide);
    QCOMPARE(status.at(1), time);
    // Only the elapsed time is also sent on signalSyncroMaster, in milliseconds.
    QCOMPARE(master.count(), 1);
    QCOMPARE(master.first().first().toInt(), 2500);
}

void TestVarnelle::olfactoryStatusIsRelayed()
{
    m_player = makePlayer();
    QSignalSpy relay(m_player.get(), &Varnelle::signalInfoStatusOlfactif);
    // The controller's signal is relayed once, with its six arguments in order.
    emit m_player->controller()->signalInfoStatusOlfactif("e", "c", "f", "n", "1", "9");
    QCOMPARE(relay.count(), 1);
    QCOMPARE(relay.first(), (QVariantList{"e", "c", "f", "n", "1", "9"}));
}

void TestVarnelle::pngFilesOfPlayerFolderRemoved()
{
    m_player = makePlayer();
    const QStringList kept{"VARNELLE/a.jpg", "VARNELLE/IMAGE/b.png", "VARNELLE/c.png.txt"};
    // Only .png files directly in VARNELLE go. Other suffixes, names that merely contain .png, and
    // .png files in subfolders stay.
    for (const QString &name : kept + QStringList{"VARNELLE/a.png", "VARNELLE/z_QR_code.png"})
        m_tmp->writeFile(m_tmp->dataFile(name), "x");
    // A folder named like a .png file must survive.
    QVERIFY(QDir().mkpath(m_tmp->dataFile("VARNELLE/dossier.png")));
    m_player->removePngFiles();
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(m_tmp->dataFile(name)), qPrintable(name));
    QVERIFY(!QFile::exists(m_tmp->dataFile("VARNELLE/a.png")));
    QVERIFY(!QFile::exists(m_tmp->dataFile("VARNELLE/z_QR_code.png")));
    QVERIFY(QFileInfo(m_tmp->dataFile("VARNELLE/dossier.png")).isDir());
}

void TestVarnelle::agencyCodeComesFromBoxFile()
{
    classVersion::VERSIONNAME = QStringLiteral("QEXA");
    m_player = makePlayer();
    const QString agenda = linkServerBase() + QStringLiteral("/Plandeck/?page=afficherAgendaQexa");
    // Without DATA/BOX.orvik, the agenda address is unchanged.
    QCOMPARE(m_player->resolveSpecialUrls({agenda}), QStringList{agenda}); // no box file yet
    QVERIFY(setParam(QStringLiteral("CODE AGENCE"), QStringLiteral("A7"), QStringLiteral("DATA/BOX.orvik")));
    // The code is read at resolve time, so the same player picks up a box file written after it
    // started.
    QCOMPARE(m_player->resolveSpecialUrls({agenda}), QStringList{agenda + QStringLiteral("&idCentre=A7")});
}

QTEST_MAIN(TestVarnelle)
#include "tst_varnelle.moc"
