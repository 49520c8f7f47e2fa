// News feeds: the RSS document, its texts and dates, and the names made from
// its addresses.
#include "fuzzdevice.h"
#include "rssreader.h"
#include "seams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdevice::device();
    const QByteArray input = fuzzdevice::bytes(data, size);
    const QString text = QString::fromUtf8(input);

    const RssFeed feed = rss::parseRss(input);
    for (const QStringList &item : feed.items) {
        // Each item is five fields; the target reads field 1 as a description and field 3 as a
        // picture address.
        FUZZ_CHECK(item.size() == 5);
        rss::cutDescription(item.at(1));
        const QString picture = rss::fileNameFromUrl(item.at(3));
        // A picture name always stays inside the news folder.
        FUZZ_CHECK(picture.isEmpty() || (korvo::isSafeRelativeName(picture) && !picture.contains(QLatin1Char('/'))
                                         && !picture.startsWith(QLatin1Char('.'))));
    }
    // The counts include a negative one and zero: the check below allows no item for them, and
    // never more items than the feed holds, so -1 must give an empty list.
    for (int count : {-1, 0, 1, 7, 100}) {
        const QList<QStringList> newest = rss::sortRssByDate(feed.items, count);
        FUZZ_CHECK(newest.size() <= qMax(0, count) && newest.size() <= feed.items.size());
    }
    rss::rssDocument(feed);

    // The whole input is also read as one address, and its name must keep the same rules as a
    // picture name.
    const QString name = rss::fileNameFromUrl(text);
    FUZZ_CHECK(name.isEmpty() || (korvo::isSafeRelativeName(name) && !name.contains(QLatin1Char('/'))
                                  && !name.startsWith(QLatin1Char('.'))));
    // The remaining helpers only have to survive any text.
    rss::rssNameFromUrl(text);
    rss::cleanRssText(text);
    rss::cutDescription(text);
    rss::refreshPeriodMs(text);
    rss::itemCountFromText(text);
    return 0;
}
