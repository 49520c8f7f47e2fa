#pragma once

#include <QString>

// A version text as a number: every "V" removed, the text up to the first "."
// plus `digits` characters after it ("V1.234" with 2 digits gives 1.23). Used
// to tell whether an installed version is older than another.
double calculVersion(const QString &text, int digits);
