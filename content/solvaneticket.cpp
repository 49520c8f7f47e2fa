/*
 * Turns a ticket's raw JSON into a SolvaneTicket, then into the display texts of a receipt. It
 * also provides helpers for amounts, prices, language codes, masking identifiers in ticket text,
 * and file URLs. parseSolvaneTicket reads Body.Header, Body.Lines, Body.Total and
 * Body.QrCodeTicket. composeSolvaneFields then chooses the titles by club membership and ticket
 * mode, and formats amounts through ticketAmount and formatPrice.
 */
#include "solvaneticket.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

// The ticket mode that selects the layout without indented article lines and the public-price
// title for non-club tickets.
const char *const kSolvaneAccount = "34130_SOLVANE";

namespace {

QString text(const QJsonObject &object, const char *key)
{
    // A missing key or a non-string value, a number included, gives empty text.
    return object.value(QLatin1String(key)).toString();
}

QString tr(const char *source)
{
    // All titles are translated under the "API_SOLVANE" context.
    return QCoreApplication::translate("API_SOLVANE", source);
}

} // namespace

SolvaneTicket parseSolvaneTicket(const QString &raw, QString *error)
{
    SolvaneTicket ticket;
    QString cleaned = raw;
    // Every backslash in the raw text becomes a forward slash before parsing.
    cleaned.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(cleaned.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON object");
        return ticket;
    }
    // Set as soon as the root is an object; a root without "Body" still counts as parsed, with
    // every field empty.
    ticket.parsed = true;

    const QJsonObject body = document.object().value(QLatin1String("Body")).toObject();
    const QJsonObject header = body.value(QLatin1String("Header")).toObject();
    ticket.language = text(header, "Language");
    ticket.customerId = text(header, "CustomerId");
    ticket.logoPath = text(header, "LogoPath");
    ticket.cardNumber = text(header, "CardNumber");
    ticket.cardType = text(header, "CardType");
    ticket.endDate = text(header, "EndDate");
    ticket.devise = text(header, "Devise");

    const QJsonArray lines = body.value(QLatin1String("Lines")).toArray();
    for (const QJsonValue &line : lines) {
        const QJsonObject article = line.toObject();
        ticket.lines.append({text(article, "ItemQty"), text(article, "ItemLabel")});
    }

    const QJsonObject total = body.value(QLatin1String("Total")).toObject();
    ticket.economics = text(total, "Economics");
    ticket.totalTTC = text(total, "TotalTTCDev");
    // Only an explicit JSON null sets this; a missing key is undefined, not null.
    ticket.totalIsNull = total.value(QLatin1String("TotalTTCDev")).isNull();

    ticket.qrUrl = text(body.value(QLatin1String("QrCodeTicket")).toObject(), "URLQrCodeTicket");
    return ticket;
}

