/*
 * Loads IvrelControl.qml against a FakeCamera on the loopback address and checks that it connects,
 * sends its opening frames, and turns an A reply into gender and age lists. setParam writes the
 * camera address into DATA/IVREL.txt under the directory that TempDataDir sets up. The control
 * stays not ready until portIvrel is set.
 */
#include "api_ivrel.h"
#include "fakecamera.h"
#include "logcatcher.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QtTest>

using namespace camera;

class TestIvrelControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void publishesReadyAndLists();
};

void TestIvrelControl::initTestCase()
{
    // As the player registers it.
    qmlRegisterType<API_IVREL>("IvrelInfo", 1, 0, "API_IVREL");
}

void TestIvrelControl::publishesReadyAndLists()
{
    TempDataDir dir;
    FakeCamera camera;
    QVERIFY(setParam(QStringLiteral("IpCamera"), QStringLiteral("127.0.0.1"), QStringLiteral("DATA/IVREL.txt")));
    LogCatcher log;

    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/ivrel/IvrelControl.qml")));
    QScopedPointer<QObject> control(component.create());
    QVERIFY2(control, qPrintable(component.errorString()));
    QCOMPARE(control->property("width").toInt(), 960);
    QCOMPARE(control->property("height").toInt(), 540);
    QCOMPARE(control->property("ready").toBool(), false);

    // The screen gives the port; the client then runs at its own pace.
    control->setProperty("portIvrel", camera.port());
    QTRY_VERIFY_WITH_TIMEOUT(control->property("ready").toBool(), 5000);
    // The camera must have received frameG followed by frameS, and nothing else.
    QTRY_COMPARE_WITH_TIMEOUT(camera.received, frameG + frameS, 5000);

    // After the four header bytes, each person is a gender letter and a two-digit age: H 33, then
    // F 19.
    camera.send(CommandFrame::encode('A', "0000H33F19"));
    QTRY_COMPARE(control->property("genderList").toStringList(), (QStringList{"H", "F"}));
    QCOMPARE(control->property("ageList").toStringList(), (QStringList{"33", "19"}));
    QVERIFY(log.contains(QStringLiteral("genderList Change ready")));
    QVERIFY(log.contains(QStringLiteral("ageList Change ready")));
}

QTEST_MAIN(TestIvrelControl)
#include "tst_ivrelcontrol.moc"
