#pragma once

#include "channelcodec.h"

#include <QAbstractSocket>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

#include <functional>

class QTimer;
class QWebSocket;
class UpdateCycle;

// The command channel to the management server: one WebSocket that the
// device opens with its AUTH token in the URL ("/?token="). Commands (CMD,
// SAV) come in as enciphered text frames; reports (DEBUG, ERROR, HARDWARE,
// SYSTEM, STATE) go out as enciphered, percent-encoded binary frames, and
// only while connected: nothing is queued. The channel acts on the update
// cycle only through its flags and steps, and on the rest of the program
// through its signals.
class CommandChannel : public QObject
{
    Q_OBJECT
public:
    // What the channel reads of the device, filled by the window.
    struct Device {
        // Identity and status for AUTH, HARDWARE and SYSTEM (state and screen
        // are taken from `state` and the update cycle).
        std::function<AuthInfo()> report;
        // The update cycle's STATE value.
        std::function<int()> state;
        // SAV 2: a screenshot handed back through sendWebSocketDebug (kind 3).
        std::function<void()> requestScreenshot;
    };
    // The window's timers: ping (repeating), reconnect (single shot), live
    // debug (repeating). Their intervals are the window's.
    struct Timers {
        QTimer *ping = nullptr;
        QTimer *reconnect = nullptr;
        QTimer *liveDebug = nullptr;
    };

    // Larger incoming frames are dropped unread.
    static constexpr int MaxIncomingChars = 1024 * 1024;

    CommandChannel(QWebSocket &socket, UpdateCycle &cycle, QObject *parent = nullptr);

    void setDevice(Device device) { m_device = std::move(device); }
    void setTimers(const Timers &timers) { m_timers = timers; }

    // Wires the socket, loads the channel key and sets the initial values;
    // starts the reconnect timer so that the channel opens on its own.
    void initWebSocket();
    // Opens the socket with a fresh AUTH token; without account, serial
    // number or server address it only waits for the next retry.
    void connectWebSocket();

    void onConnectedWebSocket();
    void onDisconnectedWebSocket();
    void onPong(quint64 elapsedTime, const QByteArray &payload);
    void onSslErrors(const QList<QSslError> &errors);
    void logWebSocketError(QAbstractSocket::SocketError error);
    void onTextMessageReceived(const QString &message);
    void sendWebSoketPing();

    // Live-debug timer: sends what the log copied since the last call.
    void readDebugFile();
    void sendWebSocketDebugLive(const QString &text);
    // DEBUG kind 1 (debug file) or 2 (event file) with the file's text.
    void sendFile(int kind, const QString &path);
    // DEBUG with the image as Base64 JPEG.
    void sendWebSocketDebug(int kind, const QString &imagePath);
    void sendWebSocketError(const QString &text);
    void sendWebSocketHardware();
    void sendWebSocketSystem();
    // STATE, only when the state or the screen changed since the last call.
    void sendWebSocketState();

    bool isUp() const;
    quint8 errorReports() const { return m_errorReports; }
    int lastSentState() const { return m_lastSentState; }
    int lastSentScreenState() const { return m_lastSentScreenState; }

signals:
    void signalWebSocket(int etat);
    void signalSavToTcpSocket(int sav, QString Url);
    void signalActiveDebug();
    void signalActiveDebugLive();
    void signaldesActiveDebugLive();
    void signalLaunchUrl(QString Url, int tps);
    void signalAffichePlaylistEvent(int active);

private:
    void handleCmd(const QJsonObject &data);
    void handleSav(const QJsonObject &data);
    // Builds the frame and sends it while connected, the event line first.
    void send(const QString &command, const QJsonObject &data, const QString &eventLine = QString());
    void event(const QString &line) const;
    void scheduleRetry();
    AuthInfo report() const;
    QString fileText(const QString &path) const;

    QWebSocket &m_socket;
    UpdateCycle &m_cycle;
    Device m_device;
    Timers m_timers;
    ChannelCodec m_codec{QByteArray(), QByteArray()};
    quint8 m_errorReports = 1;
    int m_lastSentState = -1;
    int m_lastSentScreenState = -1;
};
