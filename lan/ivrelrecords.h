#pragma once

#include <QByteArray>
#include <QStringList>

// The audience camera's replies, decoded without ever reading past their end.
namespace IvrelRecords {

// The data of the camera's G reply: eight fixed fields, 106 bytes in all.
constexpr int IdentityBytes = 106;

// "label value" lines of the identity reply, in the order they are logged:
// brand, model, serial number, version, date of manufacture, board mode,
// board address, board port. Fields are cut by byte position.
QStringList identityLines(const QByteArray &data);

// An A record: four unused characters, then one gender ("F" or "H") and a
// two-character age per person. Only whole entries are taken, so a short or
// multibyte record never yields more people than its text holds.
struct Audience
{
    QStringList gender;
    QStringList age;
};
Audience decodeAudience(const QByteArray &data);

} // namespace IvrelRecords
