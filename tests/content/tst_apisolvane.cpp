/*
 * Drives the ticket display model API_SOLVANE through a temporary ticket folder and checks what it
 * publishes. The Display helper owns a TempDataDir, the tickets folder and the model. It calls
 * GuideStart by hand, so each call is one poll step, and the tests show three steps per ticket:
 * list the folder, read the last .json file, then delete the .json files. Tickets are built by
 * ticketJson and expected money strings by the formatPrice under test. Each test then reads the
 * model's properties, its readyChanged signal, its debug log and what is left on disk.
 */
#include "api_solvane.h"
#include "logcatcher.h"
#include "qrcodefilename.h"
#include "solvaneticket.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

class TestApiSolvane : public QObject
{
    Q_OBJECT
private slots:
    void formatPrice_data();
    void formatPrice();
    void publication_data();
    void publication();
    void nextTicketStartsEmpty();
    void malformedTicket_data();
    void malformedTicket();
    void lastFileInNameOrderThenAllDeleted();
    void vanishedFileIsSkipped();
    void languageFromKnownListOnly();
    void identifiersMaskedInLog();
    void pollStartsWithFolder();
};

namespace {

// The savings title expected whenever no savings are shown, and the value a new or rejected ticket
// falls back to.
const QString kDashes(40, QLatin1Char('-'));

// Header, lines and total are pasted raw into their objects, so callers pass comma-separated
// key/value text; left empty they give an empty object, an empty array and an empty QR URL.
QString ticketJson(const QString &header, const QString &lines = QString(), const QString &total = QString(),
                   const QString &qrUrl = QString())
{
    // The four-argument arg replaces %1 to %4 in a single pass, so a percent sign inside the
    // inserted ticket text is not taken for another placeholder.
    return QStringLiteral(R"({"Body":{"Entity":{},"Header":{%1},"Lines":[%2],"Total":{%3},)"
                          R"("QrCodeTicket":{"URLQrCodeTicket":"%4"}}})")
        .arg(header, lines, total, qrUrl);
}

// Expected money strings in the data rows come from the same formatPrice under test, with EUR as
// the default currency; formatPrice_data pins the function itself.
QString price(const QString &amount, const QString &devise = QStringLiteral("EUR"))
{
    return formatPrice(amount, devise);
}

// A display watching a temporary folder, stepped by hand.
struct Display {
    // mode goes to setTicketMode unchanged; slash chooses whether the watched path ends in a
    // separator, so both spellings are exercised.
    explicit Display(const QString &mode = QString(), bool slash = true)
    {
        folder = tmp.root() + QStringLiteral("/tickets");
        QDir().mkpath(folder);
        api.setTicketMode(mode);
        api.setJsonpath(slash ? folder + QLatin1Char('/') : folder);
    }
    // DirectConnection runs GuideStart inside this call, so each tick is one finished poll step
    // and no event loop or timer is involved.
    void tick() { QMetaObject::invokeMethod(&api, "GuideStart", Qt::DirectConnection); }
    QString file(const QString &name) const { return folder + QLatin1Char('/') + name; }
    void drop(const QString &name, const QString &text) const { tmp.writeFile(file(name), text.toUtf8()); }
    // Three ticks make one full cycle: the first lists the folder, the second reads the ticket,
    // the third deletes the .json files. With fewer, the model stays unread or the file stays on
    // disk.
    void show(const QString &text)
    {
        drop(QStringLiteral("ticket.json"), text);
        tick();
        tick();
        tick();
    }

    // Declared before api, so the temporary data directory is built before the model and destroyed
    // after it.
    TempDataDir tmp;
    QString folder;
    API_SOLVANE api;
};

} // namespace

void TestApiSolvane::formatPrice_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("devise");
    QTest::addColumn<QString>("expected");

    // The amount is split at its decimal comma into a large whole part and a smaller decimal part,
    // followed by the currency.
    const QString form = QStringLiteral(
        "<html><div style='font-size: 25px;'>%1</div><span style='font-size: 15px;'>,%2 %3</div></html>");
    QTest::newRow("comma") << "2,30" << "EUR" << form.arg("2", "30", "€");
    // An empty currency shows as the euro sign, and a missing decimal part as 00.
    QTest::newRow("no decimals, no currency") << "12" << "" << form.arg("12", "00", "€");
    // With a comma present the dot is a thousands separator kept in the whole part; in the next
    // row, with no comma, the dot is the decimal point.
    QTest::newRow("thousands dot") << "1.234,56" << "EUR" << form.arg("1.234", "56", "€");
    QTest::newRow("dot") << "14.80" << "EUR" << form.arg("14", "80", "€");
    // More than one comma gives empty whole and decimal parts.
    QTest::newRow("three pieces") << "1,2,3" << "EUR" << form.arg("", "", "€");
    // Decimals are not padded to two digits, and a currency other than EUR is shown by its code.
    QTest::newRow("decimals kept as written") << "3,5" << "CHF" << form.arg("3", "5", "CHF");
    // Amount and currency are HTML-escaped before they enter the markup.
    QTest::newRow("markup escaped") << "<b>1</b>,<i>5" << "<img src=x>"
                                    << form.arg("&lt;b&gt;1&lt;/b&gt;", "&lt;i&gt;5", "&lt;img src=x&gt;");
}

