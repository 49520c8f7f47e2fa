/*
 * Downloads the RSS feeds of the players' "WIDGETRSS" zones and turns each into a local XML file
 * for the screen. A step timer walks the feed queue. Each feed is fetched into NAME.tmp and
 * parsed. Its newest items are kept, and its logo and item pictures are fetched into the RSS
 * folder under names made from their addresses. The result is written as NAME.xml. At the end of a
 * cycle showFeeds emits local addresses and a single-shot refresh timer starts the next one. Feed
 * and picture downloads share one reply and one open file; httpFinished and the progress slot set
 * the flags and the timeout that steps 14 and 33 poll.
 */
#include "rssreader.h"

#include "datapath.h"
#include "devicesettings.h"
#include "playertext.h"
#include "proxy.h"
#include "seams.h"
#include "settingsfile.h"
#include "timerprocess.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

const QString kFolder = QStringLiteral("RSS/");
const QString kNewsType = QStringLiteral("WIDGETRSS");
// 600000 ms is 10 minutes, the refresh period when the setting is absent or unusable.
constexpr int kDefaultRefresh = 600000;
constexpr int kDefaultItems = 7;
// 900000 ms (15 minutes) applies when step 15 finds no downloaded feed file; 14400000 ms (4 hours)
// applies only until step 15 first sets an interval.
constexpr int kNoTmpRefresh = 900000;
constexpr int kFirstRefresh = 14400000;

void log(const QString &text) { playertext::log(text); }

QString localUrl(const QString &name)
{
    return QUrl::fromLocalFile(dataPath(kFolder + name)).toString();
}

// The data of an element's first child when it is text or CDATA.
QString textOf(const QDomElement &element)
{
    const QDomNode first = element.firstChild();
    if (first.isText() || first.isCDATASection())
        return first.nodeValue();
    return QString();
}

// Element children only: a comment or processing instruction between two
// items must not hide the items after it.
template <typename F>
void forEachChildElement(const QDomNode &parent, F f)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        f(e);
}

// The item's pubDate sits at index 2. Only the " +0100" offset is cut away; another offset stays
// in the text, which neither format allows, so that item counts as undated.
QDateTime itemDate(const QStringList &item)
{
    if (item.size() <= 2)
        return QDateTime();
    QString text = item.at(2);
    text.remove(QStringLiteral(" +0100"));
    const QLocale english(QLocale::English);
    QDateTime date = english.toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
    if (!date.isValid())
        date = english.toDateTime(text, QStringLiteral("yyyy-MM-dd hh:mm"));
    return date;
}

// Undated items order before every dated one and equal each other.
bool dateLess(const QDateTime &a, const QDateTime &b)
{
    // A strict weak order, as stable_sort requires: undated items are never less than each other.
    if (!a.isValid())
        return b.isValid();
    return b.isValid() && a < b;
}

bool dateEqual(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a == b);
}

} // namespace

namespace rss {

QString rssNameFromUrl(const QString &url)
{
    return playertext::flatNameFromUrl(url);
}

QString fileNameFromUrl(const QString &url)
{
    const QStringList parts = url.split(QLatin1Char('/'));
    QString name = parts.size() > 2 ? parts.mid(parts.size() - 3).join(QString()) : parts.last();
    QString kept;
    for (const QChar c : qAsConst(name)) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_'
            || u == '-')
            kept.append(c);
    }
    // Stripping leading dots keeps the name from being hidden or being ".." once the other
    // characters are gone.
    while (kept.startsWith(QLatin1Char('.')))
        kept.remove(0, 1);
    return kept;
}

QString cleanRssText(const QString &text)
{
    QString clean = text;
    // Scheme prefixes are removed anywhere in the text, not only at its start.
    clean.remove(QStringLiteral("https://"));
    clean.remove(QStringLiteral("http://"));
    clean.replace(QStringLiteral("&nbsp;"), QStringLiteral("  "));
    clean.replace(QStringLiteral("&rsquo;"), QStringLiteral("'"));
    clean.replace(QStringLiteral("&egrave;"), QStringLiteral("è"));
    clean.replace(QStringLiteral("&eacute;"), QStringLiteral("é"));
    clean.replace(QStringLiteral("&ecirc;"), QStringLiteral("ê"));
    return clean;
}

