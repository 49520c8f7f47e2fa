/*
 * Tests updaterequest::take(), which acts on an update request in the command file when #777# is 2
 * and the #110# menu value is 0 or absent. It then resets #777# to 0, so a second call returns
 * false. Each row writes its keys into a fresh TempDataDir, and a flag of - means no command file
 * at all.
 */
#include "settings.h"
#include "tempdatadir.h"
#include "updaterequest.h"

#include <QtTest>

class TestUpdateRequest : public QObject
{
    Q_OBJECT

private slots:
    void reader_data();
    void reader();
};

void TestUpdateRequest::reader_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("flagAfter");
    QTest::newRow("asked, menu 0") << "0" << "2" << true << "0";
    QTest::newRow("asked, no menu tag") << "" << "2" << true << "0";
    // A menu value of 8 blocks the update and leaves the request in place.
    QTest::newRow("set-up menu open") << "8" << "2" << false << "2";
    QTest::newRow("not asked") << "0" << "0" << false << "0";
    // Only 2 counts as a request, and other values are left untouched.
    QTest::newRow("other value") << "0" << "1" << false << "1";
    // Without the file, getParam returns an empty string.
    QTest::newRow("no file") << "-" << "-" << false << "";
}

void TestUpdateRequest::reader()
{
    QFETCH(QString, menu);
    QFETCH(QString, flag);
    QFETCH(bool, update);
    QFETCH(QString, flagAfter);
    TempDataDir data;
    if (flag != QLatin1String("-")) {
        if (!menu.isEmpty())
            QVERIFY(setParam(QStringLiteral("#110#"), menu, updaterequest::commandFile));
        QVERIFY(setParam(QStringLiteral("#777#"), flag, updaterequest::commandFile));
        // An unrelated key, checked afterwards to show that take() rewrites only #777#.
        QVERIFY(setParam(QStringLiteral("#200#"), QStringLiteral("REBOOT"), updaterequest::commandFile));
    }
    QCOMPARE(updaterequest::take(), update);
    QCOMPARE(getParam(QStringLiteral("#777#"), updaterequest::commandFile), flagAfter);
    // Read again: the request acts once.
    QVERIFY(!updaterequest::take());
    if (flag != QLatin1String("-"))
        QCOMPARE(getParam(QStringLiteral("#200#"), updaterequest::commandFile), QStringLiteral("REBOOT"));
}

QTEST_GUILESS_MAIN(TestUpdateRequest)
#include "tst_updaterequest.moc"
