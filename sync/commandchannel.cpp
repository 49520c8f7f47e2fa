/*
 * Runs the command channel on the given socket. initWebSocket wires the socket's signals and
 * starts the reconnect timer, connectWebSocket opens the socket with a token built from the device
 * report, and the connect and disconnect handlers set the update cycle's m_webSocketUp flag, which
 * every outgoing report checks. Incoming text frames are size-checked, decoded by the codec and
 * dispatched on their "command" member to handleCmd or handleSav, which set cycle flags and steps
 * or emit signals. Every outgoing report goes through send, which drops it while closed, encodes
 * it and writes its event line before the binary frame.
 */
#include "commandchannel.h"

#include "classversion.h"
#include "datapath.h"
#include "deviceidentity.h"
#include "diagnostics.h"
#include "logs.h"
#include "settingsfile.h"
#include "updatecycle.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

namespace {

// Numbers come as JSON numbers; a number written as text is read as well.
int intValue(const QJsonValue &value)
{
    // Converting through QVariant turns both a JSON number and a numeric string into an int. A
    // missing key or non-numeric text gives 0, so a SAV without its code acts as SAV 0 and a CMD
    // without one falls to the default case.
    return value.toVariant().toInt();
}

QString compact(const QJsonObject &object)
{
    // Used only to print the HARDWARE, SYSTEM and STATE data in the log.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Some members of the AUTH data, as AUTH writes them.
QJsonObject pick(const QJsonObject &data, std::initializer_list<const char *> keys)
{
    // Qt drops a key whose value is undefined on insert, so a key missing from the AUTH data is
    // absent here too, not null.
    QJsonObject picked;
    for (const char *key : keys)
        picked.insert(QLatin1String(key), data.value(QLatin1String(key)));
    return picked;
}

// The day of a daily file, "yy-MM-dd": nothing else reaches a file name.
bool isFileDay(const QString &date)
{
    // Anchored, so the whole text must be exactly two digits, dash, two digits, dash, two digits:
    // "01-02-03" passes, while "1-2-3" or anything with a slash or extra characters fails before
    // it is put into a path.
    static const QRegularExpression form(
            QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}-[0-9]{2}-[0-9]{2}")));
    return form.match(date).hasMatch();
}

QString savName(int code)
{
    static const char *const names[] = {
        "Start Error",      "Stop Error",      "ScreenShot",       "Start Debug",      "Recept Debug File",
        "Update System",    "Start VPN",       "Start TeamViewer", "Stop TeamViewer",  "Reboot",
        "Start Debug Live", "Stop Debug Live", "Recept Event File",
    };
    // Codes 0 to 12 index the table, so code 9 gives "Reboot". A negative or larger code gives an
    // empty name, and handleSav then logs only "data=" and the number.
    return code >= 0 && code < int(std::size(names)) ? QLatin1String(names[code]) : QString();
}

} // namespace

CommandChannel::CommandChannel(QWebSocket &socket, UpdateCycle &cycle, QObject *parent)
    : QObject(parent), m_socket(socket), m_cycle(cycle)
{
}

bool CommandChannel::isUp() const
{
    // The flag is shared with the update cycle, and only the value 1 counts as connected.
    return m_cycle.m_webSocketUp == 1;
}

void CommandChannel::initWebSocket()
{
    qDebug().noquote() << "initWebSocket";
    connect(&m_socket, &QWebSocket::connected, this, &CommandChannel::onConnectedWebSocket);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &CommandChannel::onTextMessageReceived);
    connect(&m_socket, &QWebSocket::disconnected, this, &CommandChannel::onDisconnectedWebSocket);
    connect(&m_socket, &QWebSocket::pong, this, &CommandChannel::onPong);
    connect(&m_socket, qOverload<const QList<QSslError> &>(&QWebSocket::sslErrors), this,
            &CommandChannel::onSslErrors);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &CommandChannel::logWebSocketError);
    // The codec is loaded once here; with an unusable key its token and payloads come out empty,
    // which connectWebSocket and send check.
    m_codec = ChannelCodec::fromSettings();
    m_cycle.m_webSocketUp = 0;
    m_cycle.m_checkNow = 1;
    // The value -1 makes the first sendWebSocketState call see a change, so the first real state
    // and screen are always recorded.
    m_lastSentState = -1;
    m_lastSentScreenState = -1;
    // From the start, so that the channel opens whatever way the program
    // started, and keeps trying while it is closed.
    scheduleRetry();
}

