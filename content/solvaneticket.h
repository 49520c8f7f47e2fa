#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A retail loyalty ticket as the till writes it, and the texts that the
// ticket display publishes from it.

struct SolvaneTicket {
    bool parsed = false; // false: not a JSON document; every field stays empty
    QString language;
    QString customerId;
    QString logoPath;
    QString cardNumber;
    QString cardType;
    QString endDate;
    QString devise;
    QList<QPair<QString, QString>> lines; // quantity, label
    QString economics;
    QString totalTTC;
    bool totalIsNull = false; // "TotalTTCDev" is JSON null
    QString qrUrl;
};

// Every backslash becomes a slash first; members that are missing or not
// strings read as empty texts.
SolvaneTicket parseSolvaneTicket(const QString &text, QString *error = nullptr);

struct SolvaneFields {
    bool ready = false;
    QString articles;
    QString titreTotal;
    QString total;
    QString titreEconomics;
    QString economics;
    QString titreTotalClub;
    QString totalClub;
};

// The published texts of a ticket; titles are translated with the
// translators installed at the time of the call.
SolvaneFields composeSolvaneFields(const SolvaneTicket &ticket, const QString &ticketMode);

// An amount with "," or "." as decimal separator; 0 when it is not a number.
double ticketAmount(const QString &amount);

// The rich text of a price: integer part large, then ",", decimals and the
// currency sign small. Ticket texts are escaped.
QString formatPrice(const QString &amount, const QString &devise);

// The base name of the translation of a ticket language, from the known
// list only; empty for French, the source language, and for unknown values.
QString ticketTranslationName(const QString &language);

// Customer and card identifiers for log lines: all but the last four
// characters hidden.
QString maskIdentifier(const QString &value);
// The ticket text with its customer and card identifiers masked.
QString maskTicketText(const QString &text);

// "file:///" before the path on Windows, "file://" elsewhere; "%", "?" and
// "#" are percent-encoded so that they stay part of the file name.
QString ticketFileUrl(const QString &path, const QString &platform);

extern const char *const kSolvaneAccount; // "34130_SOLVANE"
