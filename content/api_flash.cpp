/*
 * Turns a URL into a QR picture, saves it as a PNG in the data folder and publishes that file's
 * path. setUrlFlash calls makeQrcode synchronously. makeQrcode renders the code with QRWidget,
 * writes the file in one step and ends with setQrcode.
 */
#include "api_flash.h"

#include "datapath.h"
#include "qrcodefilename.h"
#include "qrwidget.h"
#include "settingsfile.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>

API_FLASH::API_FLASH(QObject *parent)
    : QObject(parent)
{
}

API_FLASH::~API_FLASH() = default;

void API_FLASH::setUrlFlash(const QString &url)
{
    if (url.isEmpty())
        return;
    qDebug().noquote() << "setUrlFlash:" << url;
    makeQrcode(url);
    emit urlFlashChanged();
}

void API_FLASH::setQrcode(const QString &path)
{
    m_Qrcode = path;
    qDebug().noquote() << "setQrcode:" << path;
    emit QrcodeChanged();
}

void API_FLASH::makeQrcode(const QString &url)
{
    // Stored before encoding, so urlFlash holds the URL even when no picture can be made.
    m_urlFlash = url;

    QRWidget widget;
    widget.resize(640, 480); // a top-level widget's default size: a 480-pixel square
    widget.setQRData(url);

    QString folder = dataPath(QString());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The file name comes only from qrCodeFileName(url), inside the data folder with exactly one
    // separator.
    const QString path = folder + qrCodeFileName(url);

    const QPixmap &picture = widget.getQRImage();
    if (picture.isNull()) {
        // Never leave an earlier URL's picture under this name.
        QFile::remove(path);
        qWarning().noquote() << "API_FLASH: no QR code for a text of" << url.size() << "characters";
        setQrcode(QString());
        return;
    }

    // The PNG is built in memory first, so the whole picture goes to disk in a single write.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    // Written aside and renamed, so the screen never reads half a picture.
    if (!korvo::settingsfile::writeFileAtomically(path, png)) {
        QFile::remove(path);
        qDebug().noquote() << "qERROR: " + path + " write\n";
    }
    setQrcode(path);
}
