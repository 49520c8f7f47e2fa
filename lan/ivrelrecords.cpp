#include "ivrelrecords.h"

#include <QString>
#include <algorithm>

namespace IvrelRecords {

namespace {

struct Field
{
    int offset;
    int width;
    const char *label;
};

// In log order; the offsets are those of the reply.
const Field identityFields[] = {
    {20, 20, "             Marque:"},
    {40, 20, "             Modèle:"},
    {60, 10, "        N° de série:"},
    {0, 20, "            Version:"},
    {70, 10, "Date de fabrication:"},
    {80, 6, "         Mode Carte:"},
    {86, 15, "           Ip Carte:"},
    {101, 5, "         Port Carte:"},
};

} // namespace

QStringList identityLines(const QByteArray &data)
{
    QStringList lines;
    for (const Field &field : identityFields)
        lines << QString::fromUtf8(field.label) + QString::fromUtf8(data.mid(field.offset, field.width));
    return lines;
}

Audience decodeAudience(const QByteArray &data)
{
    Audience audience;
    const QString text = QString::fromUtf8(data);
    // The count follows the byte length; the text may be shorter when it
    // holds multibyte characters.
    const int byLength = (data.size() - 4) / 3;
    const int byText = (text.size() - 4) / 3;
    const int people = std::min(byLength, byText);
    for (int i = 0; i < people; ++i) {
        audience.gender << text.mid(4 + 3 * i, 1);
        audience.age << text.mid(5 + 3 * i, 2);
    }
    return audience;
}

} // namespace IvrelRecords
