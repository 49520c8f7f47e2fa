// Command frames from the LAN and the audience camera: cutting, checking, the
// stream buffer, and the camera's identity and audience records.
#include "commandframe.h"
#include "fuzzdevice.h"
#include "ivrelrecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzdevice::device();
    const QByteArray input = fuzzdevice::bytes(data, size);

    for (CommandFrame::Cut mode : {CommandFrame::Cut::AsReceived, CommandFrame::Cut::Resync}) {
        QByteArray buffer = input;
        const QList<QByteArray> frames = CommandFrame::cut(buffer, mode);
        FUZZ_CHECK(buffer.size() <= input.size());
        const CommandFrame::Checked checked = CommandFrame::check(frames);
        FUZZ_CHECK(checked.frames.size() <= frames.size());
        for (const CommandFrame::Frame &frame : checked.frames) {
            const QByteArray body = frame.data();
            IvrelRecords::identityLines(body);
            IvrelRecords::decodeAudience(body);
            // A frame that passed the checks encodes again into one that
            // passes them, with the same letter and data (a data STX would
            // start another frame).
            if (body.contains(CommandFrame::STX))
                continue;
            QByteArray again = CommandFrame::encode(frame.letter(), body);
            const CommandFrame::Checked reread = CommandFrame::check(CommandFrame::cut(again, CommandFrame::Cut::Resync));
            FUZZ_CHECK(reread.error == CommandFrame::Error::None && reread.frames.size() == 1);
            FUZZ_CHECK(reread.frames.first().letter() == frame.letter() && reread.frames.first().data() == body);
        }
        CommandFrame::errorText(checked.error, CommandFrame::Dialect::Camera);
        CommandFrame::errorText(checked.error, CommandFrame::Dialect::Player);
    }

    // The stream buffer, fed in pieces as a socket would.
    CommandFrame::ReceiveBuffer receiver;
    for (int at = 0; at < input.size(); at += 7) {
        receiver.read(input.mid(at, 7));
        FUZZ_CHECK(receiver.pending().size() <= CommandFrame::ReceiveBuffer::MaxBytes + 7);
    }

    const IvrelRecords::Audience audience = IvrelRecords::decodeAudience(input);
    FUZZ_CHECK(audience.gender.size() == audience.age.size());
    IvrelRecords::identityLines(input);
    return 0;
}