QString cutDescription(const QString &text)
{
    // Length is measured before entities are replaced; a 450-character description becomes its
    // first 400 characters plus "...".
    return cleanRssText(text.size() > 400 ? text.left(400) + QStringLiteral("...") : text);
}

RssFeed parseRss(const QByteArray &document)
{
    RssFeed feed;
    QDomDocument doc;
    QString error;
    // Namespace processing is off, so "media:content" is matched below as a literal tag name.
    if (!doc.setContent(document, false, &error)) {
        // A torn or broken file gives no items, not the part before the fault.
        log(QStringLiteral("Error while loading XML file: ") + error);
        doc = QDomDocument();
    }
    const QDomElement root = doc.documentElement();
    // Only an RSS root is read; any other document gives an empty feed.
    if (root.tagName() != QLatin1String("rss"))
        return feed;

    forEachChildElement(root, [&](const QDomElement &channel) {
        if (channel.tagName() != QLatin1String("channel"))
            return;
        forEachChildElement(channel, [&](const QDomElement &node) {
            if (node.tagName() == QLatin1String("image")) {
                // When several image urls appear, the last one read becomes the logo.
                forEachChildElement(node, [&](const QDomElement &url) {
                    if (url.tagName() == QLatin1String("url"))
                        feed.logo = textOf(url);
                });
            } else if (node.tagName() == QLatin1String("item")) {
                // Item layout: 0 title, 1 description, 2 pubDate, 3 picture address, 4 length.
                // When an item has both an enclosure and an image, the element read last wins
                // index 3.
                QStringList item{QString(), QString(), QString(), QString(), QString()};
                forEachChildElement(node, [&](const QDomElement &e) {
                    const QString tag = e.tagName();
                    if (tag == QLatin1String("title")) {
                        item[0] = cleanRssText(textOf(e));
                    } else if (tag == QLatin1String("description")) {
                        item[1] = cutDescription(textOf(e));
                    } else if (tag == QLatin1String("pubDate")) {
                        item[2] = textOf(e);
                    } else if (tag == QLatin1String("enclosure") || tag == QLatin1String("media:content")) {
                        item[3] = e.attribute(QStringLiteral("url"));
                        item[4] = e.attribute(QStringLiteral("length"));
                    } else if (tag == QLatin1String("image")) {
                        forEachChildElement(e, [&](const QDomElement &url) {
                            if (url.tagName() == QLatin1String("url"))
                                item[3] = textOf(url);
                        });
                    }
                });
                feed.items.append(item);
            }
        });
    });
    return feed;
}

// Example: items dated d3, d1, undated, d2 with itemCount 2 sort to undated, d1, d2, d3. first is
// 4 − 2 = 2, so d2 then d3 are taken, giving the newest two oldest first. Equal dates are matched
// to items in their original order.
QList<QStringList> sortRssByDate(const QList<QStringList> &items, int itemCount)
{
    QList<QStringList> result;
    if (itemCount < 1)
        return result;
    QList<QStringList> remaining = items;
    QList<QDateTime> remainingDates;
    for (const QStringList &item : items)
        remainingDates.append(itemDate(item));
    QList<QDateTime> dates = remainingDates;
    std::stable_sort(dates.begin(), dates.end(), dateLess);

    // With fewer items than itemCount, first is 0 and every item is kept.
    const int first = std::max(0, int(dates.size()) - itemCount);
    for (int p = first; p < dates.size(); ++p) {
        for (int k = 0; k < remaining.size(); ++k) {
            if (dateEqual(remainingDates.at(k), dates.at(p))) {
                result.append(remaining.takeAt(k));
                remainingDates.removeAt(k);
                break;
            }
        }
    }
    return result;
}

