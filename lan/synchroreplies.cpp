/*
 * Parses the identity and status replies that other players send. Each reply is a letter and two
 * length digits, followed by the data. Identity fields sit at fixed offsets in the data and are
 * trimmed. Status fields are read by position. The slide field's width is worked out from how much
 * longer the reply is than the usual 38 characters.
 */
#include "synchroreplies.h"

namespace synchroreplies {

namespace {

// Letter and length digits before the data.
constexpr int Head = 3;
// The status reply with two-digit slides and one-digit states.
constexpr int UsualStatusLength = 38;

} // namespace

Identity parseIdentity(const QString &reply)
{
    const auto field = [&reply](int offset, int width) { return reply.mid(Head + offset, width).simplified(); };
    Identity identity;
    identity.serialNumber = field(0, 10);
    identity.account = field(10, 20);
    identity.brand = field(30, 20);
    identity.model = field(50, 20);
    identity.version = field(70, 10);
    identity.domain = field(140, 40);
    identity.name = field(180, 40);
    // A width of -1 makes mid take everything from offset 220 to the end. An offset past the end
    // gives an empty field.
    identity.mode = field(220, -1);
    return identity;
}

bool parseStatus(const QString &reply, Status *status)
{
    const QString data = reply.mid(Head);
    if (data.size() < UsualStatusLength)
        return false;
    const bool noSlide = data.midRef(3, 2) == QLatin1String("-1");
    // Example: a data length of 39 means one extra digit, so a slide width of 3 reads "100". The
    // playlist and elapsed fields keep their widths.
    const int slideWidth = noSlide ? 2 : 2 + (data.size() - UsualStatusLength);
    bool playlistOk = false, slideOk = false, elapsedOk = false;
    status->playlist = data.midRef(1, 2).toInt(&playlistOk);
    status->slide = data.midRef(3, slideWidth).toInt(&slideOk);
    // The elapsed field starts right after the slide, so a wider slide shifts it. With width 2 it
    // spans positions 5 to 12.
    status->elapsedMs = data.midRef(3 + slideWidth, 8).toInt(&elapsedOk);
    // The fields in `status` are written even when false is returned, so a caller must not use
    // them then.
    return playlistOk && slideOk && elapsedOk;
}

} // namespace synchroreplies
