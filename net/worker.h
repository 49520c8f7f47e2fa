#pragma once

#include "downloadfile.h"
#include "servicerequests.h"
#include "transferoptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

// The transfer machinery of one transfer thread: at most one download and one
// upload at a time, each reporting 1 when it starts and exactly one final 2
// (complete) or 3 (failed) through resultReady.
class Worker : public QObject
{
    Q_OBJECT
public:
    explicit Worker(const TransferOptions &options = TransferOptions::player());
    ~Worker() override;

    // Watchdog intervals (defaults from the options); tests shorten them.
    void setFirstArmInterval(int ms) { m_firstArmMs = ms; }
    void setProgressInterval(int ms) { m_progressArmMs = ms; }
    int firstArmInterval() const { return m_firstArmMs; }
    int progressInterval() const { return m_progressArmMs; }
    // Time without data after which a server or local-service request fails.
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    int requestTimeout() const { return m_requestTimeoutMs; }

    // The file step of the folder copy and move; no member is used, so any
    // thread may call them. False when a file failed.
    static bool CopyFiles(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove);
    static bool MoveFiles(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove);

    // Bytes per second from a total and an elapsed time; 0 when either is unknown.
    static int transferSpeed(qint64 totalBytes, qint64 elapsedMs);

public slots:
    void doWork(QString parameter);
    void dourltodownload(QString parameter, QString parameter2, int type);
    // The same download, committed without its own sync: for a caller that
    // checks a whole set and then makes it durable at once with
    // korvo::durability::makeDurable before using it.
    void dourltodownloadDeferred(QString parameter, QString parameter2, int type);
    void dourltoUpload(QString NameFileCloud, QString path, QString State, int type, int typePath);
    void dourltoUpload(QString NameFileCloud, QString path, QString State, int type);
    void doInfo(QString Dir, QString DirDownload, QString Marque, QString m_Modele, QString m_Account, QString m_Serial);
    void dofilepath(QString parameter);
    void dofileCAPdownload(QString parameter);
    bool copyFolder(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove);
    bool MoveFolder(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove);

    // Management-server and local-service requests; one of each kind waits at a time.
    void doAssociationPlayerHttp(QString Compte, QString Login, QString Groupe, QString Serial,
                                 QString CodeMacAddress, QString Name);
    void doInfoPlayerHttp(QString Serial);
    void doInfoEvents(QString Id);
    void doNewSerial(QString TypeSerial, QString macAddress);
    void doPrice(QString provRef, QString provWidth, QString provHeight, QString serialNumber);
    void doOlfactif(QString intensity);
    void doStatusOlfactif();
    void doNfcTicket(QString compte, QString serial);
    void doBarCode(QString id, QString name);

signals:
    void resultReady(QString result, int status);
    void signalReadyAssociation(bool, QString);
    void signalReadyInfoPlayer(QString error, QString Compte, QString CodePostale, QString Ville, QString NomPlayer, QString Groupe);
    void signalReadyInfoEvents(QString error, QString Events);
    void signalReadyInfoSerial(QString error, QString Serial, QString shortCode);
    void signalReadyPrice(QString error, QString UrlImage);
    void Message(QString result);
    void ActivityDownload(int activity);
    // The connectivity flag's new value ("3" or "0"), for the owner's thread to record.
    void ConnectivityFlag(QString value);
    void signalReadyStatusOlfactif(QString m_strErreurOlfactif, QString m_capsuleId, QString m_fragranceId,
                                   QString m_fragranceName, QString m_current, QString m_end);
    void signalReadyStatusQrcode(QString m_strErreur, QString m_Id);

private slots:
    void httpFinished();
    void httpReadyRead();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);
    void upLoadDataReadProgress(qint64 bytesRead, qint64 totalBytes);
    void uploadFinishedHttp();
    void downloadWatchdogExpired();
    void uploadWatchdogExpired();

    // Answer slots collect the bytes; end slots read the whole answer once.
    void onPostAnswer() { collectAnswer(servicerequests::Association); }
    void onPostFinish();
    void onInfoPlayerPostAnswer() { collectAnswer(servicerequests::InfoPlayer); }
    void onInfoPlayerPostFinish();
    void onNewSerialPostAnswer() { collectAnswer(servicerequests::NewSerial); }
    void onNewSerialPostFinish();
    void onNewPricePostAnswer() { collectAnswer(servicerequests::Price); }
    void onNewPricePostFinish();
    void onInfoEventsPostAnswer() { collectAnswer(servicerequests::InfoEvents); }
    void onInfoEventsPostFinish();
    void onBarCode() { collectAnswer(servicerequests::BarCode); }
    void onBarCodePostFinish();
    void onNfcTicket() { collectAnswer(servicerequests::NfcTicket); }
    void onNfcTicketPostFinish() { endRequest(servicerequests::NfcTicket); }
    void onNewOlfactif() { collectAnswer(servicerequests::Olfactif); }
    void onNewOlfactifFinish() { endRequest(servicerequests::Olfactif); }
    void onStatusOlfactif() { collectAnswer(servicerequests::StatusOlfactif); }
    void onStatusOlfactifFinish();