// Reads "hours:minutes:seconds": "00:30:00" gives (0·60+30)·60+0 = 1800 s, so 1800000 ms. A wrong
// part count, a non-number or a negative part falls back to 10 minutes.
int refreshPeriodMs(const QString &text)
{
    if (playertext::isNone(text))
        return kDefaultRefresh;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return kDefaultRefresh;
    qint64 seconds = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0)
            return kDefaultRefresh;
        seconds = seconds * 60 + value;
    }
    // A zero or oversized period would stop the refresh for good.
    if (seconds <= 0 || seconds * 1000 > std::numeric_limits<int>::max())
        return kDefaultRefresh;
    return int(seconds * 1000);
}

int itemCountFromText(const QString &text)
{
    // A text that is not a number gives 0, and sortRssByDate then keeps no items.
    return playertext::isNone(text) ? kDefaultItems : text.toInt();
}

// Writes back only title, description, pubDate and the enclosure url, the fields parseRss reads
// again from the screen's file; the length at index 4 is dropped.
QByteArray rssDocument(const RssFeed &feed)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("rss"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    doc.appendChild(root);
    QDomElement channel = doc.createElement(QStringLiteral("channel"));
    root.appendChild(channel);

    auto textElement = [&doc](const QString &tag, const QString &text) {
        QDomElement e = doc.createElement(tag);
        if (!text.isEmpty())
            e.appendChild(doc.createTextNode(text));
        return e;
    };
    QDomElement image = doc.createElement(QStringLiteral("image"));
    image.appendChild(textElement(QStringLiteral("url"), feed.logo));
    channel.appendChild(image);
    for (const QStringList &item : feed.items) {
        QDomElement e = doc.createElement(QStringLiteral("item"));
        e.appendChild(textElement(QStringLiteral("title"), item.value(0)));
        e.appendChild(textElement(QStringLiteral("description"), item.value(1)));
        e.appendChild(textElement(QStringLiteral("pubDate"), item.value(2)));
        QDomElement enclosure = doc.createElement(QStringLiteral("enclosure"));
        enclosure.setAttribute(QStringLiteral("url"), item.value(3));
        e.appendChild(enclosure);
        channel.appendChild(e);
    }
    return doc.toByteArray(4);
}

} // namespace rss

RssReader::RssReader(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_stepTimer(new QTimer(this))
    , m_refreshTimer(new QTimer(this))
    , m_timeout(std::make_unique<TimerProcess>())
{
    // One step of the machine runs per tick.
    m_stepTimer->setInterval(50);
    connect(m_stepTimer, &QTimer::timeout, this, &RssReader::slotRssLocal);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kFirstRefresh);
    connect(m_refreshTimer, &QTimer::timeout, this, &RssReader::slotRefreshRss);
}

RssReader::~RssReader()
{
    releaseReply();
}

void RssReader::setStepInterval(int ms) { m_stepTimer->setInterval(ms); }

// The lists are always kept for showFeeds, but counts, period and queue change only when a news
// zone exists. Addresses pair with types by index, and addresses past the types are ignored.
void RssReader::setRssList(const QStringList &types, const QStringList &zones, const QStringList &addresses,
                           const QStringList &delays, const QString &refreshText, const QString &itemCountText)
{
    m_types = types;
    m_zones = zones;
    m_addresses = addresses;
    m_delays = delays;
    if (!types.contains(kNewsType))
        return;

    m_itemCount = rss::itemCountFromText(itemCountText);
    m_refreshPeriod = rss::refreshPeriodMs(refreshText);
    QDir().mkpath(dataPath(kFolder));
    log(QStringLiteral("List Of RssFeed:") + addresses.join(QLatin1Char(',')));
    log(QStringLiteral("List Of RssFeed:") + types.join(QLatin1Char(',')));

    m_feedList.clear();
    for (int j = 0; j < types.size() && j < addresses.size(); ++j) {
        if (types.at(j) == kNewsType)
            m_feedList.append(addresses.at(j));
    }
    m_feedQueue = m_feedList;
    // A cycle already under way keeps its step and goes on with the new queue.
    if (!m_feedQueue.isEmpty())
        m_stepTimer->start();
}

