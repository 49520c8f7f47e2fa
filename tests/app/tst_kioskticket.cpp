/*
 * Tests TicketPrinter. Tickets arrive as JSON text percent-encoded twice and are decoded into
 * number, waiting time and name. They are drawn as 240x180 pictures with one line per field, saved
 * half-turned as Num.jpg in the data folder, and handed once to the output callback. A failed
 * write keeps the old file, and a base64 picture can make a ticket of its own. The callback given
 * to setOutput receives each printed image, so prints are counted without a device. Visitor data
 * must stay out of the log.
 */
#include "logcatcher.h"
#include "filesizelimit.h"
#include "kioskticket.h"
#include "tempdatadir.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtTest>

namespace {

QString twiceEncoded(const QByteArray &text)
{
    // Encodes UTF-8 text, then encodes the result again, so "%" becomes "%25" and then "%2525".
    // Decoding once would leave literal escapes in the text.
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(text)))));
}

QString ticketText(const QString &number, const QString &waiting, const QString &name)
{
    // The result is compact JSON with three string members, then encoded twice.
    const QJsonObject object{{"number", number}, {"waiting", waiting}, {"name", name}};
    return twiceEncoded(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Dark pixels in the rows [top, bottom).
int darkPixels(const QImage &image, int top, int bottom)
{
    // Counts pixels whose grey level is below 128, scanning whole rows.
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
    return count;
}

QString pngBase64(const QColor &color)
{
    QImage picture(240, 180, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The PNG bytes are base64-encoded, then encoded twice like a ticket text.
    return twiceEncoded(png.toBase64());
}

} // namespace

class TestKioskTicket : public QObject
{
    Q_OBJECT

private slots:
    void decodeTicket_data();
    void decodeTicket();
    void ticketLinesFollowTheFields();
    void savedTicketIsTurnedAndPrintedOnce();
    void failedWritePrintsTheNewTicket();
    void pictureTicket_data();
    void pictureTicket();
    void visitorDataStaysOutOfTheLog();
};

void TestKioskTicket::decodeTicket_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("full") << ticketText("42", "15", "Zoé Martin") << QStringList{"42", "15", "Zoé Martin"};
    QTest::newRow("no name") << ticketText("7", "3", "") << QStringList{"7", "3", ""};
    // A "%" of the visitor's own text survives the two rounds.
    QTest::newRow("percent in a value") << ticketText("8", "5", "50%20off") << QStringList{"8", "5", "50%20off"};
    // Missing members become empty strings. Anything other than a whole JSON object, whether plain
    // text, an array or a cut object, gives an empty list.
    QTest::newRow("missing members") << twiceEncoded(R"({"number":"9"})") << QStringList{"9", "", ""};
    QTest::newRow("not json") << twiceEncoded("number=9") << QStringList{};
    QTest::newRow("array") << twiceEncoded(R"(["9"])") << QStringList{};
    QTest::newRow("cut object") << twiceEncoded(R"({"number":"9")") << QStringList{};
}

void TestKioskTicket::decodeTicket()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(TicketPrinter::decodeTicket(text), fields);
}

void TestKioskTicket::ticketLinesFollowTheFields()
{
    // Number line around row 90, name around 135, waiting time around 165.
    const QImage full = TicketPrinter::renderTicket("42", "15", "Zoé");
    QCOMPARE(full.size(), QSize(240, 180));
    QCOMPARE(full.format(), QImage::Format_RGB32);
    // Rows 0 to 54 stay empty above the number line.
    QVERIFY(darkPixels(full, 0, 55) == 0);
    QVERIFY(darkPixels(full, 65, 115) > 0);
    QVERIFY(darkPixels(full, 124, 146) > 0);
    QVERIFY(darkPixels(full, 152, 178) > 0);

    const QImage noName = TicketPrinter::renderTicket("42", "15", "");
    // Without a name, its band stays empty but the waiting line is still drawn; with the number
    // only, every row from 118 down is empty.
    QCOMPARE(darkPixels(noName, 124, 146), 0);
    QVERIFY(darkPixels(noName, 152, 178) > 0);

    const QImage numberOnly = TicketPrinter::renderTicket("42", "", "");
    QCOMPARE(darkPixels(numberOnly, 118, 180), 0);
    QVERIFY(darkPixels(numberOnly, 65, 115) > 0);
}

