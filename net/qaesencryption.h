#pragma once

#include <QByteArray>
#include <QObject>

// AES (FIPS-197) over byte arrays in ECB, CBC, CFB-128 or OFB, with zero,
// PKCS #7 or ISO/IEC 7816-4 padding. Refused arguments (wrong key length,
// missing or wrong-length IV outside ECB, a ciphertext that is not whole
// blocks, an unknown mode) give an empty result. Every call works on its own
// local state, so one object may serve any number of calls in any order.
class QAESEncryption : public QObject
{
    Q_OBJECT
public:
    enum KeySize { AES_128 = 0, AES_192 = 1, AES_256 = 2 };
    enum Mode { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
    enum Padding { ZERO = 0, PKCS7 = 1, ISO = 2 };

    // Unknown key sizes act as 128-bit; unknown paddings pad with zeros and
    // remove nothing.
    QAESEncryption(int keySize, int mode, int padding);
    ~QAESEncryption() override;

    QByteArray encode(const QByteArray &text, const QByteArray &key,
                      const QByteArray &iv = QByteArray()) const;
    // The padding stays in place: callers follow with removePadding.
    QByteArray decode(const QByteArray &text, const QByteArray &key,
                      const QByteArray &iv = QByteArray()) const;
    QByteArray removePadding(const QByteArray &text) const;

    static QByteArray byteXor(const QByteArray &a, const QByteArray &b);

private:
    static constexpr int BlockLength = 16;

    bool acceptsKeyAndIv(const QByteArray &key, const QByteArray &iv) const;
    QByteArray padded(const QByteArray &text) const;
    QByteArray expandKey(const QByteArray &key) const;
    void cipher(const QByteArray &expandedKey, quint8 *block) const;
    void invCipher(const QByteArray &expandedKey, quint8 *block) const;
    QByteArray encipherBlock(const QByteArray &expandedKey, const QByteArray &block) const;
    QByteArray decipherBlock(const QByteArray &expandedKey, const QByteArray &block) const;
    // Runs the configured mode over whole blocks.
    QByteArray runMode(const QByteArray &text, const QByteArray &key, const QByteArray &iv,
                       bool decipher) const;

    int m_mode;
    int m_padding;
    int m_nk;         // key words
    int m_keyLength;  // bytes
    int m_nr;         // rounds
};