void RssReader::clearRssFolder()
{
    QDir folder(dataPath(kFolder));
    // Files only, hidden ones included; subfolders stay.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

void RssReader::slotRefreshRss()
{
    // endCycle left the step at 0, so the new cycle starts from the top.
    m_feedQueue = m_feedList;
    m_stepTimer->start();
    log(QStringLiteral("----------->>>>>>Nombre passage Refresh RSS=") + QString::number(m_refreshCount++));
}

void RssReader::setStep(int step) { m_step = step; }

void RssReader::dropFeed()
{
    // The queue may have been replaced by another player's feeds meanwhile:
    // only the feed just handled leaves it.
    if (!m_feedQueue.isEmpty() && m_feedQueue.first() == m_currentFeedUrl)
        m_feedQueue.removeFirst();
    setStep(10);
}

void RssReader::endCycle()
{
    m_stepTimer->stop();
    // Single-shot with the interval that step 15 chose.
    m_refreshTimer->start();
    setStep(0);
}

void RssReader::showFeeds()
{
    QStringList local;
    // One entry per type, empty for other types or a feed not yet written, so the list stays
    // aligned with types, delays and zones.
    for (int j = 0; j < m_types.size(); ++j) {
        QString address;
        if (m_types.at(j) == kNewsType && j < m_addresses.size()) {
            const QString name = rss::rssNameFromUrl(m_addresses.at(j));
            const QString file = kFolder + name + QStringLiteral(".xml");
            if (!name.isEmpty() && korvo::isSafeRelativeName(file) && QFile::exists(dataPath(file)))
                address = localUrl(name + QStringLiteral(".xml"));
        }
        local.append(address);
    }
    emit showLocalFluxRss(m_types, local, m_delays, m_zones);
}

bool RssReader::openDownload(const QString &path)
{
    // An existing file is truncated; m_file and m_filePath change only when the open succeeds.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        log(QStringLiteral("Impossible de sauvegarder le fichier %1: %2.").arg(path, file->errorString()));
        return false;
    }
    m_file = std::move(file);
    m_filePath = path;
    return true;
}

bool RssReader::startRequest(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Feeds and their pictures come from outside: never a local file or
    // another scheme copied into the news folder.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        log(QStringLiteral("Adresse RSS refusee: ") + address);
        return false;
    }
    m_finished = false;
    m_error = false;
    applyProxy(m_manager, url.host());
    QNetworkRequest request(url);
    // Feeds move (http to https most of all); Qt 5 does not follow by itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &RssReader::httpFinished);
    connect(m_reply, &QIODevice::readyRead, this, &RssReader::httpReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &RssReader::updateDataTransferProgress);
    // The timeout is restarted on each progress signal, so it bounds silence rather than the whole
    // transfer.
    m_timeout->Start(m_transferTimeout);
    return true;
}

void RssReader::releaseReply()
{
    if (!m_reply)
        return;
    // m_reply is cleared and the reply disconnected before abort, so the finished signal that
    // abort raises never reaches httpFinished.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void RssReader::abandonDownload()
{
    log(QStringLiteral("Time-out RSS: ") + m_filePath);
    releaseReply();
    if (m_file) {
        m_file->close();
        m_file.reset();
        QFile::remove(m_filePath);
    }
}

void RssReader::httpReadyRead()
{
    // Data still queued from a released reply is ignored.
    if (m_file && m_reply && sender() == m_reply)
        m_file->write(m_reply->readAll());
}

void RssReader::httpFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    // A finished signal from a reply that is no longer current is ignored.
    if (!reply || reply != m_reply)
        return;
    QString path;
    bool stored = true;
    if (m_file) {
        m_file->write(reply->readAll());
        // A file the disk could not hold whole is no download: it would be
        // shown cut and never fetched again.
        stored = m_file->error() == QFileDevice::NoError && m_file->flush();
        path = QFileInfo(*m_file).absoluteFilePath();
        m_file->close();
        m_file.reset();
    }
    reply->disconnect(this);
    // On a network or write error the partial file is removed and m_error set; the log tells the
    // two apart.
    if (reply->error() != QNetworkReply::NoError || !stored) {
        if (!path.isEmpty())
            QFile::remove(path);
        if (stored)
            log(QStringLiteral("Http Erreur:") + reply->errorString());
        else
            log(QStringLiteral("qERROR: ") + path + QStringLiteral(" write\n"));
        m_error = true;
    } else {
        m_finished = true;
        log(QStringLiteral("--Finish--"));
    }
    m_reply = nullptr;
    reply->deleteLater();
}