void TestApiSolvane::formatPrice()
{
    QFETCH(QString, amount);
    QFETCH(QString, devise);
    QFETCH(QString, expected);
    QCOMPARE(::formatPrice(amount, devise), expected);
}

void TestApiSolvane::publication_data()
{
    // Each row gives the ticket mode, the platform the data directory reports, the ticket text,
    // and every value expected after one full cycle.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("articles");
    QTest::addColumn<QString>("titreEconomics");
    QTest::addColumn<QString>("economics");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("titreTotalClub");
    QTest::addColumn<QString>("totalClub");
    QTest::addColumn<QString>("pathLogo");

    const QString logo = QStringLiteral(R"("LogoPath":"/opt/logos/shop.png",)");
    const QString card = QStringLiteral(R"("CardNumber":"4970123456789",)");
    const QString twoLines = QStringLiteral(R"({"ItemQty":"1","ItemLabel":"Pain"},{"ItemQty":"2","ItemLabel":"Lait"})");
    const QString logoUrl = QStringLiteral("file:///opt/logos/shop.png");

    // With a card and savings, lines get a three-space indent. The public total is the club total
    // plus the savings, 12,50 + 2,30 = 14.80, written with a dot, while the club total keeps the
    // ticket's spelling.
    QTest::newRow("club savings")
        << "" << "ubuntu" << ticketJson(card + logo + R"("Devise":"EUR")", twoLines, R"("Economics":"2,30","TotalTTCDev":"12,50")")
        << true << "   1 x Pain\n   2 x Lait\n" << "Mes économies grâce au Club" << price("2,30") << price("14.80")
        << "Total Prix Club" << price("12,50") << logoUrl;
    // Savings of 0,00 count as none: dashes replace the savings title and the public total equals
    // the club total, 12.50; an empty currency still formats as EUR.
    QTest::newRow("club, no savings")
        << "" << "ubuntu" << ticketJson(card + logo + R"("Devise":"")", twoLines, R"("Economics":"0,00","TotalTTCDev":"12,50")")
        << true << "   1 x Pain\n   2 x Lait\n" << kDashes << "" << price("12.50")
        << "Total Prix Club" << price("12,50") << logoUrl;
    // Without card or customer the savings are not shown but still add into the public total, 5 +
    // 1,00 = 6.00.
    QTest::newRow("no card")
        << "" << "ubuntu" << ticketJson(logo + R"("Devise":"EUR")", "", R"("Economics":"1,00","TotalTTCDev":"5")")
        << true << "" << kDashes << "" << price("6.00") << "Total à payer" << price("5") << logoUrl;
    // A customer id without a card gets the could-have-saved title; the public total is 9,90 +
    // 3,10 = 13.00.
    QTest::newRow("club customer")
        << "" << "ubuntu" << ticketJson(logo + R"("CustomerId":"FR001000000000001")", "", R"("Economics":"3,10","TotalTTCDev":"9,90")")
        << true << "" << "Grâce au Club, j’aurais pu économiser" << price("3,10") << price("13.00")
        << "Total Prix Club" << price("9,90") << logoUrl;
    // In the 34130_SOLVANE mode lines carry no indent, a missing Economics counts as no savings,
    // and a header without LogoPath publishes an empty logo.
    QTest::newRow("shop account, customer without logo")
        << "34130_SOLVANE" << "ubuntu" << ticketJson(R"("CustomerId":"C42")", R"({"ItemQty":"1","ItemLabel":"Pain"})", R"("TotalTTCDev":"4,20")")
        << true << "1 x Pain\n" << kDashes << "" << price("4.20") << "Total Prix Public" << price("4,20") << "";
    // That mode is not ready with an empty customer id, though the other values are still
    // published.
    QTest::newRow("shop account needs a customer")
        << "34130_SOLVANE" << "ubuntu" << ticketJson(logo + R"("CustomerId":"")", "", R"("TotalTTCDev":"1")")
        << false << "" << kDashes << "" << price("1.00") << "Total Prix Public" << price("1") << logoUrl;
    // A null club total leaves both totals empty but keeps the savings.
    QTest::newRow("null total")
        << "" << "ubuntu" << ticketJson(card + logo + R"("Devise":"EUR")", "", R"("Economics":"2,00","TotalTTCDev":null)")
        << true << "" << "Mes économies grâce au Club" << price("2,00") << "" << "Total Prix Club" << "" << logoUrl;
    // Without a club total the public total is the savings alone, 2.00, and the club total stays
    // empty.
    QTest::newRow("missing total shows the savings")
        << "" << "ubuntu" << ticketJson(card + logo + R"("Devise":"EUR")", "", R"("Economics":"2,00")")
        << true << "" << "Mes économies grâce au Club" << price("2,00") << price("2.00") << "Total Prix Club" << "" << logoUrl;
    QTest::newRow("other currency")
        << "" << "ubuntu" << ticketJson(logo + R"("Devise":"CHF")", "", R"("TotalTTCDev":"12,50")")
        << true << "" << kDashes << "" << price("12.50", "CHF") << "Total à payer" << price("12,50", "CHF") << logoUrl;
    // On the windows platform the backslashes, read literally, become slashes in a three-slash
    // file URL.
    QTest::newRow("windows drive logo")
        << "" << "windows" << ticketJson(R"("LogoPath":"C:\logos\shop.png")", "", R"("TotalTTCDev":"1,00")")
        << true << "" << kDashes << "" << price("1.00") << "Total à payer" << price("1,00") << "file:///C:/logos/shop.png";
    // Numeric JSON values are not read: the quantity shows empty before x, and numeric savings and
    // total publish nothing.
    QTest::newRow("numbers are not texts")
        << "" << "ubuntu" << ticketJson(card + logo + R"("Devise":"EUR")", R"({"ItemQty":3,"ItemLabel":"Eau"})", R"("Economics":2.3,"TotalTTCDev":12)")
        << true << "    x Eau\n" << kDashes << "" << "" << "Total Prix Club" << "" << logoUrl;
    // The mode OTHER stays not ready even with a customer id.
    QTest::newRow("unknown mode is never ready")
        << "OTHER" << "ubuntu" << ticketJson(logo + R"("CustomerId":"C42")", "", R"("TotalTTCDev":"1")")
        << false << "" << kDashes << "" << price("1.00") << "Total à payer" << price("1") << logoUrl;
}

