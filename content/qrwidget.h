#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QPainter;

// Shows the QR symbol of a text, square and centred, from a cached picture
// that is regenerated only when the text changes or the size moves by more
// than 10 pixels.
class QRWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QRWidget(QWidget *parent = nullptr);
    ~QRWidget() override;

    // Stores the text and regenerates the picture at once, so that it is
    // current on return even for a widget that is never shown.
    void setQRData(const QString &text);
    const QPixmap &getQRImage() const;

    // Draws the dark modules of the text's symbol, with a one-module quiet
    // zone, in the square of the smaller side of size. False when the text
    // cannot be encoded (nothing is drawn then).
    static bool paintQR(QPainter &painter, const QSize &size, const QString &text,
                        const QColor &foreground, const QColor &background);

signals:
    void qrRedraw();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static int smallerSide(const QSize &size);
    void refreshImage();

    QString data;
    QPixmap image;
    bool dirty = true;
    bool refused = false; // the current text cannot be encoded
};