void RssReader::updateDataTransferProgress(qint64 readBytes, qint64 totalBytes)
{
    if (sender() != m_reply)
        return;
    m_timeout->Start(m_transferTimeout);
    log(QStringLiteral("Transfer=") + QString::number(readBytes) + QLatin1Char('/') + QString::number(totalBytes));
}

QList<QStringList> RssReader::parseRssFile(const QString &name)
{
    QFile file(dataPath(kFolder + name + QStringLiteral(".tmp")));
    QByteArray data;
    // An unreadable file leaves data empty, which parseRss turns into a feed with no items.
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    else
        log(QStringLiteral("Error while loading XML file ") + name);
    RssFeed feed = rss::parseRss(data);
    m_logo = feed.logo;
    return feed.items;
}

QList<QStringList> RssReader::sortRssByDate(const QList<QStringList> &items) const
{
    return rss::sortRssByDate(items, m_itemCount);
}

QList<QStringList> RssReader::localizeRssImages(const QList<QStringList> &items)
{
    // The picture queue holds the logo first, then each item's picture address, empty ones
    // included; step 30 skips those, since an empty address gives an empty file name.
    m_pictureQueue.clear();
    if (!m_logo.isEmpty()) {
        // One news site serves its logo over plain HTTP but its pictures from
        // an HTTPS server; both prefixes are settings (no rewrite when unset).
        const QString from = deviceSetting(QStringLiteral("RSS_LOGO_PREFIX_HTTP"), QString());
        const QString to = deviceSetting(QStringLiteral("RSS_LOGO_PREFIX_HTTPS"), QString());
        if (!from.isEmpty() && !to.isEmpty() && m_logo.startsWith(from))
            m_logo = to + m_logo.mid(from.size());
        m_pictureQueue.append(m_logo);
        m_logo = localUrl(rss::fileNameFromUrl(m_logo));
    }
    QList<QStringList> result = items;
    for (QStringList &item : result) {
        if (item.size() > 3) {
            const QString remote = item.at(3);
            m_pictureQueue.append(remote);
            // Items point at the local copy whether or not its download later succeeds.
            item[3] = localUrl(rss::fileNameFromUrl(remote));
        }
    }
    return result;
}

bool RssReader::writeRssFile(const QList<QStringList> &items, const QString &name)
{
    const QString base = dataPath(kFolder + name);
    const QString xml = base + QStringLiteral(".xml");
    if (!korvo::settingsfile::writeFileAtomically(xml, rss::rssDocument(RssFeed{m_logo, items}))) {
        log(QStringLiteral("qERROR: ") + xml + QStringLiteral(" write\n"));
        return false;
    }
    // The .tmp must go, because step 15 of the next feed looks for .tmp files; when the XML write
    // fails it stays.
    QFile::remove(base + QStringLiteral(".original"));
    QFile::copy(base + QStringLiteral(".tmp"), base + QStringLiteral(".original"));
    QFile::remove(base + QStringLiteral(".tmp"));
    return true;
}

