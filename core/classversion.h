#pragma once

#include <QString>

// The edition settings of this device and its platform name, held for the
// whole run. Filled once at start-up; only the four setters change them later.
class classVersion
{
public:
    classVersion() = delete;

    static QString MARQUE;
    static QString MODEL;
    static QString VERSIONNAME;
    static QString TYPESERIAL;
    static QString NOMCOMPTEASSOCIATION;
    static QString NOMDEDOMAINE;
    static QString NOMDEDOMAINEDATETIME;
    static QString NOMDEDOMAINEPRODUCTION;
    static QString TELECOMMANDE;
    static QString WEBSOCKET;
    static QString BACKGROUND;
    static QString LOGO;
    static QString SYSTEMTRAYTIME;
    static QString MOVEX;
    static QString MOVEY;
    static QString SCREENW;
    static QString SCREENH;
    static QString NOMPLAYER;
    static QString NOMGROUPE;
    static QString CODE;
    static QString TVMODEL;
    static QString SYSTEM;
    // The program's version number; Version() prints it with two decimals.
    static double VERSIONNUMBER;

    static QString System() { return SYSTEM; }
    static QString Marque() { return MARQUE; }
    static QString Model() { return MODEL; }
    static QString VersionName() { return VERSIONNAME; }
    static QString TypeSerial() { return TYPESERIAL; }
    static QString NomCompteAssociation() { return NOMCOMPTEASSOCIATION; }
    static QString NomDeDomaine() { return NOMDEDOMAINE; }
    static QString NomDeDomaineDateTime() { return NOMDEDOMAINEDATETIME; }
    static QString NomDeDomaineProduction() { return NOMDEDOMAINEPRODUCTION; }
    static QString Telecommande() { return TELECOMMANDE; }
    static QString WebSocket() { return WEBSOCKET; }
    static QString Background() { return BACKGROUND; }
    static QString Logo() { return LOGO; }
    static QString SystemTrayTime() { return SYSTEMTRAYTIME; }
    static QString MoveX() { return MOVEX; }
    static QString MoveY() { return MOVEY; }
    static QString ScreenW() { return SCREENW; }
    static QString ScreenH() { return SCREENH; }
    static QString NomPlayer() { return NOMPLAYER; }
    static QString NomGroupe() { return NOMGROUPE; }
    static QString Code() { return CODE; }
    static QString TvModel() { return TVMODEL; }

    static QString Version();
    static QString UrlChoixGroupe(const QString &code, const QString &serial);
    // With the device code (CODE) and the serial number of the box file.
    static QString UrlChoixGroupe();
    static QString StyleButton();
    static QString StyleButtonRond();
    static QString StyleButtonRose();
    static QString StyleButtonVert();

    static void setSystem(const QString &name) { SYSTEM = name; }
    static void setCode(const QString &value) { CODE = value; }
    static void setNomGroupe(const QString &value) { NOMGROUPE = value; }
    static void setNomPlayer(const QString &value) { NOMPLAYER = value; }
    static void setSystemTrayTime(const QString &value) { SYSTEMTRAYTIME = value; }
};

// The program-wide style text of check boxes.
QString checkBoxStyleSheet();
