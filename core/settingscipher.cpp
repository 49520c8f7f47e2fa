/*
 * RC4 for the settings files: the constructor runs the key schedule once and keeps the 256-byte
 * state. Each apply copies that state and works on the copy, so the object never changes, and the
 * same input always gives the same output. encrypt and decrypt wrap apply with Latin-1 and hex
 * conversion. A cipher whose state is not 256 bytes answers empty results.
 */
#include "settingscipher.h"

#include <cstring>
#include <utility>

SettingsCipher::SettingsCipher(const QString &keyHex)
    : m_state(keySchedule(QByteArray::fromHex(keyHex.toLatin1())))
{
}

SettingsCipher SettingsCipher::fromState(const QByteArray &initialState)
{
    SettingsCipher cipher;
    // A state of any other size is ignored and the cipher stays invalid.
    if (initialState.size() == 256)
        cipher.m_state = initialState;
    return cipher;
}

QByteArray SettingsCipher::keySchedule(const QByteArray &key)
{
    if (key.isEmpty())
        return QByteArray();
    QByteArray state(256, Qt::Uninitialized);
    auto *s = reinterpret_cast<unsigned char *>(state.data());
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const int keyLength = key.size();
    unsigned char j = 0;
    for (int i = 0; i < 256; ++i) {
        // j wraps modulo 256 through unsigned char, and key bytes repeat cyclically: a 5-byte key
        // is used for i 0 to 4, then 5 to 9, and so on.
        j = static_cast<unsigned char>(j + s[i] + k[i % keyLength]);
        std::swap(s[i], s[j]);
    }
    return state;
}

QByteArray SettingsCipher::apply(const QByteArray &initialState, const QByteArray &bytes)
{
    if (initialState.size() != 256)
        return QByteArray();
    unsigned char s[256];
    // The copy keeps the stored initial state unchanged across calls.
    memcpy(s, initialState.constData(), 256);
    QByteArray out(bytes.size(), Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    unsigned char i = 0;
    unsigned char j = 0;
    for (int n = 0; n < bytes.size(); ++n) {
        // i is advanced before use, so the first output byte uses s[1].
        i = static_cast<unsigned char>(i + 1);
        j = static_cast<unsigned char>(j + s[i]);
        std::swap(s[i], s[j]);
        o[n] = in[n] ^ s[static_cast<unsigned char>(s[i] + s[j])];
    }
    return out;
}

QByteArray SettingsCipher::apply(const QByteArray &bytes) const
{
    return apply(m_state, bytes);
}

QString SettingsCipher::encrypt(const QString &text) const
{
    if (!isValid())
        return QString();
    // An invalid cipher answers "" even for non-empty text.
    return QString::fromLatin1(apply(text.toLatin1()).toHex().toUpper());
}

QString SettingsCipher::decrypt(const QString &hexText) const
{
    return decryptBytes(hexText.toLatin1());
}

QString SettingsCipher::decryptBytes(const QByteArray &hexBytes) const
{
    if (!isValid())
        return QString();
    const QByteArray plain = apply(QByteArray::fromHex(hexBytes));
    // fromLatin1 maps each byte to one character, which reverses the toLatin1 in encrypt.
    return QString::fromLatin1(plain.constData(), plain.size());
}