void RssReader::slotRssLocal()
{
    log(QStringLiteral("indice_RssLocal:") + QString::number(m_step));
    switch (m_step) {
    case 0:
        setStep(10);
        break;
    case 10:
        // Loop head: each feed passes through here until the queue is empty.
        setStep(m_feedQueue.isEmpty() ? 40 : 11);
        break;
    case 11:
        m_currentName.clear();
        setStep(12);
        break;
    case 12: {
        if (m_feedQueue.isEmpty()) {
            setStep(10);
            break;
        }
        // The feed stays first in the queue until dropFeed, so a changed queue is detected there.
        m_currentFeedUrl = m_feedQueue.first();
        const QString name = rss::rssNameFromUrl(m_currentFeedUrl);
        const QString file = kFolder + name + QStringLiteral(".tmp");
        // A feed without a usable name, or whose file cannot be made, is
        // skipped so that the feeds after it still get their turn.
        if (name.isEmpty() || !korvo::isSafeRelativeName(file)) {
            log(QStringLiteral("Nom de flux RSS invalide: ") + m_currentFeedUrl);
            dropFeed();
        } else if (!openDownload(dataPath(file))) {
            dropFeed();
        } else {
            m_currentName = name;
            setStep(13);
        }
        break;
    }
    case 13:
        if (startRequest(m_currentFeedUrl)) {
            setStep(14);
        } else {
            m_file.reset();
            QFile::remove(m_filePath);
            dropFeed();
        }
        break;
    case 14:
        if (m_finished) {
            setStep(15);
        } else if (m_error) {
            dropFeed();
        } else if (m_timeout->isValid() == 1) {
            abandonDownload();
            setStep(110);
        }
        break;
    case 15:
        // Any .tmp in the folder counts, not only this feed's; with none the cycle ends at step
        // 100 and the refresh comes after 15 minutes.
        if (QDir(dataPath(kFolder)).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty()) {
            m_refreshTimer->setInterval(kNoTmpRefresh);
            setStep(100);
        } else {
            m_refreshTimer->setInterval(m_refreshPeriod);
            setStep(20);
        }
        break;
    case 20:
        m_logo.clear();
        // An empty name skips parsing and ends the cycle at step 100.
        setStep(m_currentName.isEmpty() ? 100 : 21);
        break;
    case 21:
        // Parsing also sets m_logo, which localizeRssImages then turns into a local address and
        // queues first.
        m_items = localizeRssImages(sortRssByDate(parseRssFile(m_currentName)));
        setStep(22);
        break;
    case 22:
        setStep(30);
        break;
    case 30: {
        if (m_pictureQueue.isEmpty()) {
            setStep(50);
            break;
        }
        const QString name = rss::fileNameFromUrl(m_pictureQueue.first());
        m_picturePath = dataPath(kFolder + name);
        if (name.isEmpty()) {
            setStep(34); // no picture for this item
        } else if (QFile::exists(m_picturePath)) {
            log(QStringLiteral("-->Ne pas telecharger fichier: ") + m_picturePath);
            setStep(34);
        } else {
            log(QStringLiteral("+++Telecharger fichier: ") + m_picturePath);
            setStep(31);
        }
        break;
    }
    case 31:
        // Written under a temporary name: a picture cut short is never
        // taken for a complete one by the next cycle.
        setStep(openDownload(m_picturePath + QStringLiteral(".part")) ? 32 : 34);
        break;
    case 32:
        if (startRequest(m_pictureQueue.first())) {
            setStep(33);
        } else {
            m_file.reset();
            QFile::remove(m_filePath);
            setStep(34);
        }
        break;
    case 33:
        if (m_finished) {
            QFile::remove(m_picturePath);
            // The old file is removed first because QFile::rename does not replace an existing
            // file.
            QFile::rename(m_filePath, m_picturePath);
            setStep(34);
        } else if (m_error) {
            setStep(34);
        } else if (m_timeout->isValid() == 1) {
            abandonDownload();
            setStep(110);
        }
        break;
    case 34:
        // The queue head leaves in every case (skipped, present, failed or stored), and the loop
        // goes back to step 30.
        if (!m_pictureQueue.isEmpty())
            m_pictureQueue.removeFirst();
        setStep(30);
        break;
    case 40:
        setStep(100);
        break;
    case 50:
        // The feed is dropped even when the write fails, so it is not tried again in this cycle.
        writeRssFile(m_items, m_currentName);
        dropFeed();
        break;
    case 100:
        showFeeds();
        endCycle();
        break;
    // Reached by step 110 after a timeout and by any unknown step.
    default:
        endCycle();
        break;
    }
}
