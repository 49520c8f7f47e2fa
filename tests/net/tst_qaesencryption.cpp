/*
 * Tests QAESEncryption, built from a key size, a mode and a padding kind, whose encode and decode
 * take key and IV on each call and return an empty array when they refuse. Known answers cover
 * each key size in ECB, CBC, CFB and OFB on whole blocks. Padding cases trace how ZERO, PKCS7 and
 * ISO padding is added by encode, kept by decode and stripped only by removePadding. Refusal cases
 * pin down which key, IV and text lengths are turned away. The remaining tests round-trip every
 * length up to 64 bytes and check the static byteXor.
 */
#include "qaesencryption.h"

#include <QtTest>

namespace {

// Four 16-byte blocks shared by every multi-block row, so each of those ciphers is 64 bytes; the
// IV is used by all modes but ECB, and one key exists per size.
const QByteArray kSpPlain = QByteArray::fromHex(
        "6bc1bee22e409f96e93d7e117393172a"
        "ae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52ef"
        "f69f2445df4f9b17ad2b417be66c3710");
const QByteArray kSpIv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray kSpKey128 = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const QByteArray kSpKey192 =
        QByteArray::fromHex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
const QByteArray kSpKey256 = QByteArray::fromHex(
        "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

// Used as raw text, not hex: 32 bytes of key for AES_256 and 16 bytes of IV, for the padding and
// round-trip tests.
const QByteArray kChannelKey("58302947160385729461038572946109");
const QByteArray kChannelIv("MWTAHLEGUFNIVXCB");

// Bytes counting up from 'A' (0x41), so a shifted, dropped or extra byte shows plainly in a hex
// comparison; every use here stays at 64 bytes or fewer.
QByteArray counting(int n)
{
    QByteArray a(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        a[i] = char(0x41 + i);
    return a;
}

} // namespace

class TestQAESEncryption : public QObject
{
    Q_OBJECT
private slots:
    void knownAnswers_data();
    void knownAnswers();
    void padding_data();
    void padding();
    void refusals_data();
    void refusals();
    void removePadding_data();
    void removePadding();
    void roundTripEveryLength_data();
    void roundTripEveryLength();
    void byteXorUsesShorterLength();
};

// FIPS-197 appendix C and NIST SP 800-38A F.1-F.4, zero padding on whole blocks.
void TestQAESEncryption::knownAnswers_data()
{
    QTest::addColumn<int>("keySize");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");

    using A = QAESEncryption;
    const QByteArray fipsPlain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray fipsKey = QByteArray::fromHex(
            "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    QTest::newRow("FIPS-197 C.1") << int(A::AES_128) << int(A::ECB) << fipsKey.left(16)
                                  << QByteArray() << fipsPlain
                                  << QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("FIPS-197 C.2") << int(A::AES_192) << int(A::ECB) << fipsKey.left(24)
                                  << QByteArray() << fipsPlain
                                  << QByteArray::fromHex("dda97ca4864cdfe06eaf70a0ec0d7191");
    QTest::newRow("FIPS-197 C.3") << int(A::AES_256) << int(A::ECB) << fipsKey
                                  << QByteArray() << fipsPlain
                                  << QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089");
    // An unknown key size works as 128-bit.
    QTest::newRow("key size 7 as 128") << 7 << int(A::ECB) << fipsKey.left(16) << QByteArray()
                                       << fipsPlain
                                       << QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");

    // The multi-block rows; the loop below gives each its key by size and gives ECB an empty IV.
    struct Row { const char *name; int keySize; int mode; const char *cipherHex; };
    const Row rows[] = {
        { "ECB-AES128", A::AES_128, A::ECB,
          "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
          "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4" },
        { "ECB-AES192", A::AES_192, A::ECB,
          "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
          "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e" },
        { "ECB-AES256", A::AES_256, A::ECB,
          "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
          "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7" },
        { "CBC-AES128", A::AES_128, A::CBC,
          "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
          "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7" },
        { "CBC-AES192", A::AES_192, A::CBC,
          "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
          "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd" },
        { "CBC-AES256", A::AES_256, A::CBC,
          "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
          "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b" },
        { "CFB128-AES128", A::AES_128, A::CFB,
          "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
          "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6" },
        { "CFB128-AES192", A::AES_192, A::CFB,
          "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
          "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff" },
        { "CFB128-AES256", A::AES_256, A::CFB,
          "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
          "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471" },
        { "OFB-AES128", A::AES_128, A::OFB,
          "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
          "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e" },
        { "OFB-AES192", A::AES_192, A::OFB,
          "cdc80d6fddf18cab34c25909c99a4174fcc28b8d4c63837c09e81700c1100401"
          "8d9a9aeac0f6596f559c6d4daf59a5f26d9f200857ca6c3e9cac524bd9acc92a" },
        { "OFB-AES256", A::AES_256, A::OFB,
          "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d"
          "71ab47a086e86eedf39d1c5bba97c4080126141d67f37be8538f5a8be740e484" },
    };
    for (const Row &row : rows) {
        // Any size other than AES_128 and AES_192 takes the 256-bit key; every row in the table
        // uses one of the three known sizes.
        const QByteArray key = row.keySize == A::AES_128 ? kSpKey128
                : row.keySize == A::AES_192              ? kSpKey192
                                                         : kSpKey256;
        QTest::newRow(row.name) << row.keySize << row.mode << key
                                << (row.mode == A::ECB ? QByteArray() : kSpIv) << kSpPlain
                                << QByteArray::fromHex(row.cipherHex);
    }
}

void TestQAESEncryption::knownAnswers()
{
    QFETCH(int, keySize);
    QFETCH(int, mode);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);

    // ZERO padding adds nothing to a text that is already whole blocks, so the 16- and 64-byte
    // plains give ciphers of the same length, and decode must return the plain exactly.
    QAESEncryption aes(keySize, mode, QAESEncryption::ZERO);
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(aes.encode(plain, key, iv).toHex(), cipher.toHex());
    QCOMPARE(aes.decode(cipher, key, iv).toHex(), plain.toHex());
    // The same object again: nothing of the first call is left over.
    QCOMPARE(aes.encode(plain, key, iv).toHex(), cipher.toHex());
}

void TestQAESEncryption::padding_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("tail"); // what encode appends to the text
    QTest::addColumn<int>("restored");    // length that removePadding gives back

    using A = QAESEncryption;
    // Sixteen zero bytes, cut down to the tail each ZERO row expects.
    const QByteArray z = QByteArray(16, '\0');
    // Zero padding cannot tell the text's own final zero from padding.
    QTest::newRow("zero 0") << int(A::ZERO) << 0 << QByteArray() << 0;
    // The 15-byte text ends in 0x00, and one zero of padding makes 16 bytes; removePadding strips
    // both zeros, leaving 14.
    QTest::newRow("zero 15") << int(A::ZERO) << 15 << z.left(1) << 14;
    QTest::newRow("zero 16") << int(A::ZERO) << 16 << QByteArray() << 15;
    // Fifteen zeros of padding plus the text's own final zero are stripped, so 32 bytes become 16,
    // not 17.
    QTest::newRow("zero 17") << int(A::ZERO) << 17 << z.left(15) << 16;
    // An empty text still gets a full block of 0x10, and removePadding reads that count and
    // returns nothing.
    QTest::newRow("pkcs7 0") << int(A::PKCS7) << 0 << QByteArray(16, 0x10) << 0;
    QTest::newRow("pkcs7 15") << int(A::PKCS7) << 15 << QByteArray(1, 0x01) << 15;
    QTest::newRow("pkcs7 16") << int(A::PKCS7) << 16 << QByteArray(16, 0x10) << 16;
    // 17 bytes need 15 more to reach 32, so 15 bytes of 0x0f are added and all of them are removed
    // again.
    QTest::newRow("pkcs7 17") << int(A::PKCS7) << 17 << QByteArray(15, 0x0f) << 17;
    // The marker is always written, also for whole blocks, so a text ending
    // in 0x80 followed by zeros survives.
    const QByteArray iso = char(0x80) + z;
    QTest::newRow("iso 0") << int(A::ISO) << 0 << iso.left(16) << 0;
    QTest::newRow("iso 15") << int(A::ISO) << 15 << iso.left(1) << 15;
    QTest::newRow("iso 16") << int(A::ISO) << 16 << iso.left(16) << 16;
    // 17 bytes take the marker and 14 zeros to reach 32; removePadding cuts back to the marker and
    // keeps the text's own 0x80 0x00.
    QTest::newRow("iso 17") << int(A::ISO) << 17 << iso.left(15) << 17;
    // Padding kind 9 pads with zeros like ZERO, but removePadding strips nothing, so all 17 + 15 =
    // 32 bytes come back.
    QTest::newRow("unknown 17 pads zeros") << 9 << 17 << z.left(15) << 32;
}

void TestQAESEncryption::padding()
{
    QFETCH(int, padding);
    QFETCH(int, length);
    QFETCH(QByteArray, tail);
    QFETCH(int, restored);

    // Texts ending in 0x80 0x00: the worst case for marker padding.
    QByteArray text = counting(length);
    // Texts of 0 or 1 byte stay plain counting bytes; from 2 bytes on, the last two become 0x80
    // 0x00.
    if (length >= 2) {
        text[length - 2] = char(0x80);
        text[length - 1] = '\0';
    }
    // Both block modes must give the same padding result from the same key and IV.
    for (int mode : { QAESEncryption::ECB, QAESEncryption::CBC }) {
        QAESEncryption aes(QAESEncryption::AES_256, mode, padding);
        const QByteArray sent = aes.encode(text, kChannelKey, kChannelIv);
        const QByteArray back = aes.decode(sent, kChannelKey, kChannelIv);
        // decode leaves the padding in place, so the text plus its tail comes back whole.
        QCOMPARE(back.toHex(), (text + tail).toHex());
        const QByteArray unpadded = aes.removePadding(back);
        QCOMPARE(unpadded.size(), restored);
        // What is kept must be a prefix of the text plus tail, so only trailing bytes are ever
        // removed.
        QCOMPARE(unpadded, (text + tail).left(restored));
    }
}

void TestQAESEncryption::refusals_data()
{
    QTest::addColumn<int>("keySize");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("ivLength");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<bool>("encodeRefused");
    QTest::addColumn<bool>("decodeRefused");

    using A = QAESEncryption;
    // The key must be exactly as long as the key size: 31 or 33 bytes for AES_256 are refused both
    // ways.
    QTest::newRow("256 key of 31") << int(A::AES_256) << int(A::CBC) << 31 << 16 << 32 << true << true;
    QTest::newRow("256 key of 33") << int(A::AES_256) << int(A::CBC) << 33 << 16 << 32 << true << true;
    QTest::newRow("128 key of 32") << int(A::AES_128) << int(A::ECB) << 32 << 0 << 32 << true << true;
    QTest::newRow("192 key of 16") << int(A::AES_192) << int(A::OFB) << 16 << 16 << 32 << true << true;
    // An unknown size counts as 128 bits, so a 32-byte key is refused as in the AES_128 row.
    QTest::newRow("unknown size, key of 32") << 5 << int(A::ECB) << 32 << 0 << 32 << true << true;
    // Every mode but ECB needs an IV of exactly 16 bytes; 15, none or 17 are all refused.
    QTest::newRow("CBC iv of 15") << int(A::AES_256) << int(A::CBC) << 32 << 15 << 32 << true << true;
    QTest::newRow("CFB no iv") << int(A::AES_256) << int(A::CFB) << 32 << 0 << 32 << true << true;
    QTest::newRow("OFB iv of 17") << int(A::AES_128) << int(A::OFB) << 16 << 17 << 32 << true << true;
    // Mode 4 lies outside the four modes and is refused even with a valid key and IV.
    QTest::newRow("unknown mode") << int(A::AES_256) << 4 << 32 << 16 << 32 << true << true;
    // ECB never checks the IV, so an empty one or one of 5 bytes is accepted.
    QTest::newRow("ECB without iv") << int(A::AES_256) << int(A::ECB) << 32 << 0 << 32 << false << false;
    QTest::newRow("ECB ignores iv of 5") << int(A::AES_128) << int(A::ECB) << 16 << 5 << 32 << false << false;
    // Encoding 17 bytes works because padding takes them to 32, but decode in any mode refuses a
    // length that is not whole blocks.
    for (int mode : { A::ECB, A::CBC, A::CFB, A::OFB })
        QTest::addRow("decode 17 bytes, mode %d", mode)
                << int(A::AES_256) << mode << 32 << 16 << 17 << false << true;
}

void TestQAESEncryption::refusals()
{
    QFETCH(int, keySize);
    QFETCH(int, mode);
    QFETCH(int, keyLength);
    QFETCH(int, ivLength);
    QFETCH(int, textLength);
    QFETCH(bool, encodeRefused);
    QFETCH(bool, decodeRefused);

    // With PKCS7 every accepted encode gives at least one block, so an empty result can only mean
    // refusal.
    QAESEncryption aes(keySize, mode, QAESEncryption::PKCS7);
    const QByteArray key = counting(keyLength);
    const QByteArray iv = counting(ivLength);
    const QByteArray text = counting(textLength);
    QCOMPARE(aes.encode(text, key, iv).isEmpty(), encodeRefused);
    QCOMPARE(aes.decode(text, key, iv).isEmpty(), decodeRefused);
}

void TestQAESEncryption::removePadding_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    using A = QAESEncryption;
    const QByteArray body = counting(15);
    QTest::newRow("empty") << int(A::PKCS7) << QByteArray() << QByteArray();
    // PKCS #7 reads only the count byte.
    QTest::newRow("pkcs7 count 5, other bytes ignored")
            << int(A::PKCS7) << body + char(5) << body.left(11);
    // A count equal to the whole length strips everything.
    QTest::newRow("pkcs7 count = length") << int(A::PKCS7) << QByteArray(16, 16) << QByteArray();
    // A final byte of 0, or one larger than these 16 bytes (0x20, 0x80, 0xff), leaves the text as
    // it is, as does 4 on the 3-byte text below.
    QTest::newRow("pkcs7 0x20 kept") << int(A::PKCS7) << body + char(0x20) << body + char(0x20);
    QTest::newRow("pkcs7 0x80 kept") << int(A::PKCS7) << body + char(0x80) << body + char(0x80);
    QTest::newRow("pkcs7 0xff kept") << int(A::PKCS7) << body + char(0xff) << body + char(0xff);
    QTest::newRow("pkcs7 0 kept") << int(A::PKCS7) << body + '\0' << body + '\0';
    QTest::newRow("pkcs7 count above length") << int(A::PKCS7) << QByteArray("ab\x04") << QByteArray("ab\x04");
    // Only the trailing run of zeros goes, and the zero inside "a\0b" stays.
    QTest::newRow("zero trailing") << int(A::ZERO) << QByteArray("a\0b\0\0", 5) << QByteArray("a\0b", 3);
    QTest::newRow("zero only zeros") << int(A::ZERO) << QByteArray(16, '\0') << QByteArray();
    // ISO strips the trailing zeros together with the 0x80 just before them.
    QTest::newRow("iso marker") << int(A::ISO) << QByteArray("ab\x80\0\0", 5) << QByteArray("ab");
    // Trailing zeros without a 0x80 in front are kept, so here nothing is removed.
    QTest::newRow("iso no marker") << int(A::ISO) << QByteArray("ab\x7f\0", 4) << QByteArray("ab\x7f\0", 4);
    // A block of only zeros has no marker and comes back whole.
    QTest::newRow("iso only zeros") << int(A::ISO) << QByteArray(16, '\0') << QByteArray(16, '\0');
    // Padding kind 3 makes removePadding strip nothing.
    QTest::newRow("unknown padding") << 3 << QByteArray("ab\x02\x02") << QByteArray("ab\x02\x02");
}