void TestApiSolvane::publication()
{
    QFETCH(QString, mode);
    QFETCH(QString, platform);
    QFETCH(QString, json);
    Display display(mode);
    display.tmp.setPlatform(platform);
    // Connected before the ticket is shown, so exactly one readyChanged per cycle is counted,
    // whether ready ends true or false.
    QSignalSpy ready(&display.api, &API_SOLVANE::readyChanged);

    display.show(json);

    QCOMPARE(ready.count(), 1);
    QTEST(display.api.ready(), "ready");
    QTEST(display.api.articles(), "articles");
    QTEST(display.api.titreEconomics(), "titreEconomics");
    QTEST(display.api.economics(), "economics");
    QCOMPARE(display.api.titreTotal(), QStringLiteral("Total Prix Public"));
    QTEST(display.api.total(), "total");
    QTEST(display.api.titreTotalClub(), "titreTotalClub");
    QTEST(display.api.totalClub(), "totalClub");
    QTEST(display.api.pathLogo(), "pathLogo");
    // The ticket is deleted in every row, including the not-ready ones.
    QVERIFY(!QFile::exists(display.file(QStringLiteral("ticket.json"))));
}

void TestApiSolvane::nextTicketStartsEmpty()
{
    Display display;
    const QString qrUrl = QStringLiteral("https://shop.example/t?id=99");
    display.show(ticketJson(R"("LogoPath":"/a.png","CardNumber":"4970123456789","CardType":"GOLD","EndDate":"2027-01-01")",
                            R"({"ItemQty":"1","ItemLabel":"Pain"})", R"("Economics":"2,30","TotalTTCDev":"12,50")", qrUrl));
    // The QR picture is written into the data directory under the name qrCodeFileName gives its
    // URL.
    const QString qrFile = display.tmp.dataDir() + qrCodeFileName(qrUrl);
    // The published URL encodes the file name's ? as %3F, so the next line turns it back into the
    // same local path instead of a query.
    QCOMPARE(display.api.pathQrCode(), QStringLiteral("file://") + QString(qrFile).replace("?", "%3F"));
    QCOMPARE(QUrl(display.api.pathQrCode()).toLocalFile(), qrFile);
    QVERIFY(QFile::exists(qrFile));
    QVERIFY(!display.api.totalClub().isEmpty());

    // The next customer's ticket carries little: nothing of the first may remain.
    display.show(ticketJson(R"("LogoPath":"/b.png")", QString(), R"("TotalTTCDev":"0")"));
    // Everything the second ticket omits must be cleared, and the titles must return to their
    // defaults.
    QCOMPARE(display.api.pathQrCode(), QString());
    QCOMPARE(display.api.articles(), QString());
    QCOMPARE(display.api.cardNumber(), QString());
    QCOMPARE(display.api.cardType(), QString());
    QCOMPARE(display.api.endDate(), QString());
    QCOMPARE(display.api.economics(), QString());
    QCOMPARE(display.api.titreEconomics(), kDashes);
    QCOMPARE(display.api.total(), QString());
    QCOMPARE(display.api.totalClub(), QString());
    QCOMPARE(display.api.titreTotalClub(), QStringLiteral("Total à payer"));
    QCOMPARE(display.api.pathLogo(), QStringLiteral("file:///b.png"));
}

