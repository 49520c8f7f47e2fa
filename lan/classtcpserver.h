#pragma once

#include "localcommandset.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// The local command server: remote controls and other players of the local
// networks send command frames on port 1234; each valid frame goes to the
// command set and its reply goes back to the requesting socket only. A
// second instance finds the port taken and asks the program to end.
class classTcpServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxClients = 32;

    explicit classTcpServer(QObject *parent = nullptr);
    ~classTcpServer() override;

    // Listens on the listen address (any, IPv4 and IPv6, unless tests set
    // one) at `port`; 0 takes a free port.
    void startServer(quint16 port);
    void setListenAddress(const QHostAddress &address) { m_listenAddress = address; }
    quint16 serverPort() const;
    bool isListening() const;
    // Bytes of unfinished frames kept for the clients.
    int pendingBytes() const;

    void processFrames(const QByteArray &line);
    void sendFrame(char letter, const QByteArray &data);

    LocalCommandState &state() { return m_commands.state(); }

signals:
    void clientConnected(QString name);
    void clientDisconnected(QString name);
    void SignalMessage(QString Message);
    void signalSaveNetworkConfig();
    void signalPlaylistSlide(int command, int indexPlaylist, int indexSlide);
    void signalPlaylistSlideMusic(int command, int indexPlaylist, int indexSlide);
    void signalActions(int etat_veille, int etat_parfum, int action_volume, int action_parfum,
                       int action_luminosite);
    void signalCloseApps();
    void signalSynchro();
    void signalVideoSynchro(int position);

public slots:
    void sendMessage(QString message);
    void slotReboot();
    void slotMessageBluetooth(QStringList list);
    void slotPlaylistName(QStringList Nom, QStringList Priorite, QList<QStringList> Affiches);
    void slotStatus(bool MiseAJour, int NumeroPlaylist, int Numeroffiche, int TempsEcoule, int playpause,
                    int etat_veille, int etat_parfum, int volume, int parfum, int lumino);
    void slotStatusMusic(int NumeroPlaylist, int NumeroAffiche, int tempsEcoule, int playpause);
    void slotListSsid(QStringList Ssid);
    void slotSavFromWebSocket(int sav, QString urlsav);
    void slotWebSocket(int connect);
    void slotInfoStatusOlfactif(QString m_strErreurOlfactif, QString m_capsuleId, QString m_fragranceId,
                                QString m_fragranceName, QString m_current, QString m_end);

private slots:
    void nouvelleConnexion();
    void clientDisconnected();
    void readSocket();

private:
    void handleLine(const QByteArray &received);
    void sendBox();
    void writeToRequester(const QByteArray &bytes);

    QTcpServer *m_server = nullptr;
    QHostAddress m_listenAddress = QHostAddress::Any;
    QList<QTcpSocket *> m_clients;
    // Bytes of a frame still waiting for its ETX, per client.
    QHash<QTcpSocket *, QByteArray> m_pending;
    QPointer<QTcpSocket> m_requester;
    LocalCommandSet m_commands;
};
