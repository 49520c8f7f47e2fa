#pragma once

#include "paramstore.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What the local command server tells remote controls and other players,
// fed by the player and the synchronisation window.
struct LocalCommandState
{
    QStringList messages;               // A: self-check messages
    QList<QStringList> slideLists;      // C: one slide list per playlist
    QStringList playlistNames;          // B
    QStringList playlistPriorities;     // B
    QStringList networkNames;           // E: Wi-Fi networks seen
    int indexA = 0, indexB = 0, indexC = 0, indexE = 0;

    bool updateFlag = false;            // D; reading a set flag clears it
    int playlist = 0, slide = 0, elapsedMs = 0, playPause = 3;
    int musicPlaylist = 0, musicSlide = 0, musicElapsedMs = 0, musicPlayPause = 1;
    int standby = 1, fragranceState = 1, volume = 100, fragranceLevel = 0, luminosity = 100;

    int supportCode = -1;               // F: -1 no WebSocket, 0 nothing pending
    QString supportUrl;

    QString capsuleId, fragranceId, fragranceName, current, end; // L
};

// The letters of the local command protocol. Each valid frame comes here with
// its letter and data; a letter that replies does so through `Reply` before
// any signal or restart that follows it.
class LocalCommandSet : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(char letter, const QByteArray &data)>;

    explicit LocalCommandSet(Reply reply, QObject *parent = nullptr);

    void run(char letter, const QByteArray &data);

    LocalCommandState &state() { return m_state; }
    // The box file read again into the box store (empty when it is missing).
    const ParamStore &loadBox();

    // K, Y, R and Z act only for a remote-control mode of "2" and above,
    // compared as text.
    static bool playerLettersAllowed(const QString &mode);

signals:
    void signalSaveNetworkConfig();
    void signalPlaylistSlide(int command, int indexPlaylist, int indexSlide);
    void signalPlaylistSlideMusic(int command, int indexPlaylist, int indexSlide);
    void signalActions(int etat_veille, int etat_parfum, int action_volume, int action_parfum,
                       int action_luminosite);
    void signalSynchro();
    void signalVideoSynchro(int position);
    void rebootRequested();

private:
    QByteArray boxIdentity();
    QByteArray systemInformation();
    QByteArray addressSettings() const;
    QByteArray wifiAndScreenSettings() const;
    QByteArray boxStatus();
    QByteArray supportRequest();
    QByteArray scentStatus() const;
    QByteArray nextPage(char letter, const QByteArray &data);

    void setAddressSettings(const QByteArray &data);
    void setWifiAndScreenSettings(const QByteArray &data);
    void setSystem(const QByteArray &data);
    void synchronise(const QByteArray &data);
    void playlistCommand(char letter, const QByteArray &data);
    void actions(const QByteArray &data);

    Reply m_reply;
    LocalCommandState m_state;
    ParamStore m_box;
};