void TestApiSolvane::malformedTicket_data()
{
    QTest::addColumn<QString>("json");
    // Four rows the reader rejects: a truncated object, a label holding a backslash-escaped quote,
    // a top-level array, and an empty file.
    QTest::newRow("cut short") << R"({"Body":{"Header":{"LogoPath":"/a.png")";
    QTest::newRow("escaped quote") << ticketJson(R"("LogoPath":"/a.png")", R"({"ItemQty":"1","ItemLabel":"TV 12\" HD"})");
    QTest::newRow("not an object") << R"(["LogoPath","/a.png"])";
    QTest::newRow("empty file") << "";
}

void TestApiSolvane::malformedTicket()
{
    QFETCH(QString, json);
    Display display;
    // A valid ticket is read first so every checked field holds a value the rejected ticket must
    // clear.
    display.show(ticketJson(R"("LogoPath":"/a.png","CustomerId":"C1")", R"({"ItemQty":"1","ItemLabel":"Pain"})",
                            R"("TotalTTCDev":"3,00")"));
    QVERIFY(display.api.ready());

    // The rejection must be reported with this debug message; the test fails if it is not emitted.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("not valid JSON")));
    display.show(json);

    QVERIFY(!display.api.ready());
    QCOMPARE(display.api.customerId(), QString());
    QCOMPARE(display.api.articles(), QString());
    QCOMPARE(display.api.pathLogo(), QString());
    QCOMPARE(display.api.total(), QString());
    QCOMPARE(display.api.totalClub(), QString());
    QCOMPARE(display.api.titreEconomics(), kDashes);
    QCOMPARE(display.api.titreTotal(), QStringLiteral("Total Prix Public"));
    QCOMPARE(display.api.titreTotalClub(), QStringLiteral("Total à payer"));
    // The bad file is still deleted, so later polls do not read it again.
    QVERIFY(!QFile::exists(display.file(QStringLiteral("ticket.json"))));
}

void TestApiSolvane::lastFileInNameOrderThenAllDeleted()
{
    Display display;
    // Name order ignores case: B.json sorts after a.json, and the folder z.json, though last, is
    // not taken as a ticket.
    display.drop(QStringLiteral("a.json"), ticketJson(R"("CustomerId":"A")"));
    display.drop(QStringLiteral("B.json"), ticketJson(R"("CustomerId":"B")"));
    display.drop(QStringLiteral("notes.txt"), QStringLiteral("kept"));
    QDir().mkpath(display.file(QStringLiteral("z.json"))); // a folder, last in name order

    // The first step only lists the folder.
    display.tick();
    QCOMPARE(display.api.customerId(), QString());
    display.tick();
    QCOMPARE(display.api.customerId(), QStringLiteral("B"));
    // Only the last ticket is read; the others wait for the deleting step.
    QVERIFY(QFile::exists(display.file(QStringLiteral("a.json"))));
    display.tick();
    // The deleting step removes every .json file, read or not, but leaves other files and the
    // folder named like a ticket.
    QVERIFY(!QFile::exists(display.file(QStringLiteral("a.json"))));
    QVERIFY(!QFile::exists(display.file(QStringLiteral("B.json"))));
    QVERIFY(QFile::exists(display.file(QStringLiteral("notes.txt"))));
    QVERIFY(QFileInfo(display.file(QStringLiteral("z.json"))).isDir());

    // Nothing waiting: the listing step stays put.
    display.tick();
    display.tick();
    // With no ticket found the model keeps the last published values.
    QCOMPARE(display.api.customerId(), QStringLiteral("B"));
}

