/*
 * Parses a version text as a number; a negative digit count keeps only the dot, and unreadable
 * text gives 0.
 */
#include "versionnumber.h"

double calculVersion(const QString &text, int digits)
{
    QString version = text;
    version.remove(QLatin1Char('V'));
    const int dot = version.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        version = version.left(dot + 1 + qMax(0, digits));
    return version.toDouble();
}
