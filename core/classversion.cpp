/*
 * Defines the storage of classVersion's settings, which are all empty strings until start-up fills
 * them. It also builds the version label and the group-choice address from them.
 */
#include "classversion.h"

#include "settings.h"

QString classVersion::MARQUE;
QString classVersion::MODEL;
QString classVersion::VERSIONNAME;
QString classVersion::TYPESERIAL;
QString classVersion::NOMCOMPTEASSOCIATION;
QString classVersion::NOMDEDOMAINE;
QString classVersion::NOMDEDOMAINEDATETIME;
QString classVersion::NOMDEDOMAINEPRODUCTION;
QString classVersion::TELECOMMANDE;
QString classVersion::WEBSOCKET;
QString classVersion::BACKGROUND;
QString classVersion::LOGO;
QString classVersion::SYSTEMTRAYTIME;
QString classVersion::MOVEX;
QString classVersion::MOVEY;
QString classVersion::SCREENW;
QString classVersion::SCREENH;
QString classVersion::NOMPLAYER;
QString classVersion::NOMGROUPE;
QString classVersion::CODE;
QString classVersion::TVMODEL;
QString classVersion::SYSTEM;
// With this value, Version() returns "V7.20".
double classVersion::VERSIONNUMBER = 7.2;


QString classVersion::Version()
{
    return QStringLiteral("V") + QString::number(VERSIONNUMBER, 'f', 2);
}

QString classVersion::UrlChoixGroupe(const QString &code, const QString &serial)
{
    // The code and serial are appended to the production domain exactly as given, after the fixed
    // query text.
    return NOMDEDOMAINEPRODUCTION + QStringLiteral("/Plandeck/?page=choixGroupe&codeActivation=") + code
        + QStringLiteral("&numeroSerie=") + serial;
}

QString classVersion::UrlChoixGroupe()
{
    // The serial is read through getParamCrypt under the key NUMEROSERIE from DATA/BOX.orvik.
    return UrlChoixGroupe(CODE, getParamCrypt(QStringLiteral("NUMEROSERIE"), QStringLiteral("DATA/BOX.orvik")));
}