void TestApiSolvane::vanishedFileIsSkipped()
{
    Display display(QString(), /*slash*/ false);
    display.drop(QStringLiteral("a.json"), ticketJson(R"("CustomerId":"A")"));
    display.tick();
    // Removed between the listing step and the reading step.
    QFile::remove(display.file(QStringLiteral("a.json")));

    QSignalSpy ready(&display.api, &API_SOLVANE::readyChanged);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("gone before reading")));
    display.tick();
    QCOMPARE(ready.count(), 0);

    display.drop(QStringLiteral("c.json"), ticketJson(R"("CustomerId":"C")"));
    // After the skip the cycle restarts at listing: this tick lists c.json, the next reads it, the
    // third deletes it.
    display.tick();
    display.tick();
    QCOMPARE(display.api.customerId(), QStringLiteral("C"));
    display.tick();
    QVERIFY(!QFile::exists(display.file(QStringLiteral("c.json"))));
}

void TestApiSolvane::languageFromKnownListOnly()
{
    Display display;
    const QString built = QStringLiteral(KORVO_TICKET_QM_DIR);
    QVERIFY(QDir().mkpath(display.tmp.appDir() + "/DATA"));
    QVERIFY(QFile::copy(built + "/EN.qm", display.tmp.appDir() + "/DATA/EN.qm"));
    QVERIFY(QFile::copy(built + "/EN.qm", display.tmp.appDir() + "/EN.qm")); // reachable only by a path from the ticket

    // Order matters: an empty language keeps what the previous step installed, XX falls back to
    // French, lowercase en still selects English, and ../EN is refused though a file exists at
    // that relative path.
    const struct {
        const char *language;
        const char *titreTotal;
    } steps[] = {
        {"EN", "Total retail price"},
        {"", "Total retail price"}, // no language named: the installed one stays
        {"XX", "Total Prix Public"},
        {"", "Total Prix Public"},
        {"en", "Total retail price"},
        {"../EN", "Total Prix Public"},
        {"EN", "Total retail price"},
        {"XX", "Total Prix Public"},
    };
    for (const auto &step : steps) {
        // The card number makes the club title appear, which the final IT check reads.
        display.show(ticketJson(QStringLiteral(R"("Language":"%1","CardNumber":"1")").arg(QLatin1String(step.language))));
        QCOMPARE(display.api.titreTotal(), QString::fromUtf8(step.titreTotal));
    }
    display.show(ticketJson(R"("Language":"IT","CardNumber":"1")"));
    QCOMPARE(display.api.titreTotalClub(), QStringLiteral("Total Prix Club")); // IT.qm not installed here
}

void TestApiSolvane::identifiersMaskedInLog()
{
    Display display;
    QString log;
    {
        // Scoped so capture ends before the log is examined.
        LogCatcher catcher;
        display.show(ticketJson(R"("CustomerId":"FR0099887766","CardNumber":"4970123456789","LogoPath":"/a.png")",
                                R"({"ItemQty":"1","ItemLabel":"Pain"})", R"("TotalTTCDev":"1,00")"));
        log = catcher.messages().join(QLatin1Char('\n'));
    }
    // Masking keeps length and the last four characters: 13 digits give nine stars and 6789, the
    // 12-character id eight stars and 7766.
    QVERIFY(!log.contains(QStringLiteral("FR0099887766")));
    QVERIFY(!log.contains(QStringLiteral("4970123456789")));
    QVERIFY(log.contains(QStringLiteral("*********6789")));
    QVERIFY(log.contains(QStringLiteral("********7766")));
    QVERIFY(log.contains(QStringLiteral("Pain"))); // the rest of the ticket is still logged
    // Only the log is masked; the published card number is intact.
    QCOMPARE(display.api.cardNumber(), QStringLiteral("4970123456789"));
}

void TestApiSolvane::pollStartsWithFolder()
{
    TempDataDir tmp;
    const QString folder = tmp.root() + QStringLiteral("/tickets/");
    tmp.writeFile(folder + "t.json", ticketJson(R"("LogoPath":"/a.png")").toUtf8());
    API_SOLVANE api;
    // With the path NULL the folder is not read: after 700 ms the ticket is still there.
    api.setJsonpath(QStringLiteral("NULL"));
    QTest::qWait(700);
    QVERIFY(QFile::exists(folder + "t.json"));

    // A real path starts polling on the model's own timer, without ticks, and the ticket is
    // consumed within the timeout.
    api.setJsonpath(folder);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder + "t.json"), 5000);
    QVERIFY(api.ready());
}

QTEST_MAIN(TestApiSolvane)
#include "tst_apisolvane.moc"
