#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Queue tickets that a kiosk web application asks for through its page
// address ("ticket=" with a twice percent-encoded JSON object, or "image="
// with a twice percent-encoded Base64 PNG): the ticket picture is drawn,
// stored as "Num.jpg" in the data folder and sent to the default printer.
// Visitor names and pictures never reach the log.
class TicketPrinter : public QObject
{
    Q_OBJECT
public:
    // Prints one picture; false when no printer took it.
    using Output = std::function<bool(const QImage &)>;

    explicit TicketPrinter(QObject *parent = nullptr);

    // Number, waiting time and name, or an empty list when the text is no
    // JSON object.
    static QStringList decodeTicket(const QString &text);
    // The 240 x 180 ticket, upright (before the printer's half turn).
    static QImage renderTicket(const QString &number, const QString &waiting, const QString &name);
    // The 240 x 180 picture of a twice percent-encoded Base64 PNG; white when
    // the picture cannot be read.
    static QImage renderTicketImage(const QString &text);

    void printTicket(const QString &number, const QString &waiting, const QString &name);
    void printTicketImage(const QString &text);

    // Tests replace the default printer.
    void setOutput(Output output) { m_output = std::move(output); }
    // The default printer of the system.
    static bool printOnDefaultPrinter(const QImage &image);

    static QString ticketFile();

private:
    void saveAndPrint(const QImage &upright);

    Output m_output;
};

// The page address as the log may show it: the visitor's data after
// "ticket=" or "image=" is replaced by its size.
QString maskVisitorData(const QString &url);
