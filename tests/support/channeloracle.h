#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

// The command channel's wire format checked with the openssl command line,
// an implementation independent of ours (AES-256-CBC, PKCS #7, Base64).
namespace channeloracle {

// The built-in channel key and initialisation vector.
extern const QByteArray kKey;
extern const QByteArray kIv;

// Base64 (one line) of the encipherment of plain; "openssl failed" on failure.
QByteArray encipher(const QByteArray &plain, const QByteArray &key = kKey);
// The plain bytes of a Base64 text; "openssl failed" on failure.
QByteArray decipher(const QByteArray &base64);

// Undoes the outgoing percent-encoding, checking that it left only
// A-Z a-z 0-9 - . _ ~ as they are and wrote everything else as %XX (upper
// case); "bad percent-encoding" otherwise.
QByteArray percentDecoded(const QByteArray &payload);

// The JSON object of an outgoing frame's payload (empty when it does not decode).
QJsonObject decodeFrame(const QByteArray &payload);

// The text frame a server sends for a JSON text.
QString incoming(const QByteArray &json);

} // namespace channeloracle