void TestQAESEncryption::removePadding()
{
    QFETCH(int, padding);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    // Key size and mode play no part here; removePadding is called on a fresh object that gets no
    // key.
    QCOMPARE(QAESEncryption(QAESEncryption::AES_256, QAESEncryption::CBC, padding)
                     .removePadding(text)
                     .toHex(),
             expected.toHex());
}

void TestQAESEncryption::roundTripEveryLength_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("CBC") << int(QAESEncryption::CBC);
    QTest::newRow("CFB") << int(QAESEncryption::CFB);
    QTest::newRow("OFB") << int(QAESEncryption::OFB);
}

void TestQAESEncryption::roundTripEveryLength()
{
    QFETCH(int, mode);
    QAESEncryption aes(QAESEncryption::AES_256, mode, QAESEncryption::PKCS7);
    for (int n = 0; n <= 64; ++n) {
        const QByteArray text = counting(n);
        const QByteArray sent = aes.encode(text, kChannelKey, kChannelIv);
        // PKCS7 always adds 1 to 16 bytes: n = 0 and n = 15 give 16, n = 16 gives 32, and n = 64
        // gives 80. CFB and OFB are padded the same way as CBC.
        QCOMPARE(sent.size(), (n / 16 + 1) * 16);
        // One object is reused for every length, so no state may carry over between calls.
        QCOMPARE(aes.removePadding(aes.decode(sent, kChannelKey, kChannelIv)), text);
    }
}

void TestQAESEncryption::byteXorUsesShorterLength()
{
    // The result takes the shorter length: 0x0f^0xff = 0xf0 and 0xf0^0xff = 0x0f, and the third
    // byte 0x55 is dropped.
    QCOMPARE(QAESEncryption::byteXor(QByteArray("\x0f\xf0\x55", 3), QByteArray("\xff\xff", 2)),
             QByteArray("\xf0\x0f", 2));
    // An empty input on either side gives an empty result.
    QCOMPARE(QAESEncryption::byteXor(QByteArray(), QByteArray("abc")), QByteArray());
}

// Runs without an application object, since nothing here uses signals, threads or an event loop.
QTEST_APPLESS_MAIN(TestQAESEncryption)
#include "tst_qaesencryption.moc"
