// The video players' terminal output (omxplayer and mpv status lines, the
// probe's length), the line joiner fed in pieces, and the zone geometry.
#include "fuzzdevice.h"
#include "videoarguments.h"
#include "videooutputparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdevice::device();
    const QByteArray input = fuzzdevice::bytes(data, size);
    const QString text = QString::fromLatin1(input.constData(), input.size());

    videooutput::omxPositionMs(text);
    videooutput::omxDurationMs(text);
    videooutput::mpvStatus(text);

    // Whatever the pieces, the joiner hands back every byte once, in order.
    videooutput::LineJoiner joiner;
    QString joined;
    const int piece = size > 0 ? 1 + data[0] % 64 : 1;
    for (int at = 0; at < input.size(); at += piece)
        joined += joiner.feed(input.mid(at, piece));
    joined += joiner.flush();
    FUZZ_CHECK(joined == text);

    for (const char *platform : {"raspberry4", "ubuntu"}) {
        videoargs::WindowInput window;
        window.text = text;
        window.platform = QString::fromLatin1(platform);
        window.rotation = QStringLiteral("1");
        window.windowX = size > 1 ? int(data[1]) * 1000 : 0;
        videoargs::windowGeometry(window);
        videoargs::orientation(window);
    }
    return 0;
}
