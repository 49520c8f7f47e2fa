/*
 * Prepares a player's record for showing. File names get the media folder prefix, and streaming
 * links become video slides. The screen size and LED mode are chosen, the zone and "NULL" lists
 * are made to fit the slide count, and the slide lists can be cut to a range. parseWebApp reads
 * the web app address, one of several separated by '|', along with its timeout and kind. The
 * functions keep no state and each works on the record or texts passed in.
 */
#include "showingprep.h"

#include <QDebug>

namespace showingprep {

namespace {
const QString kNull = QStringLiteral("NULL");

// A list whose first entry is "NULL" becomes slideCount empty strings, so {"NULL"} with 3 slides
// gives {"", "", ""}. Other lists stay as they are.
void expandNull(QStringList &list, int slideCount)
{
    if (list.value(0) == kNull)
        list = QVector<QString>(slideCount).toList();
}
} // namespace

void prefixFiles(PlayerRecord &shown)
{
    // Every entry gets the prefix, even an empty one. An empty name thus becomes "VARNELLE/"
    // alone, which mediaAddress turns back into an empty address.
    for (QStringList *list : {&shown.SLIDENAMEIMAGE, &shown.SLIDENAMEVIDEO, &shown.SLIDENAMETXT}) {
        for (QString &part : *list)
            part.prepend(QStringLiteral("VARNELLE/"));
    }
}

void rewriteStreamingLinks(PlayerRecord &shown, const QString &streamingPrefix, const QString &streamAddress)
{
    // The streaming prefix is tested before the stream address. A matching slide loses its type,
    // and its video name becomes the address without the prefix, or the stream address itself on
    // an exact match.
    for (int j = 0; j < shown.SLIDERWEBADRESSE.size(); ++j) {
        const QString address = shown.SLIDERWEBADRESSE.at(j);
        QString video;
        if (!streamingPrefix.isEmpty() && address.contains(streamingPrefix)) {
            qDebug().noquote() << "Correction pour Lien Streaming!!!!!!";
            video = QString(address).remove(streamingPrefix);
        } else if (!streamAddress.isEmpty() && address == streamAddress) {
            qDebug().noquote() << "Correction pour NRJ!!!!!!";
            video = streamAddress;
        } else {
            continue;
        }
        // Type or video lists shorter than the address list are left untouched at that slide.
        if (j < shown.SLIDETYPE.size())
            shown.SLIDETYPE[j].clear();
        if (j < shown.SLIDENAMEVIDEO.size())
            shown.SLIDENAMEVIDEO[j] = video;
    }
}

ScreenLayout screenLayout(const PlayerRecord &shown, const QSize &ownSize)
{
    // An empty or "NULL" text takes the fallback.
    auto orDefault = [](const QString &text, const QString &fallback) {
        return (text.isEmpty() || text == kNull) ? fallback : text;
    };
    ScreenLayout layout;
    layout.rotation = orDefault(shown.ROTATION2, QStringLiteral("0"));
    layout.width = orDefault(shown.ECRANLARGEUR, QStringLiteral("-1"));
    layout.height = orDefault(shown.ECRANHAUTEUR, QStringLiteral("-1"));
    // When either size is unknown, the screen's own size is used and ecranLed is "NON". When both
    // sizes are given, rotation is forced to "0" whatever ROTATION2 holds, and ecranLed is "OUI".
    if (layout.width == QLatin1String("-1") || layout.height == QLatin1String("-1")) {
        layout.width = QString::number(ownSize.width());
        layout.height = QString::number(ownSize.height());
        layout.ecranLed = QStringLiteral("NON");
    } else {
        layout.rotation = QStringLiteral("0");
        layout.ecranLed = QStringLiteral("OUI");
    }
    return layout;
}

void normaliseLists(PlayerRecord &shown)
{
    const int slides = shown.slideCount();
    // A "NULL" layout becomes one zone covering the whole screen.
    if (shown.CONFIGECRAN.value(0) == kNull)
        shown.CONFIGECRAN = QStringList{QStringLiteral("0-0-100-100")};
    static const QStringList zones{"1", "2", "3", "4"};
    // Unknown zone texts become "1", then "1" entries are added up to the slide count. Entries
    // beyond the slide count are kept.
    for (QString &zone : shown.NUMEROECRAN) {
        if (!zones.contains(zone))
            zone = QStringLiteral("1");
    }
    while (shown.NUMEROECRAN.size() < slides)
        shown.NUMEROECRAN << QStringLiteral("1");
    expandNull(shown.SLIDEENABLE, slides);
    expandNull(shown.WIDGETURLFLASHCODE, slides);
    expandNull(shown.SLIDERWEBAVALANCHES, slides);
    expandNull(shown.SLIDERURLTRANSPORTS, slides);
    expandNull(shown.SLIDERIDAFFLUENCE, slides);
}

// "OFF", a non-number, 0, a negative count or a count above slideCount all give slideCount. So "3"
// with 5 slides gives 3, and "9" with 5 slides gives 5.
int nbreAfficheHaute(const QString &text, int slideCount)
{
    bool ok = false;
    int count = text.toInt(&ok);
    if (!ok)
        count = 0;
    if (text == QLatin1String("OFF"))
        count = slideCount;
    if (count < 0)
        count = 0;
    if (count == 0 || count > slideCount)
        count = slideCount;
    return count;
}

void cutSlides(PlayerRecord &shown, int first, int count)
{
    // Every slide list is cut by the same range so the lists stay aligned. A first index past the
    // end gives an empty list.
    for (const auto &key : PlayerRecord::slideKeys()) {
        QStringList &list = shown.*(key.list);
        list = list.mid(first, count);
    }
}

bool hasPlayableSlide(const PlayerRecord &shown)
{
    // Any entry other than "OFF" counts as playable, including the empty entries that a "NULL"
    // list expands to. An empty list gives false.
    for (const QString &slide : shown.SLIDEENABLE) {
        if (slide != QLatin1String("OFF"))
            return true;
    }
    return false;
}

WebApp parseWebApp(const QString &address, const QString &timeout)
{
    WebApp app;
    // Without "http" anywhere in the address, the default WebApp is returned.
    if (address.isEmpty() || address == kNull || !address.contains(QLatin1String("http")))
        return app;
    app.url = address;
    app.timeout = timeout;
    // With addresses separated by '|', the first one holding "http" is taken. Its timeout is the
    // entry at the same position, or the whole timeout text when there are fewer timeouts.
    if (address.contains(QLatin1Char('|'))) {
        const QStringList urls = address.split(QLatin1Char('|'));
        const QStringList timeouts = timeout.split(QLatin1Char('|'));
        for (int i = 0; i < urls.size(); ++i) {
            if (urls.at(i).contains(QLatin1String("http"))) {
                app.url = urls.at(i);
                app.timeout = i < timeouts.size() ? timeouts.at(i) : timeout;
                break;
            }
        }
    }
    const QString site = QStringLiteral("#SITEWEBAPP#");
    const QString attente = QStringLiteral("#ATTENTE#");
    const QString radio = QStringLiteral("#RADIO#");
    // The markers are checked in the order site, attente, radio. The first one found is removed
    // and sets the kind, and a site always gets the timeout "OFF".
    if (app.url.contains(site)) {
        app.kind = WebApp::Site;
        app.url.remove(site);
        app.timeout = QStringLiteral("OFF");
    } else if (app.url.contains(attente)) {
        app.kind = WebApp::Attente;
        app.url.remove(attente);
        const QString key = QStringLiteral("idAgency=");
        const int at = app.url.indexOf(key);
        // The agency id is everything after "idAgency=", so an address ending in "idAgency=42"
        // gives "42". Without the key, the id is "1".
        app.agencyId = at < 0 ? QStringLiteral("1") : app.url.mid(at + key.size());
    } else if (app.url.contains(radio)) {
        app.kind = WebApp::Radio;
        app.url.remove(radio);
        app.url.remove(QLatin1Char('|'));
    } else {
        app.kind = WebApp::Plain;
    }
    return app;
}

} // namespace showingprep
