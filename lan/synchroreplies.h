#pragma once

#include <QString>

// The replies the master reads from the other players, given as the text of
// the letter, the two length digits and the data.
namespace synchroreplies {

struct Identity
{
    QString serialNumber, account, brand, model, version, domain, name, mode;
};

// The box identity reply ("G..."): fixed-width fields, each simplified.
Identity parseIdentity(const QString &reply);

struct Status
{
    int playlist = 0;
    int slide = 0;
    int elapsedMs = 0;
};

// The box status reply ("D..."). The slide field is "-1" or two digits and
// more (slide 100 and above), so its width follows from the reply's length,
// the fields behind it being at their usual widths. False for a reply too
// short or whose fields are not numbers.
bool parseStatus(const QString &reply, Status *status);

} // namespace synchroreplies
