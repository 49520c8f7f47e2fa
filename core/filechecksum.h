#pragma once

#include <QString>

// The MD5 of a whole file as 32 upper-case hexadecimal digits, read in
// 16384-byte blocks. A file that cannot be opened gives an empty text; a read
// error ends the reading and gives the digest of what was read.
QString fileChecksum(const QString &path);
