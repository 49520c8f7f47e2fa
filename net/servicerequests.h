#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

// The short requests that a transfer thread sends besides file transfers: how
// each kind is written and how its whole answer is read. No network here; the
// Worker sends the forms and hands the answers back.
namespace servicerequests {

enum Kind { Association, InfoPlayer, NewSerial, Price, InfoEvents, BarCode, NfcTicket, Olfactif, StatusOlfactif, KindCount };

using Fields = QList<QPair<QByteArray, QByteArray>>;

// What goes out on the wire.
struct Form
{
    QByteArray method = "POST";
    QUrl url;
    Fields headers;            // raw headers, in this order
    QByteArray body;           // a form-encoded body, or empty
    Fields parts;              // multipart/form-data parts (name, value), sent instead of body
    bool localService = false; // the scent service, which has its own manager
    bool prepared = true;      // proxy lookup and the old systems' TLS range
    QString logLine;           // what may be logged of it: never a secret
};

// What a request ends with: the error text and the result's other texts.
struct Answer
{
    QString error;
    QStringList values; // always as many as the kind's result carries
    bool associated = false;
    QString value(int i) const { return values.value(i); }
};

// The settings the requests read, with their built-in defaults.
extern const char *const kExternalKeySetting;   // "CLEF_EXTERIEURE"
extern const char *const kScentTokenSetting;    // "TOKEN_OLFACTIF"
extern const char *const kScentBaseSetting;     // "URL_OLFACTIF", default "http://127.0.0.1:5345"
extern const char *const kPriceBaseSetting;     // "URL_PRIX", default the production base
extern const char *const kTicketBaseSetting;    // "URL_TICKETS"
extern const char *const kEventBaseSetting;     // "URL_INSCRIPTION"
extern const char *const kEventDevBaseSetting;  // "URL_INSCRIPTION_DEV"
extern const char *const kDevDomainSetting;     // "DOMAINE_DEV"

Form association(const QString &Compte, const QString &Login, const QString &Groupe, const QString &Serial,
                 const QString &CodeMacAddress, const QString &Name);
Form infoPlayer(const QString &Serial);
Form newSerial(const QString &TypeSerial, const QString &macAddress);
Form price(const QString &provRef, const QString &provWidth, const QString &provHeight, const QString &serialNumber);
Form infoEvents(const QString &Id);
Form barCode(const QString &id, const QString &name);
Form nfcTicket(const QString &compte, const QString &serial);
Form olfactif(const QString &intensity);
Form statusOlfactif();

// A request that got no usable reply: its error and empty values.
Answer failed(Kind kind, const QString &error);
// Reads the whole answer of a request that succeeded. `serial` names the
// player-information object; `name` is given back by the exit-by-QR result.
Answer parse(Kind kind, const QByteArray &body, const QString &serial, const QString &name);

// The log texts of a request's end.
const char *failedLog(Kind kind);
const char *finishedLog(Kind kind);

// The error text of an answer that cannot be read.
QString invalidAnswer();

} // namespace servicerequests