void CommandChannel::scheduleRetry()
{
    // Restarting only when the window supplied a reconnect timer and the channel is not up, so a
    // live connection is never scheduled to reopen.
    if (m_timers.reconnect && !isUp())
        m_timers.reconnect->start();
}

AuthInfo CommandChannel::report() const
{
    // Without the window's callbacks the report is a default AuthInfo with state 0; the screen
    // value always comes from the cycle's m_boxPowerState.
    AuthInfo info = m_device.report ? m_device.report() : AuthInfo();
    info.state = m_device.state ? m_device.state() : 0;
    info.screen = m_cycle.m_boxPowerState;
    return info;
}

void CommandChannel::connectWebSocket()
{
    // Already open or opening: that attempt's outcome decides.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        return;
    const QString address = classVersion::WebSocket();
    const AuthInfo info = report();
    // No attempt without both account and serial number in the device identity and a server
    // address; the retry timer keeps polling until the pairing appears.
    if (!DeviceIdentity{info.account, info.serialNumber}.isProvisioned() || address.isEmpty()) {
        // Not paired yet: the pairing may come at any time.
        scheduleRetry();
        return;
    }
    const QByteArray token = m_codec.authToken(info);
    if (token.isEmpty()) {
        scheduleRetry(); // the unusable key was reported when it was loaded
        return;
    }
    // The token is a credential: only who asks goes to the log.
    qDebug().noquote() << "WebSocket->AUTH: compte=" + info.account + " numéro de série=" + info.serialNumber;
    event(QStringLiteral("[WEBSOCKET AUTH]"));
    // The token travels in the URL built by the codec, so each attempt uses a token made from the
    // current report.
    m_socket.open(ChannelCodec::authUrl(address, token));
}

void CommandChannel::onConnectedWebSocket()
{
    qDebug().noquote() << "WebSocket connected";
    // The flag is set before the signal so that any slot reacting to signalWebSocket(1) can send
    // at once, since send checks isUp.
    m_cycle.m_webSocketUp = 1;
    event(QStringLiteral("[WEBSOCKET CONNECTED]"));
    if (m_timers.reconnect)
        m_timers.reconnect->stop();
    if (m_timers.ping)
        m_timers.ping->start();
    emit signalWebSocket(1);
}

void CommandChannel::onDisconnectedWebSocket()
{
    qDebug().noquote() << "WebSocket Disconnected";
    // Logged only when the channel was up, so a disconnect that follows no completed connect
    // writes no event line.
    if (isUp())
        event(QStringLiteral("[WEBSOCKET DISCONNECTED]"));
    m_cycle.m_webSocketUp = 0;
    scheduleRetry();
    if (m_timers.ping)
        m_timers.ping->stop();
    emit signalWebSocket(0);
}

void CommandChannel::onPong(quint64 elapsedTime, const QByteArray &payload)
{
    Q_UNUSED(payload)
    qDebug().noquote() << "Received pong from server. Round-trip time:" << elapsedTime << "ms";
}

void CommandChannel::onSslErrors(const QList<QSslError> &errors)
{
    // Not ignored: the connection ends and the retry follows.
    qDebug().noquote() << "SslErrors=" << errors;
}

void CommandChannel::logWebSocketError(QAbstractSocket::SocketError error)
{
    qDebug().noquote() << "WebSocket error:" << error << m_socket.errorString();
    // An error that leaves the socket unconnected restarts the retry here; an error on a socket
    // still open is left to the disconnected handler.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        scheduleRetry();
}

void CommandChannel::sendWebSoketPing()
{
    if (isUp())
        m_socket.ping();
}

// ---- Incoming ----

