/*
 * Tests IvrelRecords. decodeAudience splits reply data into gender and age lists, and
 * identityLines cuts a fixed-width identity reply into eight labelled lines. Both work from UTF-8
 * bytes, so rows with multibyte characters check the places where byte and character counts
 * differ.
 */
#include "ivrelrecords.h"

#include <QtTest>

class TestIvrelRecords : public QObject
{
    Q_OBJECT
private slots:
    void audience_data();
    void audience();
    void identityCutByBytePosition();
};

void TestIvrelRecords::audience_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("gender");
    QTest::addColumn<QStringList>("age");

    // Four header bytes, then three per person: one gender letter and two age characters.
    QTest::newRow("two people") << QByteArray("0000F25H40") << QStringList{"F", "H"} << QStringList{"25", "40"};
    QTest::newRow("nobody") << QByteArray("0000") << QStringList{} << QStringList{};
    QTest::newRow("shorter than the header") << QByteArray("00") << QStringList{} << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{} << QStringList{};
    // The last entry has only two of its three bytes and is left out.
    QTest::newRow("unfinished entry dropped") << QByteArray("0000F25H4") << QStringList{"F"} << QStringList{"25"};
    // Eight bytes of header text are four characters: the byte length counts
    // two people, the text holds one.
    QTest::newRow("multibyte header") << QStringLiteral("ééééF25").toUtf8() << QStringList{"F"}
                                      << QStringList{"25"};
    // The age is taken as two characters, so é5 comes through whole.
    QTest::newRow("multibyte age") << QStringLiteral("0000Fé5").toUtf8() << QStringList{"F"}
                                   << QStringList{QStringLiteral("é5")};
}

void TestIvrelRecords::audience()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, gender);
    QFETCH(QStringList, age);
    const IvrelRecords::Audience audience = IvrelRecords::decodeAudience(data);
    QCOMPARE(audience.gender, gender);
    QCOMPARE(audience.age, age);
}

void TestIvrelRecords::identityCutByBytePosition()
{
    // Field widths in bytes are 20, 20, 20, 10, 10, 6, 15 and 5, 106 in all; Modèle padded to 19
    // characters fills its 20 bytes.
    QByteArray data = QByteArray("V1").leftJustified(20) + QByteArray("IVREL").leftJustified(20)
                      + QStringLiteral("Modèle").leftJustified(19).toUtf8() // 20 bytes
                      + QByteArray("SN").leftJustified(10) + QByteArray("DATE").leftJustified(10)
                      + QByteArray("AUTO").leftJustified(6) + QByteArray("10.0.0.9").leftJustified(15)
                      + QByteArray("1234 ");
    QCOMPARE(data.size(), IvrelRecords::IdentityBytes);
    const QStringList lines = IvrelRecords::identityLines(data);
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(0), QStringLiteral("             Marque:") + QStringLiteral("IVREL").leftJustified(20));
    QCOMPARE(lines.at(1), QStringLiteral("             Modèle:") + QStringLiteral("Modèle").leftJustified(19));
    QCOMPARE(lines.at(3), QStringLiteral("            Version:") + QStringLiteral("V1").leftJustified(20));
    QCOMPARE(lines.at(6), QStringLiteral("           Ip Carte:") + QStringLiteral("10.0.0.9").leftJustified(15));
    QCOMPARE(lines.at(7), QStringLiteral("         Port Carte:1234 "));

    // A short reply gives empty fields, never a read past its end.
    const QStringList shortLines = IvrelRecords::identityLines(data.left(30));
    // 30 bytes reach only 10 bytes into the second field, so it is cut there and the later fields
    // are empty.
    QCOMPARE(shortLines.at(0), QStringLiteral("             Marque:IVREL     "));
    QCOMPARE(shortLines.at(7), QStringLiteral("         Port Carte:"));
}

QTEST_GUILESS_MAIN(TestIvrelRecords)
#include "tst_ivrelrecords.moc"
