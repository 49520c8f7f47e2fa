/*
 * Implements AES block encryption and decryption, with its tables computed at compile time from
 * field arithmetic, and runs one of four chaining modes over whole blocks. encode pads the text
 * and decode leaves the padding for removePadding; both first check key and IV lengths through
 * acceptsKeyAndIv. runMode expands the key once per call with expandKey and passes each 16-byte
 * block through cipher or invCipher, which combine the round helpers in order. No member changes
 * after construction.
 */
#include "qaesencryption.h"

#include <array>

namespace {

using Table = std::array<quint8, 256>;

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr quint8 xtime(quint8 b)
{
    // Shifting left multiplies by x. When the top bit falls out, xoring 0x1b reduces by the field
    // polynomial, so xtime(0x80) is 0x1b.
    return quint8((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

constexpr quint8 gmul(quint8 a, quint8 b)
{
    quint8 product = 0;
    // Shift-and-add multiplication: each set bit of b adds the matching power-of-x multiple of a.
    // Example gmul(3, 3): product becomes 3 and a becomes 6, then product becomes 3^6 = 5, so the
    // result is 5.
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr quint8 rotl8(quint8 b, int n)
{
    return quint8((b << n) | (b >> (8 - n)));
}

// S-box: multiplicative inverse (x^254, 0 maps to 0) then the affine map.
constexpr Table makeSbox()
{
    Table box{};
    for (int x = 0; x < 256; ++x) {
        quint8 inverse = 1;
        quint8 square = quint8(x);
        // Square-and-multiply over the bits of 254 raises x to 254, which is its inverse because
        // every nonzero field element satisfies x^255 = 1.
        for (int e = 254; e; e >>= 1) {
            if (e & 1)
                inverse = gmul(inverse, square);
            square = gmul(square, square);
        }
        // Zero has no inverse and is given 0, so box[0] becomes 0x63 after the affine map.
        if (x == 0)
            inverse = 0;
        box[x] = quint8(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3)
                        ^ rotl8(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr Table invert(const Table &box)
{
    Table inverse{};
    for (int x = 0; x < 256; ++x)
        inverse[box[x]] = quint8(x);
    return inverse;
}

constexpr Table mulTable(quint8 factor)
{
    Table t{};
    for (int x = 0; x < 256; ++x)
        t[x] = gmul(quint8(x), factor);
    return t;
}

// Computed at compile time. The multiply tables serve mixColumns (2, 3) and invMixColumns (9, 11,
// 13, 14).
constexpr Table kSbox = makeSbox();
constexpr Table kInvSbox = invert(kSbox);
constexpr Table kMul2 = mulTable(2), kMul3 = mulTable(3), kMul9 = mulTable(9),
                kMul11 = mulTable(11), kMul13 = mulTable(13), kMul14 = mulTable(14);

static_assert(kSbox[0x00] == 0x63 && kSbox[0x53] == 0xed && kSbox[0xff] == 0x16,
              "S-box differs from FIPS-197 figure 7");
static_assert(kInvSbox[0x63] == 0x00, "inverse S-box");

// The state is kept in input order: byte 4c + r is row r of column c.
void addRoundKey(quint8 *s, const quint8 *roundKey)
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= roundKey[i];
}

void subBytes(quint8 *s, const Table &box)
{
    for (int i = 0; i < 16; ++i)
        s[i] = box[s[i]];
}

// Row r turns left by r columns (right by r for the inverse).
void shiftRows(quint8 *s, bool inverse)
{
    // A copy is needed because each output byte reads a byte of another column that may already be
    // overwritten. Example: going forward, row 1 of column 0 takes row 1 of column 1.
    quint8 t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            const int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
            t[4 * c + r] = s[4 * from + r];
        }
    std::copy(t, t + 16, s);
}

void mixColumns(quint8 *s)
{
    for (int c = 0; c < 4; ++c) {
        quint8 *a = s + 4 * c;
        // All four inputs are read before any write, since each output byte uses the whole column.
        const quint8 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = quint8(kMul2[a0] ^ kMul3[a1] ^ a2 ^ a3);
        a[1] = quint8(a0 ^ kMul2[a1] ^ kMul3[a2] ^ a3);
        a[2] = quint8(a0 ^ a1 ^ kMul2[a2] ^ kMul3[a3]);
        a[3] = quint8(kMul3[a0] ^ a1 ^ a2 ^ kMul2[a3]);
    }
}

void invMixColumns(quint8 *s)
{
    for (int c = 0; c < 4; ++c) {
        quint8 *a = s + 4 * c;
        const quint8 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = quint8(kMul14[a0] ^ kMul11[a1] ^ kMul13[a2] ^ kMul9[a3]);
        a[1] = quint8(kMul9[a0] ^ kMul14[a1] ^ kMul11[a2] ^ kMul13[a3]);
        a[2] = quint8(kMul13[a0] ^ kMul9[a1] ^ kMul14[a2] ^ kMul11[a3]);
        a[3] = quint8(kMul11[a0] ^ kMul13[a1] ^ kMul9[a2] ^ kMul14[a3]);
    }
}

const quint8 *bytes(const QByteArray &a)
{
    return reinterpret_cast<const quint8 *>(a.constData());
}

} // namespace

// Key words and rounds follow the key size: 4/10 for 128-bit, 6/12 for 192-bit and 8/14 for
// 256-bit keys, so m_keyLength is 16, 24 or 32 bytes.
QAESEncryption::QAESEncryption(int keySize, int mode, int padding)
    : m_mode(mode), m_padding(padding)
{
    switch (keySize) {
    case AES_192:
        m_nk = 6;
        m_nr = 12;
        break;
    case AES_256:
        m_nk = 8;
        m_nr = 14;
        break;
    default:
        m_nk = 4;
        m_nr = 10;
        break;
    }
    m_keyLength = 4 * m_nk;
}

QAESEncryption::~QAESEncryption() = default;

QByteArray QAESEncryption::byteXor(const QByteArray &a, const QByteArray &b)
{
    const int n = qMin(a.size(), b.size());
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = char(a.at(i) ^ b.at(i));
    return out;
}

bool QAESEncryption::acceptsKeyAndIv(const QByteArray &key, const QByteArray &iv) const
{
    if (key.size() != m_keyLength)
        return false;
    switch (m_mode) {
    case ECB:
        return true;
    case CBC:
    case CFB:
    case OFB:
        return iv.size() == BlockLength;
    default:
        return false;
    }
}

QByteArray QAESEncryption::padded(const QByteArray &text) const
{
    // Counts the bytes missing to the next block boundary. Example: a 20-byte text gives p = 12. A
    // 32-byte text gives 0, where PKCS7 and ISO add a whole block of 16 and zero padding adds
    // nothing.
    const int p = (BlockLength - text.size() % BlockLength) % BlockLength;
    switch (m_padding) {
    case PKCS7: {
        const int m = p ? p : BlockLength;
        return text + QByteArray(m, char(m));
    }
    case ISO: {
        // The 0x80 marker is always written (a whole block for a text that
        // already fills its blocks), so removal can always find it.
        const int m = p ? p : BlockLength;
        return text + char(0x80) + QByteArray(m - 1, '\0');
    }
    default:
        return text + QByteArray(p, '\0');
    }
}

QByteArray QAESEncryption::expandKey(const QByteArray &key) const
{
    // One 4-byte word per column of each of the Nr + 1 round keys: 44 words, or 176 bytes, for
    // AES-128.
    const int words = 4 * (m_nr + 1);
    QByteArray w(4 * words, Qt::Uninitialized);
    quint8 *out = reinterpret_cast<quint8 *>(w.data());
    std::copy(bytes(key), bytes(key) + m_keyLength, out);
    quint8 rcon = 0x01;
    for (int i = m_nk; i < words; ++i) {
        quint8 t[4] = { out[4 * (i - 1)], out[4 * (i - 1) + 1], out[4 * (i - 1) + 2],
                        out[4 * (i - 1) + 3] };
        // At each multiple of Nk the previous word is rotated one byte left, substituted and xored
        // with rcon, which doubles each time: 0x01, 0x02, 0x04 and so on.
        if (i % m_nk == 0) {
            const quint8 first = t[0];
            t[0] = quint8(kSbox[t[1]] ^ rcon);
            t[1] = kSbox[t[2]];
            t[2] = kSbox[t[3]];
            t[3] = kSbox[first];
            rcon = xtime(rcon);
        } else if (m_nk > 6 && i % m_nk == 4) {
            for (quint8 &b : t)
                b = kSbox[b];
        }
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = quint8(out[4 * (i - m_nk) + j] ^ t[j]);
    }
    return w;
}

void QAESEncryption::cipher(const QByteArray &expandedKey, quint8 *s) const
{
    const quint8 *w = bytes(expandedKey);
    addRoundKey(s, w);
    // Rounds 1 to Nr-1 are full rounds, and the last round omits mixColumns. Round key r starts at
    // byte 16·r of the expanded key.
    for (int round = 1; round < m_nr; ++round) {
        subBytes(s, kSbox);
        shiftRows(s, false);
        mixColumns(s);
        addRoundKey(s, w + 16 * round);
    }
    subBytes(s, kSbox);
    shiftRows(s, false);
    addRoundKey(s, w + 16 * m_nr);
}

void QAESEncryption::invCipher(const QByteArray &expandedKey, quint8 *s) const
{
    const quint8 *w = bytes(expandedKey);
    addRoundKey(s, w + 16 * m_nr);
    // The steps run in reverse order with inverse operations, so the round key is added before
    // invMixColumns instead of after it.
    for (int round = m_nr - 1; round > 0; --round) {
        shiftRows(s, true);
        subBytes(s, kInvSbox);
        addRoundKey(s, w + 16 * round);
        invMixColumns(s);
    }
    shiftRows(s, true);
    subBytes(s, kInvSbox);
    addRoundKey(s, w);
}

QByteArray QAESEncryption::encipherBlock(const QByteArray &expandedKey,
                                         const QByteArray &block) const
{
    QByteArray out = block;
    cipher(expandedKey, reinterpret_cast<quint8 *>(out.data()));
    return out;
}

QByteArray QAESEncryption::decipherBlock(const QByteArray &expandedKey,
                                         const QByteArray &block) const
{
    QByteArray out = block;
    invCipher(expandedKey, reinterpret_cast<quint8 *>(out.data()));
    return out;
}

QByteArray QAESEncryption::encode(const QByteArray &text, const QByteArray &key,
                                  const QByteArray &iv) const
{
    if (!acceptsKeyAndIv(key, iv))
        return QByteArray();
    return runMode(padded(text), key, iv, false);
}

QByteArray QAESEncryption::decode(const QByteArray &text, const QByteArray &key,
                                  const QByteArray &iv) const
{
    if (!acceptsKeyAndIv(key, iv) || text.size() % BlockLength != 0)
        return QByteArray();
    return runMode(text, key, iv, true);
}

QByteArray QAESEncryption::runMode(const QByteArray &text, const QByteArray &key,
                                   const QByteArray &iv, bool decipher) const
{
    const QByteArray w = expandKey(key);
    QByteArray out;
    out.reserve(text.size());
    // chain holds the IV first, then the last ciphertext block (CBC, CFB) or the last keystream
    // block (OFB).
    QByteArray chain = iv;
    for (int at = 0; at < text.size(); at += BlockLength) {
        const QByteArray in = text.mid(at, BlockLength);
        QByteArray result;
        switch (m_mode) {
        case ECB:
            result = decipher ? decipherBlock(w, in) : encipherBlock(w, in);
            break;
        case CBC:
            if (decipher) {
                result = byteXor(decipherBlock(w, in), chain);
                chain = in;
            } else {
                result = encipherBlock(w, byteXor(in, chain));
                chain = result;
            }
            break;
        case CFB:
            // The enciphered block feeds the next one in both directions.
            result = byteXor(in, encipherBlock(w, chain));
            // chain takes the ciphertext in both directions: the input when deciphering, the
            // output when enciphering.
            chain = decipher ? in : result;
            break;
        case OFB:
            // The OFB keystream does not depend on the text, so encryption and decryption are the
            // same operation and decipher goes unused here.
            chain = encipherBlock(w, chain);
            result = byteXor(in, chain);
            break;
        }
        out += result;
    }
    return out;
}

QByteArray QAESEncryption::removePadding(const QByteArray &text) const
{
    if (text.isEmpty())
        return text;
    switch (m_padding) {
    case ZERO: {
        int end = text.size();
        // Strips every trailing zero byte, including zeros that belonged to the original text.
        while (end > 0 && text.at(end - 1) == '\0')
            --end;
        return text.left(end);
    }
    case PKCS7: {
        // Lenient by design: only the count byte is read, as peers expect.
        const int v = qint8(text.at(text.size() - 1));
        // The byte is read as signed, so a value of 0x80 or above is negative and fails the range
        // check. That text, like one whose count is 0 or longer than the text, comes back
        // unchanged.
        if (v >= 1 && v <= text.size())
            return text.left(text.size() - v);
        return text;
    }
    case ISO: {
        int last = text.size() - 1;
        // Trailing zeros are skipped first. The 0x80 marker must then be the last byte, otherwise
        // nothing is removed.
        while (last >= 0 && text.at(last) == '\0')
            --last;
        if (last >= 0 && quint8(text.at(last)) == 0x80)
            return text.left(last);
        return text;
    }
    default:
        return text;
    }
}