void CommandChannel::onTextMessageReceived(const QString &message)
{
    // The size is checked on the raw text before any decoding work, in characters, against
    // MaxIncomingChars.
    if (message.size() > MaxIncomingChars) {
        qWarning().noquote() << "WebSocket: message de" << message.size() << "caractères ignoré (trop long)";
        return;
    }
    // The codec gives an empty object when it cannot read the frame, so an empty object is treated
    // as unreadable.
    const QJsonObject object = m_codec.decode(message);
    if (object.isEmpty()) {
        qWarning().noquote() << "WebSocket: message illisible ignoré";
        return;
    }
    const QString command = object.value(QStringLiteral("command")).toString();
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    // The command names are compared exactly, case included.
    if (command == QLatin1String("CMD"))
        handleCmd(data);
    else if (command == QLatin1String("SAV"))
        handleSav(data);
    else
        qWarning() << "WebSocket: commande inconnue ignorée:" << command;
}

void CommandChannel::handleCmd(const QJsonObject &data)
{
    const int code = intValue(data.value(QStringLiteral("CMD")));
    const QString url = data.value(QStringLiteral("URL")).toString();
    const int tps = intValue(data.value(QStringLiteral("TPS")));
    qDebug().noquote() << QStringLiteral("WebSocket->command: CMD [data]=%1 URL=%2 TPS=%3").arg(code).arg(url).arg(tps);

    static const char *const names[] = {"Update Player (", "System informations(", "Hardware informations(",
                                        "Screen SwitchOFF(", "Screen SwitchON("};
    QString line;
    // Codes 1 to 5 take their name from the table at code - 1, so code 3 logs "Hardware
    // informations(3)"; code 6 logs its URL and TPS.
    if (code >= 1 && code <= 5)
        line = QLatin1String(names[code - 1]) + QString::number(code) + QLatin1Char(')');
    else if (code == 6)
        line = QStringLiteral("Launch (6) URL=") + url + QStringLiteral(" TPS=") + QString::number(tps);
    else
        line = QStringLiteral("data=") + QString::number(code);
    if (isUp())
        event(QStringLiteral("[WEBSOCKET CMD] ") + line);

    switch (code) {
    case 1:
        m_cycle.m_checkNow = 1;
        break;
    case 2:
        sendWebSocketSystem();
        break;
    case 3:
        sendWebSocketHardware();
        break;
    case 4:
        // The flag is set together with the step so that a later CMD 5 knows the screen was turned
        // off by the server.
        m_cycle.m_screenOffByServer = 1;
        m_cycle.setStep(527);
        break;
    case 5:
        // CMD 5 does nothing unless m_screenOffByServer is 1, as CMD 4 sets it.
        if (m_cycle.m_screenOffByServer == 1)
            m_cycle.setStep(528);
        break;
    case 6:
        emit signalLaunchUrl(url, tps);
        break;
    case 7:
        emit signalAffichePlaylistEvent(1);
        break;
    case 8:
        emit signalAffichePlaylistEvent(0);
        break;
    default:
        break;
    }
}

void CommandChannel::handleSav(const QJsonObject &data)
{
    const int code = intValue(data.value(QStringLiteral("SAV")));
    const QString url = data.value(QStringLiteral("URL")).toString();
    const QString date = data.value(QStringLiteral("DATE")).toString();
    qDebug().noquote() << QStringLiteral("WebSocket->command: SAV [data]=%1 [url]=%2").arg(code).arg(url);
    if (isUp()) {
        const QString name = savName(code);
        event(name.isEmpty() ? QStringLiteral("[WEBSOCKET SAV] data=") + QString::number(code)
                             : QStringLiteral("[WEBSOCKET SAV] %1 (%2)").arg(name).arg(code));
    }
    // Every code reaches the remote controls, before its own action.
    emit signalSavToTcpSocket(code, url);

    switch (code) {
    case 0:
        // SAV 0 and SAV 1 only toggle the flag that sendWebSocketError checks.
        m_errorReports = 1;
        break;
    case 1:
        m_errorReports = 0;
        break;
    case 2:
        // The screenshot comes back later through sendWebSocketDebug; without the window's
        // callback only a log line is written.
        if (m_device.requestScreenshot)
            m_device.requestScreenshot();
        else
            qDebug().noquote() << "WebSocket: pas de capture d'écran disponible";
        break;
    case 3:
        startDebugActif();
        emit signalActiveDebug();
        break;
    case 4:
    case 12:
        // The date is checked before it is joined into a file name, so a rejected date sends
        // nothing at all.
        if (!isFileDay(date)) {
            qWarning() << "WebSocket: date de fichier refusée:" << date;
            break;
        }
        // SAV 4 sends "Qdebug-<date>.txt" as DEBUG kind 1, SAV 12 sends "QEvents-<date>.txt" as
        // kind 2.
        if (code == 4)
            sendFile(1, dataPath(QStringLiteral("Qdebug-") + date + QStringLiteral(".txt")));
        else
            sendFile(2, dataPath(QStringLiteral("QEvents-") + date + QStringLiteral(".txt")));
        break;
    case 9:
        m_cycle.setStep(535);
        break;
    case 10:
        emit signalActiveDebugLive();
        // The live-debug timer drives readDebugFile, so starting and stopping it turns the live
        // stream on and off.
        if (m_timers.liveDebug)
            m_timers.liveDebug->start();
        break;
    case 11:
        emit signaldesActiveDebugLive();
        if (m_timers.liveDebug)
            m_timers.liveDebug->stop();
        break;
    default:
        break; // 5 to 8: only for the remote controls
    }
}

