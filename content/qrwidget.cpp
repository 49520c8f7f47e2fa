/*
 * Renders a text's QR symbol into a cached square pixmap and draws it centred in the widget.
 * setQRData marks the cache dirty and rebuilds it at once through refreshImage. paintEvent calls
 * refreshImage again, which rebuilds only when the cache is dirty or the smaller side has moved
 * more than 10 px, and paintQR does the encoding and drawing. A text that cannot be encoded sets
 * refused, which stops retries on resize until the text changes.
 */
#include "qrwidget.h"

#include <QDebug>
#include <QPainter>
#include <QtGlobal>

#include <cstdlib>
#include <stdexcept>

#include <qrcodegen.hpp>

QRWidget::QRWidget(QWidget *parent)
    : QWidget(parent)
{
}

QRWidget::~QRWidget() = default;

void QRWidget::setQRData(const QString &text)
{
    if (text == data)
        return;
    dirty = true;
    data = text;
    setToolTip(text);
    update();
    // A hidden widget gets no paint event: render the picture here.
    refreshImage();
}

const QPixmap &QRWidget::getQRImage() const
{
    return image;
}

// A ratio above 1 means wider than tall, so the height is used; 300×200 gives 200. A zero height
// gives a ratio of 0 and returns the width.
int QRWidget::smallerSide(const QSize &size)
{
    const double ratio = size.height() > 0 ? double(size.width()) / double(size.height()) : 0.0;
    return ratio > 1.0 ? size.height() : size.width();
}

bool QRWidget::paintQR(QPainter &painter, const QSize &size, const QString &text,
                       const QColor &foreground, const QColor &background)
{
    Q_UNUSED(background) // light modules are the ground of the picture
    const QByteArray utf8 = text.toUtf8();
    try {
        const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int n = qr.getSize() > 0 ? qr.getSize() : 1;
        // Room is left for n modules plus one quiet module on each side. A 200 px side and a
        // 21-module symbol give about 8.7 px per module, so the rectangles are fractional.
        const double module = double(smallerSide(size)) / double(n + 2);
        // Antialiasing is off so that the edges of neighbouring modules are not blended into grey.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(foreground, Qt::SolidPattern));
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (qr.getModule(x, y))
                    painter.drawRect(QRectF((x + 1) * module, (y + 1) * module, module, module));
            }
        }
        return true;
    } catch (const std::length_error &error) {
        qWarning().noquote() << "QRWidget: text too long for a QR code (" << utf8.size() << "bytes):" << error.what();
        return false;
    }
}

void QRWidget::refreshImage()
{
    if (data.isEmpty()) {
        image = QPixmap();
        return;
    }
    const int side = smallerSide(size());
    // A drift of 10 px or less keeps the cached picture, so small resizes are scaled rather than
    // re-encoded.
    const bool resized = std::abs(image.width() - side) > 10 || std::abs(image.height() - side) > 10;
    // A refused text is not retried on resize, only when a new text arrives.
    if (!dirty && (refused || !resized))
        return;
    dirty = false;
    QPixmap picture(side, side);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // paintQR is given the full size, and it reduces that to the same smaller side as this
    // picture.
    refused = !paintQR(painter, size(), data, QColor(0, 0, 0, 255), Qt::white);
    painter.end();
    // A refused text leaves no picture rather than the symbol of an earlier text.
    image = refused ? QPixmap() : picture;
    if (!refused)
        emit qrRedraw();
}

void QRWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (data.isEmpty())
        return;
    refreshImage();
    if (image.isNull())
        return;
    const int side = smallerSide(size());
    QPainter painter(this);
    // The square is centred; a 400×300 widget gives a 300 px square at x 50.
    painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), image, image.rect());
}
