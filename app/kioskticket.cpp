/*
 * Decodes kiosk ticket requests and prints them. The request text is percent-decoded twice, then
 * read either as a JSON object with "number", "waiting" and "name" or as a Base64 PNG. Either way
 * the picture starts from a white 240 x 180 RGB32 canvas. saveAndPrint then gives it a half turn,
 * sets its resolution, encodes it as JPEG, writes it atomically to "Num.jpg" in the data folder
 * and reloads the encoded bytes. It hands that picture to m_output, which is the system printer
 * unless setOutput replaced it. The log gets only sizes and keys, never the visitor's name or
 * picture.
 */
#include "kioskticket.h"

#include "datapath.h"
#include "settingsfile.h"

#include <QBuffer>
#include <QDebug>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTransform>
#include <QUrl>

namespace {

// Canvas size in pixels; the text rectangles in renderTicket assume this 240 width.
const int ticketWidth = 240;
const int ticketHeight = 180;
// About 204 dots per inch, the ticket printers' resolution.
const int ticketDotsPerMeter = 8031;

QImage blankTicket()
{
    // RGB32 has no alpha; the white fill makes every pixel the painter leaves untouched print
    // blank.
    QImage image(ticketWidth, ticketHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Two rounds of percent-decoding; the log shows only sizes, since the text
// holds the visitor's data.
QString decodeTwice(const QString &text)
{
    // Each round turns "%XX" sequences into bytes read as UTF-8, so "%257B" becomes "%7B" after
    // the first round and "{" after the second.
    const QString first = QUrl::fromPercentEncoding(text.toUtf8());
    qDebug() << "First decoded string:" << first.size() << "characters";
    const QString second = QUrl::fromPercentEncoding(first.toUtf8());
    qDebug() << "Second decoded string:" << second.size() << "characters";
    return second;
}

QString masked(const QString &value)
{
    // Only the length reaches the log: "Ana" gives "<3 characters>".
    return QStringLiteral("<%1 characters>").arg(value.size());
}

} // namespace

// The system printer is the output until setOutput replaces it.
TicketPrinter::TicketPrinter(QObject *parent)
    : QObject(parent)
    , m_output(&TicketPrinter::printOnDefaultPrinter)
{
}

QStringList TicketPrinter::decodeTicket(const QString &text)
{
    const QString decoded = decodeTwice(text);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(decoded.toUtf8(), &error);
    // A JSON array or scalar fails like a syntax error, and the caller gets an empty list rather
    // than three empty strings.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qDebug() << "Failed to parse JSON.";
        return {};
    }
    const QJsonObject object = document.object();
    qDebug() << "Parsed JSON object:" << object.keys();
    // toString() gives an empty string for a missing key or a non-string value, so a JSON number
    // such as 12 prints as an empty ticket number.
    const QString number = object.value(QStringLiteral("number")).toString();
    const QString waiting = object.value(QStringLiteral("waiting")).toString();
    const QString name = object.value(QStringLiteral("name")).toString();
    qDebug() << "Number:" << number;
    qDebug() << "Waiting:" << waiting;
    qDebug() << "Name:" << masked(name);
    // Once parsing succeeds there are always three entries, in this order.
    return {number, waiting, name};
}

QImage TicketPrinter::renderTicket(const QString &number, const QString &waiting, const QString &name)
{
    QImage image = blankTicket();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Arial"), 40));
    // The number is centred in the band from y 60 to 120, so its middle sits at y 90.
    painter.drawText(QRect(0, 60, 240, 60), Qt::AlignCenter, QStringLiteral("N°") + number);
    painter.setFont(QFont(QStringLiteral("Arial"), 15));
    // An empty name or waiting time leaves its line out. The rectangles run past the 180 rows, so
    // the name centres near y 135 and the waiting line near y 165.
    if (!name.isEmpty())
        painter.drawText(QRect(0, 90, 240, 90), Qt::AlignCenter, name);
    if (!waiting.isEmpty())
        painter.drawText(QRect(0, 120, 240, 90), Qt::AlignCenter,
                         QStringLiteral("Attente: ") + waiting + QStringLiteral("min"));
    painter.end();
    return image;
}

QImage TicketPrinter::renderTicketImage(const QString &text)
{
    QImage image = blankTicket();
    // Base64 is ASCII, so Latin-1 loses nothing; fromBase64 skips characters outside the Base64
    // alphabet.
    const QByteArray png = QByteArray::fromBase64(decodeTwice(text).toLatin1());
    QImage picture;
    if (picture.loadFromData(png, "PNG")) {
        qDebug() << "Sauvegarde de l'image depuis base64";
        // The decoded PNG replaces the canvas at its own size without scaling. The conversion
        // drops alpha and gives saveAndPrint the same format as the drawn ticket.
        image = picture.convertToFormat(QImage::Format_RGB32);
    } else {
        qDebug() << "Erreur lors du chargement bas64 de l'image";
    }
    return image;
}

void TicketPrinter::printTicket(const QString &number, const QString &waiting, const QString &name)
{
    saveAndPrint(renderTicket(number, waiting, name));
}

void TicketPrinter::printTicketImage(const QString &text)
{
    saveAndPrint(renderTicketImage(text));
}

QString TicketPrinter::ticketFile()
{
    return dataPath(QStringLiteral("Num.jpg"));
}

void TicketPrinter::saveAndPrint(const QImage &upright)
{
    // A 180-degree turn keeps the width and height unchanged.
    QImage image = upright.transformed(QTransform().rotate(180));
    // The resolution is stored in the image, so the encoded JPEG carries it.
    image.setDotsPerMeterX(ticketDotsPerMeter);
    image.setDotsPerMeterY(ticketDotsPerMeter);

    const QString path = ticketFile();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // Encoding into memory first means the file is written in one atomic step. A failed encode
    // never touches the file.
    buffer.open(QIODevice::WriteOnly);
    // The && short-circuits, so the write is attempted only after encoding succeeded.
    if (image.save(&buffer, "JPG") && korvo::settingsfile::writeFileAtomically(path, jpeg))
        qDebug() << "Image sauvegardée sous" << path;
    else
        qWarning() << "Échec de la sauvegarde de l'image sous" << path;

    // The bytes just encoded, not the file: a failed write leaves the previous visitor's ticket there.
    QImage saved;
    // If encoding failed, jpeg is empty, this load fails and nothing is printed.
    if (!saved.loadFromData(jpeg, "JPG")) {
        qWarning() << "Impossible de charger l'image.";
        return;
    }
    // An empty function passed to setOutput prints nothing. A failing output does its own logging.
    if (m_output && m_output(saved))
        qDebug() << "L'impression a été envoyé!!!!";
}

bool TicketPrinter::printOnDefaultPrinter(const QImage &image)
{
    // Each of the three checks below returns false with the same warning and draws nothing.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        qWarning() << "Aucune imprimante par défaut n'est disponible.";
        return false;
    }
    QPrinter printer(info);
    if (!printer.isValid()) {
        qWarning() << "Aucune imprimante par défaut n'est disponible.";
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning() << "Aucune imprimante par défaut n'est disponible.";
        return false;
    }
    // The image is drawn at the origin in the printer's device pixels, without scaling.
    painter.drawImage(QPoint(0, 0), image);
    painter.end();
    return true;
}

QString maskVisitorData(const QString &url)
{
    // "ticket=" is checked before "image=", and the first one found wins. Everything after it is
    // replaced, later parameters included: "app?ticket=abc&x=1" becomes "app?ticket=<7
    // characters>".
    for (const QString &marker : {QStringLiteral("ticket="), QStringLiteral("image=")}) {
        const int at = url.indexOf(marker);
        if (at >= 0) {
            const int start = at + marker.size();
            return url.left(start) + QStringLiteral("<%1 characters>").arg(url.size() - start);
        }
    }
    // An address with neither marker is returned unchanged.
    return url;
}