// ---- Outgoing ----

void CommandChannel::event(const QString &line) const
{
    writeEvent(line);
}

void CommandChannel::send(const QString &command, const QJsonObject &data, const QString &eventLine)
{
    // Nothing is queued: what happens while closed is told by the next AUTH.
    if (!isUp())
        return;
    // The frame is built by ChannelCodec::message and enciphered by the codec; an empty payload
    // means encoding failed.
    const QByteArray payload = m_codec.encode(ChannelCodec::message(command, data));
    if (payload.isEmpty())
        return; // the unusable key was reported when it was loaded
    // The event line is written only once the frame is really about to go out.
    if (!eventLine.isEmpty())
        event(eventLine);
    m_socket.sendBinaryMessage(payload);
}

void CommandChannel::readDebugFile()
{
    // Taken even while closed, so the buffer never grows without end.
    const QString text = diagnostics::takeLiveDebug();
    if (!text.isEmpty())
        sendWebSocketDebugLive(text);
}

// Logs nothing: while live debugging is on, a log line here would be copied
// into the buffer and sent again at the next tick, for ever.
void CommandChannel::sendWebSocketDebugLive(const QString &text)
{
    QString message = text;
    // Newlines become the two characters backslash and n. If the channel is closed, send drops the
    // text, which has already been taken from the buffer.
    message.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    send(QStringLiteral("DEBUG"), {{QStringLiteral("DEBUG"), 0}, {QStringLiteral("MESSAGE"), message}},
         QStringLiteral("[WEBSOCKET DEBUG LIVE]"));
}

// The text of a daily file, read from a copy because the program may be
// appending to the file meanwhile; an error text when it cannot be read.
QString CommandChannel::fileText(const QString &path) const
{
    QFile file(path);
    // This first open only tests that the file is readable; it is closed again before the copy is
    // made.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << "ERROR sendFile: " + path + " read\n";
        return QStringLiteral("ERROR READ FILE: ") + path;
    }
    file.close();
    const QString copyPath = path + QStringLiteral(".tmp");
    // A copy left by an interrupted send would make the copy fail.
    if (QFileInfo::exists(copyPath) && !QFile::remove(copyPath))
        qDebug().noquote() << "sendFile: copie précédente impossible à supprimer:" << copyPath;
    if (!QFile::copy(path, copyPath)) {
        qDebug().noquote() << "sendFile: Échec de la copie du fichier.";
        return QStringLiteral("ERROR COPY FILE: ") + path;
    }
    qDebug().noquote() << "sendFile: Copie réussie.";
    QString text;
    QFile copy(copyPath);
    if (copy.open(QIODevice::ReadOnly | QIODevice::Text)) {
        text = QString::fromUtf8(copy.readAll());
        copy.close();
        // Double quotes are removed and newlines escaped before the text becomes the MESSAGE
        // value.
        text.remove(QLatin1Char('"'));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    } else {
        qDebug().noquote() << "ERROR TMP sendFile: " + path + " read\n";
        text = QStringLiteral("ERROR READ TMP FILE: ") + path;
    }
    // Only the ".tmp" copy is removed; the daily file itself stays in place.
    if (QFile::remove(copyPath))
        qDebug().noquote() << "sendFile: Suppression du fichier source réussie.";
    else
        qDebug().noquote() << "sendFile: Échec de la suppression du fichier source.";
    return text;
}

