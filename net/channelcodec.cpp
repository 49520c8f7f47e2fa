/*
 * Implements the command-channel codec. Key and IV come from device settings, with built-in
 * defaults. Outgoing messages are turned into JSON, encrypted, Base64-encoded and then
 * percent-encoded. Incoming text is Base64-decoded, decrypted, stripped of padding and parsed back
 * into an object. No percent-decoding is done on the way in. Each call builds its own cipher
 * object, so a const codec holds no cipher state between calls.
 */
#include "channelcodec.h"

#include "devicesettings.h"
#include "qaesencryption.h"

#include <QDebug>

const QString ChannelCodec::KeySetting = QStringLiteral("WEBSOCKETKEY");
const QString ChannelCodec::IvSetting = QStringLiteral("WEBSOCKETIV");
const QString ChannelCodec::DefaultKey = QStringLiteral("58302947160385729461038572946109");
const QString ChannelCodec::DefaultIv = QStringLiteral("MWTAHLEGUFNIVXCB");

namespace {

QAESEncryption channelCipher()
{
    return QAESEncryption(QAESEncryption::AES_256, QAESEncryption::CBC, QAESEncryption::PKCS7);
}

QByteArray settingBytes(const QString &key, const QString &builtInDefault, int length)
{
    // Characters outside Latin-1 cannot map to one byte each, so the byte length is what gets
    // checked.
    const QByteArray value = deviceSetting(key, builtInDefault).toLatin1();
    // A value of the wrong length is reported but still returned; it is not replaced by the
    // built-in default.
    if (value.size() != length)
        qCritical().noquote() << "WebSocket: le réglage" << key << "doit faire" << length
                              << "caractères; les messages du canal seront vides";
    return value;
}

} // namespace

ChannelCodec::ChannelCodec(const QByteArray &key, const QByteArray &iv) : m_key(key), m_iv(iv) {}

ChannelCodec ChannelCodec::fromSettings()
{
    return ChannelCodec(settingBytes(KeySetting, DefaultKey, 32),
                        settingBytes(IvSetting, DefaultIv, 16));
}

QJsonObject ChannelCodec::message(const QString &command, const QJsonObject &data)
{
    return QJsonObject{ { QStringLiteral("command"), command }, { QStringLiteral("data"), data } };
}

QJsonObject ChannelCodec::authMessage(const AuthInfo &info)
{
    // TYPE and SYS both carry info.system.
    const QJsonObject data{
        { QStringLiteral("NOMCOMPTE"), info.account },
        { QStringLiteral("NUMEROSERIE"), info.serialNumber },
        { QStringLiteral("TYPE"), info.system },
        { QStringLiteral("CODE"), info.code },
        { QStringLiteral("SHORTLINK"), info.shortCode },
        { QStringLiteral("RES"), QStringLiteral("%1x%2").arg(info.width).arg(info.height) },
        { QStringLiteral("SYS"), info.system },
        { QStringLiteral("VER"), info.osVersion },
        { QStringLiteral("BOX"), info.version },
        { QStringLiteral("USB"), info.usb },
        { QStringLiteral("IP"), info.ip },
        { QStringLiteral("MAC"), info.mac },
        { QStringLiteral("TMP"), info.temp },
        { QStringLiteral("DSK"), info.disk },
        { QStringLiteral("CONNECTIONSPEED"), QString::number(info.bytesPerSecond / 1000) },
        { QStringLiteral("RAM"), info.ram },
        { QStringLiteral("STATE"), info.state },
        { QStringLiteral("SCREEN"), info.screen },
        { QStringLiteral("CONNECTIONTYPE"), info.connectionType },
    };
    return message(QStringLiteral("AUTH"), data);
}

QByteArray ChannelCodec::encode(const QJsonObject &message, QJsonDocument::JsonFormat format) const
{
    const QByteArray json = QJsonDocument(message).toJson(format);
    // Base64 output may contain '+', '/' and '=', and percent-encoding turns them into %2B, %2F
    // and %3D. This keeps the token usable inside a URL query.
    return channelCipher().encode(json, m_key, m_iv).toBase64().toPercentEncoding();
}

QByteArray ChannelCodec::authToken(const AuthInfo &info) const
{
    return encode(authMessage(info), QJsonDocument::Indented);
}

QJsonObject ChannelCodec::decode(const QString &text) const
{
    const QAESEncryption cipher = channelCipher();
    // Decryption leaves the PKCS #7 padding in place, so it is removed before the JSON is parsed.
    const QByteArray plain = cipher.removePadding(
            cipher.decode(QByteArray::fromBase64(text.toLatin1()), m_key, m_iv));
    // Invalid JSON, or a top-level array, gives an empty object.
    return QJsonDocument::fromJson(plain).object();
}

QUrl ChannelCodec::authUrl(const QString &webSocketAddress, const QByteArray &token)
{
    // The token is appended unchanged, and its earlier percent-encoding keeps the query well
    // formed.
    return QUrl(webSocketAddress + QStringLiteral("/?token=") + QString::fromLatin1(token),
                QUrl::TolerantMode);
}
