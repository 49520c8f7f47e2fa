#pragma once

#include <QString>
#include <QStringList>

// The box file "DATA/BOX.orvik": the device's identity, an enciphered
// settings file of the data folder. An absent key reads "NULL".
namespace boxfile {

inline const QString fileName = QStringLiteral("DATA/BOX.orvik");

inline const QString MARQUE = QStringLiteral("MARQUE");                   // brand
inline const QString MODELE = QStringLiteral("MODELE");                   // model
inline const QString VERSION = QStringLiteral("VERSION");                 // "V" + version, two decimals
inline const QString CODE_AGENCE = QStringLiteral("CODE AGENCE");         // group of the pairing
inline const QString TYPE_APPAREIL = QStringLiteral("TYPE APPAREIL");     // device name of the pairing
inline const QString ACCOUNT = QStringLiteral("ACCOUNT");                 // "NULL" or empty: not associated
inline const QString SHORTCODE = QStringLiteral("SHORTCODE");             // pairing code on screen
inline const QString NUMEROSERIE = QStringLiteral("NUMEROSERIE");         // "NULL" or empty: no serial yet
inline const QString PRODUCTKEY = QStringLiteral("PRODUCTKEY");           // device code
inline const QString DATEFABRICATION = QStringLiteral("DATEFABRICATION"); // "dd/MM/yyyy"

// Identity files that a start restores from their factory copies under
// "BOX/" when they are missing, in this order.
inline const QStringList identityFiles{QStringLiteral("DATA/BOX.orvik"), QStringLiteral("DATA/SERIAL.orvik"),
                                       QStringLiteral("DATA/STATUS.orvik"),
                                       QStringLiteral("DATA/WATCHDOG_FENDRA.orvik")};

// Where an older installation of this platform may have left its box file
// (absolute device paths, before the system-root seam), in the order they
// are tried. `userFolders` are the folders of "C:/Users/" as listed.
QStringList formerLocations(const QString &platform, const QString &associationAccount, const QString &brand,
                            const QString &model, const QStringList &userFolders);

} // namespace boxfile
