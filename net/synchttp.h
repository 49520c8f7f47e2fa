#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The synchronisation window's three own HTTP requests, sent in the GUI thread
// on one manager: the MD5 of a server folder's player file, the server clock
// (sent once at start) and the remote delete of a server file. Each request
// has a deadline; one that passes ends as a failure. The window owns one and
// forwards getMd5Http, getDateTimeHttp and deleteFileHttp to it; the update
// cycle reads the answer members, the power schedule the clock state.
class SyncHttp : public QObject
{
    Q_OBJECT
public:
    // Clock state: 0 sent or failed, 2 answered with a date and time read.
    enum { ClockPending = 0, ClockAnswered = 2 };

    // Without a manager, one of its own.
    explicit SyncHttp(QObject *parent = nullptr, QNetworkAccessManager *manager = nullptr);

    // The update cycle's lists: each MD5 answer appends to checksumPlayer (the
    // placeholder for a failed one); an answer with no playlist installed
    // (currentNamePlayList2 empty) also appends " " to md5CurrentParam2. Until
    // bound, lists of this object are used.
    void bindLists(QStringList *checksumPlayer, QStringList *md5CurrentParam2,
                   const QStringList *currentNamePlayList2);

    // Management server's script folder, ending with "/".
    void setServerBase(const QString &base) { m_serverBase = base; }
    QString serverBase() const { return m_serverBase; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    void getMd5Http(const QString &folder);
    void getDateTimeHttp();
    void deleteFileHttp(const QString &path);

    QNetworkAccessManager *manager() const { return m_manager; }
    QUrl urlRequest() const { return m_urlRequest; }
    // "" once an MD5 request is sent; then the answer's md5 or the error text.
    QString md5Answer() const { return m_md5Answer; }
    bool md5Pending() const { return m_md5Pending; }
    // 0 when a delete starts, 1 when an MD5 or clock answer arrives.
    int flagFichierOK() const { return m_FLAG_FichierOK; }
    int clockState() const { return m_clockState; }
    QDateTime clockDeadline() const { return m_clockDeadline; }
    QTime currentTime() const { return m_currentTime; }
    QStringList checksumPlayer() const { return *m_checksumPlayer; }
    QStringList md5CurrentParam2() const { return *m_md5CurrentParam2; }

signals:
    // A root-level command line to run (the clock setting).
    void signalSystemCommand(const QString &command);
    void md5Handled();
    void clockHandled();
    void deleteHandled(bool ok);

private slots:
    void requestmd5();
    void requestDateTime();

private:
    QNetworkReply *send(const QUrl &url, bool tlsFloor);

    QNetworkAccessManager *m_manager;
    QString m_serverBase;
    int m_timeoutMs;
    QUrl m_urlRequest;

    QString m_md5Answer;
    bool m_md5Pending = false;
    QPointer<QNetworkReply> m_md5Reply;
    int m_FLAG_FichierOK = 0;

    int m_clockState = ClockPending;
    QDateTime m_clockDeadline;
    QTime m_currentTime;

    QStringList m_ownChecksumPlayer, m_ownMd5CurrentParam2, m_ownCurrentNamePlayList2;
    QStringList *m_checksumPlayer = &m_ownChecksumPlayer;
    QStringList *m_md5CurrentParam2 = &m_ownMd5CurrentParam2;
    const QStringList *m_currentNamePlayList2 = &m_ownCurrentNamePlayList2;
};
