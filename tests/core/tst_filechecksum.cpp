/*
 * Checks fileChecksum against upper-case hex MD5 digests for an empty file, a three-byte text and
 * a 40000-byte file, and checks that a path with no file gives an empty string.
 */
#include "filechecksum.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFileChecksum : public QObject
{
    Q_OBJECT
private slots:
    void checksums_data();
    void checksums();
};

void TestFileChecksum::checksums_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("md5");
    // The expected digests are upper-case hex, so the comparison in checksums holds only for that
    // exact form.
    QTest::newRow("empty file") << QByteArray() << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("abc") << QByteArray("abc") << "900150983CD24FB0D6963F7D28E17F72";
    // Over several read blocks.
    QTest::newRow("40000 bytes") << QByteArray(40000, 'k')
                                 << QString::fromLatin1(
                                        QCryptographicHash::hash(QByteArray(40000, 'k'), QCryptographicHash::Md5)
                                            .toHex()
                                            .toUpper());
}

void TestFileChecksum::checksums()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, md5);
    // The directory and its file are removed when dir goes out of scope at the end of each row.
    QTemporaryDir dir;
    QFile file(dir.filePath("f"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(fileChecksum(file.fileName()), md5);
    // A path with no file must give an empty string, unlike the empty-file row, which still has a
    // digest.
    QCOMPARE(fileChecksum(dir.filePath("missing")), QString());
}

QTEST_APPLESS_MAIN(TestFileChecksum)
#include "tst_filechecksum.moc"
