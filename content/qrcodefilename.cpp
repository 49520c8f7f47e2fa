#include "qrcodefilename.h"

#include <QByteArray>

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
    return QString::fromUtf8(name) + QStringLiteral("_QR_code.png");
}