double ticketAmount(const QString &amount)
{
    bool ok = false;
    // A decimal comma is accepted, so "12,50" gives 12.5; unparseable or non-finite text gives 0.
    const double value = QString(amount).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString formatPrice(const QString &amount, const QString &devise)
{
    QString integerPart;
    QString decimalPart;
    QStringList parts;
    // A comma is tried before a dot, and an amount with neither gets "00" decimals. "12,5" gives
    // "12" and "5". Text with three parts, such as "1.234.5", leaves both parts empty.
    if (amount.contains(QLatin1Char(',')))
        parts = amount.split(QLatin1Char(','));
    else if (amount.contains(QLatin1Char('.')))
        parts = amount.split(QLatin1Char('.'));
    else
        parts = QStringList{amount, QStringLiteral("00")};
    if (parts.size() == 2) {
        integerPart = parts.at(0);
        decimalPart = parts.at(1);
    }
    // An empty devise or "EUR" is shown as the euro sign; any other devise is shown as it stands.
    const QString sign = devise.isEmpty() || devise == QLatin1String("EUR") ? QStringLiteral("€") : devise;
    return QStringLiteral("<html><div style='font-size: 25px;'>") + integerPart.toHtmlEscaped()
           + QStringLiteral("</div><span style='font-size: 15px;'>,") + decimalPart.toHtmlEscaped()
           + QLatin1Char(' ') + sign.toHtmlEscaped() + QStringLiteral("</div></html>");
}

SolvaneFields composeSolvaneFields(const SolvaneTicket &ticket, const QString &ticketMode)
{
    SolvaneFields fields;
    const bool solvane = ticketMode == QLatin1String(kSolvaneAccount);
    // Ready in the account mode when the ticket has a customer ID, or with no mode at all when it
    // has a logo path.
    fields.ready = (!ticket.customerId.isEmpty() && solvane) || (!ticket.logoPath.isEmpty() && ticketMode.isEmpty());

    bool club = true;
    // This one customer ID gets the "could have saved" title, and any other ticket with a card
    // number gets the savings title. A ticket with neither is not treated as club.
    if (ticket.customerId == QLatin1String("FR001000000000001"))
        fields.titreEconomics = tr("Grâce au Club, j’aurais pu économiser");
    else if (!ticket.cardNumber.isEmpty())
        fields.titreEconomics = tr("Mes économies grâce au Club");
    else
        club = false;

    for (const auto &line : ticket.lines) {
        // Outside the account mode each line is indented, so ("2", "Pain") gives "   2 x Pain"
        // followed by a newline.
        fields.articles += (solvane ? QString() : QStringLiteral("   ")) + line.first + QStringLiteral(" x ")
                           + line.second + QLatin1Char('\n');
    }

    const double economics = ticketAmount(ticket.economics);
    // Savings are shown only for club tickets with a non-zero amount; otherwise the title becomes
    // 40 dashes and the amount is left empty.
    if (economics != 0.0 && club) {
        fields.economics = formatPrice(ticket.economics, ticket.devise);
    } else {
        fields.titreEconomics = QString(40, QLatin1Char('-'));
        fields.economics.clear();
    }

    fields.titreTotal = tr("Total Prix Public");

    const double totalTTC = ticketAmount(ticket.totalTTC);
    // The public total is the paid total plus the savings. "10,00" and "1,50" give 11.5, which is
    // passed on as "11.50" and split on the dot.
    if (!ticket.totalIsNull && totalTTC + economics != 0.0)
        fields.total = formatPrice(QString::number(totalTTC + economics, 'f', 2), ticket.devise);

    if (club)
        fields.titreTotalClub = tr("Total Prix Club");
    else if (solvane)
        fields.titreTotalClub = tr("Total Prix Public");
    else
        fields.titreTotalClub = tr("Total à payer");

    // The paid total is shown from its original text, unless it is null or zero.
    if (!ticket.totalIsNull && totalTTC != 0.0)
        fields.totalClub = formatPrice(ticket.totalTTC, ticket.devise);
    return fields;
}

QString ticketTranslationName(const QString &language)
{
    static const QStringList known{QStringLiteral("EN"), QStringLiteral("DE"), QStringLiteral("ES"),
                                   QStringLiteral("IT")};
    // " en " becomes "EN". FR and any unknown code give empty text.
    const QString code = language.trimmed().toUpper();
    return known.contains(code) ? code : QString();
}

QString maskIdentifier(const QString &value)
{
    // Values over four characters keep their last four: "123456" gives "**3456". Four or fewer are
    // fully masked: "1234" gives "****".
    const int shown = value.size() > 4 ? 4 : 0;
    return QString(value.size() - shown, QLatin1Char('*')) + value.right(shown);
}

QString maskTicketText(const QString &text)
{
    static const QRegularExpression identifier(
        QString::fromLatin1(R"re(("(?:CustomerId|CardNumber)"\s*:\s*")((?:[^"\\]|\\.)*)")re"));
    QString masked;
    int from = 0;
    auto it = identifier.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The text up to the value is copied, then the masked value. from moves past the value, so
        // its closing quote is copied on the next pass.
        masked += text.mid(from, match.capturedStart(2) - from) + maskIdentifier(match.captured(2));
        from = match.capturedEnd(2);
    }
    return masked + text.mid(from);
}

QString ticketFileUrl(const QString &path, const QString &platform)
{
    // A "?" or "#" of the file name (QR pictures keep the URL's query) would
    // otherwise end the path part of the URL.
    QString encoded = path;
    // The percent sign is encoded first, so the escapes added next are not encoded twice; "a?b"
    // gives "a%3Fb".
    encoded.replace(QLatin1Char('%'), QLatin1String("%25"));
    encoded.replace(QLatin1Char('?'), QLatin1String("%3F"));
    encoded.replace(QLatin1Char('#'), QLatin1String("%23"));
    return (platform == QLatin1String("windows") ? QStringLiteral("file:///") : QStringLiteral("file://")) + encoded;
}