private:
    using ReplySlot = void (Worker::*)();
    void sendRequest(servicerequests::Kind kind, const servicerequests::Form &form, ReplySlot answer, ReplySlot end);
    void collectAnswer(servicerequests::Kind kind);
    servicerequests::Answer endRequest(servicerequests::Kind kind);

    void startDownload(const QString &parameter, const QString &parameter2, int type,
                       DownloadFile::Durability durability);
    // Makes a download folder unless this worker has already seen it.
    void ensureFolder(const QString &folder);
    void doUploadHttp(const QString &NameFileCloud, const QString &path, const QString &State, int type, int typePath);
    void startRequestHttp();
    void drainReply(QNetworkReply *reply);
    void endDownload(bool timedOut);
    void endUpload(bool timedOut);
    void failBeforeRequest(const QString &name, int &status);
    void setConnection(bool reached);
    void prepare(QNetworkRequest &request, const QStringList &tls10Systems) const;
    // Sets the proxy that the device's configuration gives for the URL's host.
    void applyProxy(QNetworkAccessManager *manager, const QUrl &url);
    // Detaches the transfer's reply (aborted when timed out) and stops its watchdog.
    QNetworkReply *release(QNetworkReply *&slot, QTimer *watchdog, bool timedOut);
    bool folderTransfer(int mode, const QString &Source, const QString &Destination,
                        bool SourceFileRemove, bool DestinationFileRemove);

    // The upload's watchdog times: its own when the options give them.
    int uploadFirstArm() const;
    int uploadProgressArm() const;

    TransferOptions m_options;
    int m_firstArmMs;
    int m_progressArmMs;

    QElapsedTimer m_downloadClock;
    qint64 m_downloadTotal = 0;
    qint64 m_downloadReceived = 0;
    QTimer *m_downloadWatchdog;
    QTimer *m_uploadWatchdog;
    int m_transferKind = 0;
    int m_downloadType = 0;
    bool m_downloadFailed = false;
    QString m_storeFailure; // why the download could not be written whole, if so

    int m_FLAG_FichierTelecharge = 0;
    int m_FLAG_FichierEnvoye = 0;
    int m_FLAG_Copy = 0;
    int m_FLAG_IndicConnect = 0;

    QUrl m_url;
    QString m_urlText;
    QString m_downloadPath;
    QString m_fullTargetPath;
    QString m_DirDownload;
    QString m_fileCAP;

    std::unique_ptr<DownloadFile> m_targetFile;
    QString m_targetFolder;
    QSet<QString> m_knownFolders; // exist, as far as this worker knows
    QSet<QString> m_newFolders;   // made here; their parents are synced with the first commit
    QFile *m_sourceFile;

    QString m_Dir;
    QString m_Marque;
    QString m_Modele;
    QString m_Account;
    QString m_Serial;

    QNetworkAccessManager *m_downloadManager;
    QNetworkAccessManager *m_uploadManager;
    QNetworkAccessManager *m_requestManager;
    QNetworkAccessManager *m_scentManager;
    int m_requestTimeoutMs;
    QNetworkReply *m_requestReplies[servicerequests::KindCount] = {};
    QByteArray m_requestAnswers[servicerequests::KindCount];
    QString m_barCodeName;

    QByteArray m_readBuffer;
    QNetworkReply *m_downloadReply = nullptr;
    QNetworkReply *m_uploadReply = nullptr;
};
