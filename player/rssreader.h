#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class TimerProcess;

// One feed as read: the channel logo address and its items. An item is five
// texts: 0 title, 1 description, 2 publication date, 3 picture address,
// 4 picture length.
struct RssFeed
{
    QString logo;
    QList<QStringList> items;
};

// The rules of the news reader, free of any state, so that the step machine
// and the tests use the same ones.
namespace rss {

// File name of a feed: scheme, "www." and dots removed, "/" and ":" turned
// into "-", "&", "?" and "=" removed.
QString rssNameFromUrl(const QString &url);
// File name of a picture: the last three path parts run together (or the
// last part), then only [A-Za-z0-9._-] kept and no leading dot, so that the
// name always stays inside the news folder. Empty when nothing is left.
QString fileNameFromUrl(const QString &url);
// Scheme prefixes removed and the few HTML entities the feeds use replaced.
QString cleanRssText(const QString &text);
// Description as shown: cut to 400 characters plus "..." when longer, then cleaned.
QString cutDescription(const QString &text);
// The items and the logo of an RSS document; anything that is not RSS gives none.
RssFeed parseRss(const QByteArray &document);
// The newest `itemCount` items, oldest first (a count below 1 keeps none).
QList<QStringList> sortRssByDate(const QList<QStringList> &items, int itemCount);
// Refresh period in ms from "hh:mm:ss"; "NULL", empty or malformed gives 600000.
int refreshPeriodMs(const QString &text);
// Items kept per feed from its text; "NULL" or empty gives 7, anything
// else its integer value (0 when it is not a number, which keeps no item).
int itemCountFromText(const QString &text);
// The cleaned feed file that the news view reads (UTF-8, with declaration).
QByteArray rssDocument(const RssFeed &feed);

} // namespace rss

// The news-feed reader of the player: fetches the feeds of the news slides
// one after the other, keeps the newest items, downloads their pictures into
// "RSS/" of the data folder, writes one cleaned file per feed and hands the
// zones the local address of each slide's file. A step machine on its own
// 50 ms timer; a single-shot timer starts the next cycle.
class RssReader : public QObject
{
    Q_OBJECT
public:
    explicit RssReader(QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~RssReader() override;

    // The lists of one player (one entry per slide) and its refresh and
    // item-count texts; starts a cycle when the player has news feeds.
    void setRssList(const QStringList &types, const QStringList &zones, const QStringList &addresses,
                    const QStringList &delays, const QString &refreshText, const QString &itemCountText);
    // Deletes every file of the news folder (the player files are reloaded).
    void clearRssFolder();

    // Delays that tests shorten; the defaults are the designed ones.
    void setTransferTimeout(int ms) { m_transferTimeout = ms; }
    int transferTimeout() const { return m_transferTimeout; }
    void setStepInterval(int ms);

    QTimer *stepTimer() const { return m_stepTimer; }
    QTimer *refreshTimer() const { return m_refreshTimer; }
    int step() const { return m_step; }
    int refreshPeriod() const { return m_refreshPeriod; }
    int itemCount() const { return m_itemCount; }
    QStringList feedList() const { return m_feedList; }

    // Members that work on the news folder.
    QList<QStringList> parseRssFile(const QString &name);
    QList<QStringList> sortRssByDate(const QList<QStringList> &items) const;
    QList<QStringList> localizeRssImages(const QList<QStringList> &items);
    bool writeRssFile(const QList<QStringList> &items, const QString &name);
    QString channelLogo() const { return m_logo; }
    QStringList pictureQueue() const { return m_pictureQueue; }

signals:
    // End of a cycle: the slides' types, zones, local feed addresses (empty
    // where none) and item delays, for the screen's news calls.
    void showLocalFluxRss(const QStringList &types, const QStringList &addresses, const QStringList &delays,
                          const QStringList &zones);

public slots:
    void slotRssLocal();
    void slotRefreshRss();
    void httpFinished();
    void httpReadyRead();
    void updateDataTransferProgress(qint64 readBytes, qint64 totalBytes);

private:
    void setStep(int step);
    void dropFeed();
    void endCycle();
    void showFeeds();
    // Opens the download file; logs and answers false when it cannot.
    bool openDownload(const QString &path);
    // GET of the address; false (nothing started) for what is not http(s).
    bool startRequest(const QString &address);
    // A download that made no progress in time: the reply goes and its partial file too.
    void abandonDownload();
    void releaseReply();

    QNetworkAccessManager *m_manager;
    QTimer *m_stepTimer;
    QTimer *m_refreshTimer;
    std::unique_ptr<TimerProcess> m_timeout;
    int m_transferTimeout = 15000;

    QStringList m_types;
    QStringList m_zones;
    QStringList m_addresses;
    QStringList m_delays;
    QStringList m_feedList;
    QStringList m_feedQueue;
    int m_refreshPeriod = 600000;
    int m_itemCount = 7;
    int m_step = 0;
    int m_refreshCount = 0;

    QString m_currentFeedUrl;
    QString m_currentName;
    QString m_logo;
    QList<QStringList> m_items;
    QStringList m_pictureQueue;
    QString m_picturePath;

    std::unique_ptr<QFile> m_file;
    QString m_filePath;
    QPointer<QNetworkReply> m_reply;
    bool m_finished = false;
    bool m_error = false;
};
