#pragma once

#include "transferoptions.h"

#include <QObject>
#include <QString>
#include <QThread>

// Front end of one transfer thread, living in the GUI thread. Owners talk to
// it only through signals: each request signal reaches the Worker in the
// transfer thread, each Worker result comes back as a signal of this class.
class Controller : public QObject
{
    Q_OBJECT
public:
    explicit Controller(const TransferOptions &options = TransferOptions::player());
    // Asks the thread to quit and waits for it; the Worker is deleted with it.
    ~Controller() override;

signals:
    // requests
    void operate(QString);
    void signalurltodownload(QString, QString, int type);
    // A download of a set that the caller checks as a whole: the same statuses
    // and file, but the completed file is renamed into place without being
    // synced to disk. Before the set is installed or otherwise relied on, the
    // caller makes it durable with one korvo::durability::makeDurable(files)
    // (core/durability.h), which syncs every file and their folders. Until
    // then a power cut may lose any of them; every other download is durable
    // when it reports 2.
    void signalurltodownloadDeferred(QString, QString, int type);
    void signalurltoUpload(QString, QString, QString, int type, int typePath);
    void signalurltoUpload(QString, QString, QString, int type);
    void signalInfo(QString, QString, QString, QString, QString, QString);
    void signalfilepath(QString);
    void signalfileCAPdownload(QString);
    void signalcopyFolder(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove);
    void signalMoveFolder(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove);
    void signalAssociationPlayerHttp(QString Compte, QString Login, QString Groupe, QString Serial,
                                     QString CodeMacAddress, QString Name);
    void signalInfoPlayerHttp(QString Serial);
    void signalInfoEvents(QString Id);
    void signalNewSerial(QString TypeSerial, QString macAddress);
    void signalNewPrice(QString provRef, QString provWidth, QString provHeight, QString serialNumber);
    void signalNewOlfactif(QString intensity);
    void signalStatusOlfactif();
    void signalNewNfcTicket(QString Compte, QString Serial);
    void signalNewBarCode(QString id, QString name);
    // The server and local-service requests' time-out from the next request
    // on; a test shortens it for a request that must time out.
    void signalRequestTimeout(int ms);

    // results, delivered in the GUI thread
    void signalHTTPStatus(QString, int);
    void signalAssociationStatus(bool, QString);
    void signalInfoPlayerStatus(QString error, QString Compte, QString CodePostale, QString Ville, QString NomPlayer,
                                QString Groupe);
    void signalInfoEventsStatus(QString error, QString Events);
    void signalInfoSerial(QString error, QString Serial, QString shortCode);
    void signalInfoPrice(QString error, QString UrlImage);
    void signalMessage(QString);
    void signalActivityDownload(int);
    void signalInfoStatusOlfactif(QString m_strErreurOlfactif, QString m_capsuleId, QString m_fragranceId,
                                  QString m_fragranceName, QString m_current, QString m_end);
    void signalInfoStatusQrcode(QString m_strErreur, QString m_Id);

private:
    // Records the connectivity flag in the companion command file, here in the
    // owner's thread, which also reads and writes that file.
    void writeConnectivityFlag(const QString &value);

    QThread workerThread;
};
