// Frames of the management server's command channel: Base64, AES, JSON.
#include "channelcodec.h"
#include "fuzzdevice.h"

#include <QJsonObject>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdevice::device();
    static const ChannelCodec codec(ChannelCodec::DefaultKey.toLatin1(), ChannelCodec::DefaultIv.toLatin1());
    const QByteArray input = fuzzdevice::bytes(data, size);

    codec.decode(QString::fromLatin1(input));
    codec.decode(QString::fromUtf8(input));
    // The raw bytes as a cipher text.
    codec.decode(QString::fromLatin1(input.toBase64()));

    // What goes out comes back the same.
    const QJsonObject message = ChannelCodec::message(QString::fromUtf8(input), QJsonObject{{"text", QString::fromUtf8(input)}});
    const QByteArray payload = codec.encode(message);
    FUZZ_CHECK(!payload.isEmpty());
    FUZZ_CHECK(codec.decode(QUrl::fromPercentEncoding(payload)) == message);
    return 0;
}
