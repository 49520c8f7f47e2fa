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


QString classVersion::Version()
{
    return QStringLiteral("V") + QString::number(7.2, 'f', 2);
}

QString classVersion::UrlChoixGroupe(const QString &code, const QString &serial)
{
    return NOMDEDOMAINEPRODUCTION + QStringLiteral("/Plandeck/?page=choixGroupe&codeActivation=") + code
        + QStringLiteral("&numeroSerie=") + serial;
}

QString classVersion::UrlChoixGroupe()
{
    return UrlChoixGroupe(CODE, getParamCrypt(QStringLiteral("NUMEROSERIE"), QStringLiteral("DATA/BOX.orvik")));
}
