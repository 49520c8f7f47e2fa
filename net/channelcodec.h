#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// What the device tells the server when it opens the command channel.
struct AuthInfo
{
    QString account;         // NOMCOMPTE
    QString serialNumber;    // NUMEROSERIE
    QString system;          // TYPE and SYS: the platform name
    QString code;            // CODE: the device code
    QString shortCode;       // SHORTLINK
    int width = 0;           // RES: window width
    int height = 0;          //      and height in pixels
    QString osVersion;       // VER
    QString version;         // BOX: the program version text
    QString usb;             // USB
    QString ip;              // IP
    QString mac;             // MAC
    QString temp;            // TMP
    QString disk;            // DSK
    qint64 bytesPerSecond = 0; // CONNECTIONSPEED, sent in thousands
    QString ram;             // RAM
    int state = 0;           // STATE
    int screen = 0;          // SCREEN: the box power state
    QString connectionType;  // CONNECTIONTYPE
};

// Wire format of the command channel. A message is a JSON object
// {"command": text, "data": object}. Outgoing: JSON text -> AES-256-CBC with
// PKCS #7 under the channel key and IV -> Base64 -> percent-encoding (only
// A-Z a-z 0-9 - . _ ~ left as they are). Incoming: Base64 text -> decipher ->
// JSON object. Every call builds its own cipher object; nothing is logged.
class ChannelCodec
{
public:
    // Device settings holding the channel key (32 characters) and IV (16
    // characters); their Latin-1 bytes are the AES key and IV.
    static const QString KeySetting;
    static const QString IvSetting;
    static const QString DefaultKey;
    static const QString DefaultIv;

    ChannelCodec(const QByteArray &key, const QByteArray &iv);
    // Reads the key and IV settings; a value of the wrong length is reported
    // by setting name (never by value) and makes every message empty.
    static ChannelCodec fromSettings();

    static QJsonObject message(const QString &command, const QJsonObject &data);
    static QJsonObject authMessage(const AuthInfo &info);

    // Percent-encoded payload of an outgoing frame; empty when the key or IV
    // is unusable. AUTH uses the indented form, everything else compact.
    QByteArray encode(const QJsonObject &message,
                      QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;
    QByteArray authToken(const AuthInfo &info) const;

    // Object of an incoming text frame; empty when the text does not
    // decipher to a JSON object.
    QJsonObject decode(const QString &text) const;

    // WebSocket address + "/?token=" + token, parsed tolerantly.
    static QUrl authUrl(const QString &webSocketAddress, const QByteArray &token);

private:
    QByteArray m_key;
    QByteArray m_iv;
};
