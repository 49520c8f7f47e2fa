#include "qrcodefilename.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace {
const int kMaxNameBytes = 255; // longest file name the file systems accept
}

QString qrCodeFileName(const QString &url)
{
    QByteArray name = url.toLocal8Bit();
    name.replace('-', ' ');
    name.replace('_', ' ');
    name.replace("/", "");
    name.replace("https", "");
    name.replace("http", "");
    name.replace(":", "");
    name.replace('.', '-');
    name.replace(' ', '_');
    const int serial = name.lastIndexOf("numeroSerie=");
    if (serial > 0)
        name.remove(0, serial);

    const QString suffix = QStringLiteral("_QR_code.png");
    QString text = QString::fromUtf8(name);
    if (text.toUtf8().size() + suffix.size() > kMaxNameBytes) {
        // A long URL would give a name no file system takes: keep its start
        // and tell long URLs apart by a digest of the whole name.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(name, QCryptographicHash::Md5).toHex().left(16));
        const int room = kMaxNameBytes - suffix.size() - digest.size() - 1;
        while (text.toUtf8().size() > room)
            text.chop(1);
        text += QLatin1Char('~') + digest;
    }
    return text + suffix;
}
