#pragma once

#include <QByteArray>
#include <QString>

// RC4 as the settings files use it: the key schedule is run once and every
// operation starts again from that initial state, so enciphering the same
// text twice gives the same bytes.
class SettingsCipher
{
public:
    // keyHex: the key as hexadecimal digits. An empty or unreadable key
    // gives a cipher whose operations answer empty results.
    explicit SettingsCipher(const QString &keyHex);
    // A cipher from a state made by keySchedule().
    static SettingsCipher fromState(const QByteArray &initialState);

    bool isValid() const { return m_state.size() == 256; }
    const QByteArray &initialState() const { return m_state; }

    // Upper-case hex of RC4 over the text's Latin-1 bytes.
    QString encrypt(const QString &text) const;
    // Hex digits (any case; other characters are skipped) to text read as Latin-1.
    QString decrypt(const QString &hexText) const;
    QString decryptBytes(const QByteArray &hexBytes) const;

    // RC4 over raw bytes from the initial state.
    QByteArray apply(const QByteArray &bytes) const;

    // The key schedule alone; empty for an empty key.
    static QByteArray keySchedule(const QByteArray &key);
    static QByteArray apply(const QByteArray &initialState, const QByteArray &bytes);

private:
    SettingsCipher() = default;
    QByteArray m_state;
};