void TestKioskTicket::savedTicketIsTurnedAndPrintedOnce()
{
    // The temporary folder comes first, so Num.jpg lands in its data folder.
    TempDataDir tmp;
    TicketPrinter printer;
    QList<QImage> printed;
    printer.setOutput([&](const QImage &image) {
        printed << image;
        return true;
    });
    printer.printTicket("42", "15", "");

    QCOMPARE(printed.size(), 1);
    QImage saved(tmp.dataDir() + "Num.jpg");
    QCOMPARE(saved.size(), QSize(240, 180));
    // Half a turn: the waiting line is now at the top, nothing at the bottom.
    QVERIFY(darkPixels(saved.convertToFormat(QImage::Format_RGB32), 2, 28) > 0);
    QCOMPARE(darkPixels(saved.convertToFormat(QImage::Format_RGB32), 125, 180), 0);
    // 8031 dots per metre is about 204 per inch (8031 * 0.0254); the saved file may differ from it
    // by less than 40.
    QVERIFY(qAbs(saved.dotsPerMeterX() - 8031) < 40);
    QCOMPARE(printed.first().size(), saved.size());
}

void TestKioskTicket::failedWritePrintsTheNewTicket()
{
    TempDataDir tmp;
    // The previous visitor's ticket: a plain black picture of the same size.
    QImage old(240, 180, QImage::Format_RGB32);
    old.fill(Qt::black);
    QVERIFY(old.save(tmp.dataDir() + "Num.jpg", "JPG"));
    // The old file's exact bytes, compared after the failed write.
    const QByteArray oldBytes = [&] {
        QFile file(tmp.dataDir() + "Num.jpg");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    TicketPrinter printer;
    QList<QImage> printed;
    printer.setOutput([&](const QImage &image) {
        printed << image;
        return true;
    });
    {
        // The limit holds only inside this block, so the file is read back without it.
        FileSizeLimit full(16); // the disk is full
        QVERIFY(full.isActive());
        printer.printTicket("42", "15", "");
    }

    QFile file(tmp.dataDir() + "Num.jpg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The write fails and leaves the old file unchanged, yet the new picture is still printed
    // once.
    QCOMPARE(file.readAll(), oldBytes);
    QCOMPARE(printed.size(), 1);
    // The new ticket, white with its lines, not the old black one.
    const QImage ticket = printed.first().convertToFormat(QImage::Format_RGB32);
    // A light pixel at (5, 5) shows that the new ticket was printed, not the black picture on
    // disk.
    QVERIFY(qGray(ticket.pixel(5, 5)) > 128);
    QVERIFY(darkPixels(ticket, 2, 28) > 0);
}

void TestKioskTicket::pictureTicket_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("png") << pngBase64(Qt::red) << QColor(Qt::red);
    // Text that is not a picture, and empty text, both give a white 240x180 ticket.
    QTest::newRow("not a picture") << twiceEncoded(QByteArray("hello").toBase64()) << QColor(Qt::white);
    QTest::newRow("empty") << QString() << QColor(Qt::white);
}

void TestKioskTicket::pictureTicket()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    const QImage image = TicketPrinter::renderTicketImage(text);
    QCOMPARE(image.size(), QSize(240, 180));
    QCOMPARE(image.pixelColor(120, 90), colour);

    TempDataDir tmp;
    TicketPrinter printer;
    int printed = 0;
    // The lambda always returns true, since ++printed is at least 1.
    printer.setOutput([&](const QImage &) { return ++printed > 0; });
    printer.printTicketImage(text);
    QCOMPARE(printed, 1);
    // Num.jpg is written even for the white ticket.
    QVERIFY(QFile::exists(tmp.dataDir() + "Num.jpg"));
}

void TestKioskTicket::visitorDataStaysOutOfTheLog()
{
    TempDataDir tmp;
    LogCatcher log;
    TicketPrinter printer;
    printer.setOutput([](const QImage &) { return true; });
    const QStringList fields = TicketPrinter::decodeTicket(ticketText("42", "15", "Zoé Martin"));
    printer.printTicket(fields.value(0), fields.value(1), fields.value(2));
    const QString picture = pngBase64(Qt::red);
    printer.printTicketImage(picture);

    // The log keeps the number label and the sent message, but neither part of the name nor the
    // first 40 characters of the picture text.
    QVERIFY(log.anyContains("Number:"));
    QVERIFY(log.anyContains("L'impression a été envoyé!!!!"));
    QVERIFY(!log.anyContains("Zoé"));
    QVERIFY(!log.anyContains("Martin"));
    QVERIFY(!log.anyContains(picture.left(40)));
    // maskVisitorData replaces the ticket value with its length in angle brackets; a URL without a
    // ticket passes through unchanged.
    QCOMPARE(maskVisitorData("http://shop.test/done?ticket=" + ticketText("1", "2", "Zoé")),
             QString("http://shop.test/done?ticket=<%1 characters>").arg(ticketText("1", "2", "Zoé").size()));
    QCOMPARE(maskVisitorData("http://shop.test/app"), QString("http://shop.test/app"));
}

QTEST_MAIN(TestKioskTicket)
#include "tst_kioskticket.moc"
