// Settings files: the readers on any stored bytes (plain or enciphered), the
// "ALL" load, and the writers' round trip of any key and value.
#include "fuzzdevice.h"
#include "paramstore.h"
#include "settings.h"

namespace {

const QString kFile = QStringLiteral("DATA/FUZZ.orvik");
const QString kStored = QStringLiteral("AAA=\"1\"\r\nBBB=\"2\"\r\nEMPREINTE=");

// A key that no other key or value of the stored file holds.
QString uniqueKey(const QByteArray &bytes)
{
    QString key = QStringLiteral("ZK");
    for (char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            key += QLatin1Char(c);
    }
    return key;
}

void readEverything()
{
    getParam(QStringLiteral("AAA"), kFile);
    getParam(QStringLiteral("AAA"), kFile, true);
    getParamCrypt(QStringLiteral("AAA"), kFile);
    getParamCrypt(QStringLiteral("BBB"), kFile, true, KeyMatch::WholeWord);
    ParamStore store;
    store.readParams(kFile, {QStringLiteral("ALL")});
    store.value(QStringLiteral("AAA"));
    store.readParams(kFile, {QStringLiteral("AAA"), QStringLiteral("BBB")}, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdevice::Device &device = fuzzdevice::device();
    const QByteArray input = fuzzdevice::bytes(data, size);

    // Any stored bytes, as they are and enciphered.
    device.write(kFile, input);
    readEverything();
    device.write(kFile, encryptWithKey(settingsKey(), QString::fromLatin1(input)).toLatin1());
    readEverything();

    // Any value under a fresh key, and any text as a key: a writer either
    // refuses, or keeps every key readable with an intact fingerprint.
    const int half = input.size() / 2;
    const QString key = uniqueKey(input.left(half));
    const QString value = QString::fromLatin1(input.mid(half));
    const QString anyKey = QString::fromLatin1(input.left(half));

    device.write(kFile, encryptWithKey(settingsKey(), kStored + QLatin1Char('"') + sha1Hex(kStored) + QLatin1Char('"')).toLatin1());
    if (writeParamCrypt(kFile, key, value)) {
        FUZZ_CHECK(getParamCrypt(key, kFile, true) == value);
        FUZZ_CHECK(getParamCrypt(QStringLiteral("AAA"), kFile, true) == QStringLiteral("1"));
    }
    ParamStore store;
    if (store.setParamCrypt(kFile, QStringLiteral("BBB"), value)) {
        FUZZ_CHECK(getParamCrypt(QStringLiteral("BBB"), kFile, true) == value);
        FUZZ_CHECK(getParamCrypt(QStringLiteral("AAA"), kFile, true) == QStringLiteral("1"));
    }
    if (writeParamCrypt(kFile, anyKey, QStringLiteral("x")))
        FUZZ_CHECK(getParamCrypt(QStringLiteral("AAA"), kFile, true) != QStringLiteral("FileError"));

    if (writeParamFileCrypt({{QStringLiteral("AAA"), key, QStringLiteral("BBB")}, {QStringLiteral("1"), value, QStringLiteral("2")}}, kFile)) {
        store.readParams(kFile, {QStringLiteral("ALL")});
        FUZZ_CHECK(store.value(QStringLiteral("AAA")) == QStringLiteral("1"));
        FUZZ_CHECK(store.value(key) == value);
        FUZZ_CHECK(store.value(QStringLiteral("BBB")) == QStringLiteral("2"));
    }

    // The plain writer: quotes and "=" end a value as it reads back.
    device.write(kFile, kStored.toLatin1());
    if (setParam(key, value, kFile)) {
        FUZZ_CHECK(getParam(QStringLiteral("AAA"), kFile) == QStringLiteral("1"));
        if (!value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('=')))
            FUZZ_CHECK(getParam(key, kFile) == value);
    }
    return 0;
}