void CommandChannel::sendFile(int kind, const QString &path)
{
    const QString text = fileText(path);
    const QString eventLine = kind == 1 ? QStringLiteral("[WEBSOCKET DEBUG FILE]")
        : kind == 2                     ? QStringLiteral("[WEBSOCKET EVENT FILE]")
                                        : QStringLiteral("[WEBSOCKET FILE]");
    // An error text from fileText is sent in place of the content, so the server still gets a
    // reply naming the file.
    send(QStringLiteral("DEBUG"), {{QStringLiteral("DEBUG"), kind}, {QStringLiteral("MESSAGE"), text}}, eventLine);
}

void CommandChannel::sendWebSocketDebug(int kind, const QString &imagePath)
{
    // The image is loaded from disk and re-encoded as JPEG in memory; a load or encode failure is
    // logged and nothing is sent.
    const QImage image(imagePath);
    if (image.isNull()) {
        qWarning().noquote() << "sendWebSocketDebug: image illisible:" << imagePath;
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG")) {
        qWarning().noquote() << "sendWebSocketDebug: conversion JPEG impossible:" << imagePath;
        return;
    }
    send(QStringLiteral("DEBUG"),
         {{QStringLiteral("DEBUG"), kind}, {QStringLiteral("MESSAGE"), QString::fromLatin1(jpeg.toBase64())}});
}

void CommandChannel::sendWebSocketError(const QString &text)
{
    // Error reports are on by default and switched by SAV 0 (on) and SAV 1 (off).
    if (m_errorReports != 1)
        return;
    send(QStringLiteral("ERROR"), {{QStringLiteral("ERROR"), 1}, {QStringLiteral("MESSAGE"), text}});
}

void CommandChannel::sendWebSocketHardware()
{
    if (!isUp())
        return;
    // The fields are taken from the AUTH message built from the same report, so HARDWARE shows
    // exactly the values AUTH would carry.
    const QJsonObject auth = ChannelCodec::authMessage(report()).value(QStringLiteral("data")).toObject();
    const QJsonObject data = pick(auth, {"TMP", "DSK", "CONNECTIONSPEED", "RAM"});
    qDebug().noquote() << "Websocket->HARDWARE:" << compact(data);
    send(QStringLiteral("HARDWARE"), data, QStringLiteral("[WEBSOCKET HARDWARE]"));
}

void CommandChannel::sendWebSocketSystem()
{
    if (!isUp())
        return;
    const QJsonObject auth = ChannelCodec::authMessage(report()).value(QStringLiteral("data")).toObject();
    QJsonObject data = pick(auth, {"RES", "SYS", "VER", "BOX", "USB", "IP", "MAC"});
    QByteArray teamViewer;
    // The TeamViewer identifier is read from its own settings file and added next to the AUTH
    // fields.
    korvo::settingsfile::readFile(dataPath(QStringLiteral("DATA/IDTEAMVIEWER.orvik")), &teamViewer);
    data.insert(QStringLiteral("IDTEAMVIEWER"), QString::fromUtf8(teamViewer));
    qDebug().noquote() << "Websocket->SYSTEM:" << compact(data);
    send(QStringLiteral("SYSTEM"), data, QStringLiteral("[WEBSOCKET SYSTEM]"));
}

void CommandChannel::sendWebSocketState()
{
    const int state = m_device.state ? m_device.state() : 0;
    const int screen = m_cycle.m_boxPowerState;
    // Example: after sending state 2 with screen 1, another 2 and 1 returns here, while 3 and 1 is
    // recorded and sent.
    if (state == m_lastSentState && screen == m_lastSentScreenState)
        return;
    // Kept even while closed: the next AUTH carries a change made meanwhile.
    m_lastSentState = state;
    m_lastSentScreenState = screen;
    if (!isUp())
        return;
    const QJsonObject data{{QStringLiteral("STATE"), state}, {QStringLiteral("SCREEN"), screen}};
    qDebug().noquote() << "Websocket->STATE:" << compact(data);
    send(QStringLiteral("STATE"), data, QStringLiteral("[WEBSOCKET ETAT] State=%1 Screen=%2").arg(state).arg(screen));
}
