#pragma once

#include <QObject>
#include <QString>

// QML type "API_FLASH" (module "FlashQRCodeInfo" 1.0): turns urlFlash into a
// 480 x 480 QR picture in the data folder and publishes its path as Qrcode.
class API_FLASH : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString urlFlash READ urlFlash WRITE setUrlFlash NOTIFY urlFlashChanged)
    Q_PROPERTY(QString Qrcode READ Qrcode WRITE setQrcode NOTIFY QrcodeChanged)
public:
    explicit API_FLASH(QObject *parent = nullptr);
    ~API_FLASH() override;

    bool ready() const { return true; }
    QString urlFlash() const { return m_urlFlash; }
    QString Qrcode() const { return m_Qrcode; }

    // Synchronous: on return the picture is on disk and Qrcode holds its path
    // (empty when the text cannot be encoded). An empty URL is ignored.
    void setUrlFlash(const QString &url);
    void setQrcode(const QString &path);

signals:
    void readyChanged();
    void urlFlashChanged();
    void QrcodeChanged();

private:
    void makeQrcode(const QString &url);

    QString m_urlFlash;
    QString m_Qrcode;
};
