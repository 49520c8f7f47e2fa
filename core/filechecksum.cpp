/*
 * Computes the MD5 of a file in 16 KiB blocks and returns it as uppercase hex; a file that cannot
 * be opened gives an empty string.
 */
#include "filechecksum.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

QString fileChecksum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "error:" << QStringLiteral("Unable to open file %1").arg(path);
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    char block[16384];
    for (;;) {
        const qint64 read = file.read(block, sizeof block);
        if (read < 0) {
            qDebug().noquote() << "Read error!!!!" << path;
            break;
        }
        if (read == 0)
            break;
        hash.addData(block, int(read));
    }
    // An empty file still yields the full 32-character digest of zero bytes, so it is told apart
    // from the empty string of an open failure.
    return QString::fromLatin1(hash.result().toHex().toUpper());
}
