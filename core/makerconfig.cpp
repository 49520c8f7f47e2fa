/*
 * Fills the device's edition settings in classVersion at start. A built-in row is chosen by brand,
 * the maker file's values are laid over it, and then the maker file or its plain mirror is written
 * back. loadMakerConfig drives the order: it reads MAKER.orvik whole, picks the brand from its
 * MARQUE, applies that brand's row, overlays the file and writes the mirror. When the file is
 * missing, or its brand is PUMBRICK, it instead writes every current value into the file. Server
 * addresses come from build-time macros, and every maker file write goes through writeMakerKey
 * with the settings cipher.
 */
#include "makerconfig.h"

#include "classversion.h"
#include "datapath.h"
#include "paramstore.h"
#include "seams.h"
#include "settings.h"
#include "settingscipher.h"
#include "settingsfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace buildServers {
QString makerLinkHttps() { return QStringLiteral("https://" KORVO_MAKER_LINK_HOST "/"); }
QString makerLinkHttp() { return QStringLiteral("http://" KORVO_MAKER_LINK_HOST "/"); }
QString makerWebSocket() { return QStringLiteral(KORVO_MAKER_WEBSOCKET); }
QString distributorLinkHttps() { return QStringLiteral("https://" KORVO_DISTRIBUTOR_LINK_HOST "/"); }
QString distributorLinkHttp() { return QStringLiteral("http://" KORVO_DISTRIBUTOR_LINK_HOST "/"); }
QString relaivaIntranet() { return QStringLiteral(KORVO_RELAIVA_INTRANET_SERVER); }
QString pumbrickDisplay() { return QStringLiteral(KORVO_PUMBRICK_DISPLAY_SERVER); }
QString makerDomain() { return QStringLiteral(KORVO_MAKER_DOMAIN); }
QString formerMakerDomain() { return QStringLiteral(KORVO_FORMER_MAKER_DOMAIN); }
} // namespace buildServers

namespace {

// The defaults are the maker's own row, used as is for TALVO and for any brand editionFor does not
// know. MOVEX, MOVEY, SCREENW and SCREENH are not part of a row.
struct Edition {
    QString marque = QStringLiteral("TALVO");
    QString model = QStringLiteral("Korvo");
    QString versionName = QStringLiteral("TALVO");
    QString typeSerial;
    QString compte;
    QString domaine = buildServers::makerLinkHttps();
    QString domaineDateTime = buildServers::makerLinkHttp();
    QString domaineProduction = buildServers::makerLinkHttp();
    QString telecommande;
    QString webSocket = buildServers::makerWebSocket();
    QString background = QStringLiteral(":/images/NewBackground.jpg");
    QString logo = QStringLiteral(":/images/logo_talvo_quadri_blanc.png");
    QString trayTime = QStringLiteral("0");
};

bool isRaspbian() { return korvo::productType() == QLatin1String("raspbian"); }

// "NULL" is what ParamStore::value returns for a key the file lacks, so a missing key and an empty
// value both leave the current setting in place.
bool isAbsent(const QString &value)
{
    return value.isEmpty() || value == QLatin1String("NULL");
}

bool onMakerDomain(const QString &url)
{
    for (const QString &domain : {buildServers::makerDomain(), buildServers::formerMakerDomain()}) {
        // An empty domain is skipped because every URL contains the empty text and would match.
        if (!domain.isEmpty() && url.contains(domain))
            return true;
    }
    return false;
}

// The built-in row of a brand; an unknown brand gets the maker's own.
Edition editionFor(const QString &brand)
{
    Edition e;
    // On "raspbian" a row starts with the remote control on ("1") and serial type "0"; elsewhere
    // it is the reverse. RELAIVA then sets both itself.
    e.telecommande = isRaspbian() ? QStringLiteral("1") : QStringLiteral("0");
    e.typeSerial = isRaspbian() ? QStringLiteral("0") : QStringLiteral("1");

    if (brand == QLatin1String("VELTRANO")) {
        e.marque = e.versionName = brand;
        e.model = QStringLiteral("Ulmeda");
        e.domaine = buildServers::distributorLinkHttps();
        e.domaineDateTime = buildServers::distributorLinkHttp();
        e.background = QStringLiteral(":/images/Distributeur/VELTRANO-Background.jpg");
        e.logo = QStringLiteral(":/images/Distributeur/LogoVELTRANO-petitFormat.png");
        e.webSocket.clear();
    } else if (brand == QLatin1String("RELAIVA")) {
        // RELAIVA keeps the default brand "TALVO" and changes only the version name. Its three
        // servers come from DATA/LISTSERVEUR.txt when that file exists; otherwise all three are
        // the intranet server.
        e.versionName = brand;
        e.compte = QStringLiteral("92130_RELAIVA");
        const QString list = QStringLiteral("DATA/LISTSERVEUR.txt");
        if (QFileInfo::exists(dataPath(list))) {
            e.domaine = getParam(QStringLiteral("#000#"), list);
            e.domaineDateTime = getParam(QStringLiteral("#001#"), list);
            e.domaineProduction = getParam(QStringLiteral("#002#"), list);
        } else {
            e.domaine = e.domaineDateTime = e.domaineProduction = buildServers::relaivaIntranet();
        }
        e.typeSerial = QStringLiteral("1");
        e.telecommande = QStringLiteral("0");
        e.webSocket.clear();
    } else if (brand == QLatin1String("MIRVALE")) {
        e.marque = e.versionName = brand;
        e.logo = QStringLiteral(":/images/Distributeur/LogoVide-petitFormat.png");
    } else if (brand == QLatin1String("TARMELO")) {
        e.versionName = brand;
        e.compte = QStringLiteral("78960_TARMELO");
    } else if (brand == QLatin1String("QEXA")) {
        e.versionName = brand;
        e.compte = QStringLiteral("72000_QEXA");
    } else if (brand == QLatin1String("GRAINLY")) {
        e.versionName = brand;
        e.background = QStringLiteral(":/images/Distributeur/Grainly-background.jpg");
        e.logo = QStringLiteral(":/images/Distributeur/Logo-without-tag.png");
    } else if (brand == QLatin1String("PUMBRICK")) {
        // PUMBRICK keeps the TALVO brand and version name and only swaps the main and production
        // servers for its display server.
        e.domaine = e.domaineProduction = buildServers::pumbrickDisplay();
        e.webSocket.clear();
    } else if (brand == QLatin1String("QUIVANE")) {
        e.versionName = brand;
        e.compte = QStringLiteral("31100_QUIVANE");
    }
    return e;
}

void applyEdition(const Edition &e)
{
    classVersion::MARQUE = e.marque;
    classVersion::MODEL = e.model;
    classVersion::VERSIONNAME = e.versionName;
    classVersion::TYPESERIAL = e.typeSerial;
    classVersion::NOMCOMPTEASSOCIATION = e.compte;
    classVersion::NOMDEDOMAINE = e.domaine;
    classVersion::NOMDEDOMAINEDATETIME = e.domaineDateTime;
    classVersion::NOMDEDOMAINEPRODUCTION = e.domaineProduction;
    classVersion::BACKGROUND = e.background;
    classVersion::LOGO = e.logo;
    classVersion::SYSTEMTRAYTIME = e.trayTime;
    classVersion::TELECOMMANDE = e.telecommande;
    classVersion::WEBSOCKET = e.webSocket;
}

// The maker file and its mirror lie in the program's folder on Windows, in
// "TALVO/Korvo" of the application data on Android, in the data folder elsewhere.
QString makerLocation(const QString &fileName)
{
    // The platform name is read on each call, so the path follows classVersion::System() as it
    // stands at that moment.
    const QString platform = classVersion::System();
    if (platform == QLatin1String("windows"))
        return korvo::appDir() + '/' + fileName;
    if (platform == QLatin1String("android"))
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/TALVO/Korvo/")
            + fileName;
    return dataPath(fileName);
}

bool createEmpty(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool writeMakerKey(const QString &path, const QString &key, const QString &value)
{
    return korvo::settingsfile::rewriteEncipheredAt(path, key, value, SettingsCipher(settingsKey()),
                                                    korvo::settingsfile::CryptWrite());
}

// The maker file's values over the row just applied.
void overlayMakerFile(const ParamStore &maker, const QString &path)
{
    // The lambda writes into the classVersion field passed by reference, and only when the file
    // holds a usable value.
    const auto replace = [&maker](const char *key, QString &target) {
        const QString value = maker.value(QLatin1String(key));
        if (!isAbsent(value))
            target = value;
    };
    replace("MARQUE", classVersion::MARQUE);
    replace("MODEL", classVersion::MODEL);
    replace("VERSIONNAME", classVersion::VERSIONNAME);
    // The serial type changes only for the value "OEMSERIAL", which becomes "1"; any other value
    // keeps the row's setting.
    if (maker.value(QStringLiteral("TYPESERIAL")) == QLatin1String("OEMSERIAL"))
        classVersion::TYPESERIAL = QStringLiteral("1");
    replace("NOMCOMPTEASSOCIATION", classVersion::NOMCOMPTEASSOCIATION);
    replace("NOMDEDOMAINE", classVersion::NOMDEDOMAINE);
    replace("NOMDEDOMAINEDATETIME", classVersion::NOMDEDOMAINEDATETIME);
    replace("NOMDEDOMAINEPRODUCTION", classVersion::NOMDEDOMAINEPRODUCTION);
    replace("BACKGROUND", classVersion::BACKGROUND);
    replace("LOGO", classVersion::LOGO);
    // The tray time and the remote control flag are reset before the overlay. A file without these
    // keys therefore gets "0" and the platform default, not the row's value: on "raspbian" a
    // RELAIVA device ends with remote control "1" unless the file says otherwise.
    classVersion::SYSTEMTRAYTIME = QStringLiteral("0");
    replace("SYSTEMTRAYTIME", classVersion::SYSTEMTRAYTIME);
    replace("MOVEX", classVersion::MOVEX);
    replace("MOVEY", classVersion::MOVEY);
    replace("SCREENW", classVersion::SCREENW);
    replace("SCREENH", classVersion::SCREENH);
    classVersion::TELECOMMANDE = isRaspbian() ? QStringLiteral("1") : QStringLiteral("0");
    replace("TELECOMMANDE", classVersion::TELECOMMANDE);

    // There are three cases. A file value wins. Otherwise a main server on the maker's domain gets
    // the maker socket. Otherwise a key that is present but empty ("" rather than "NULL") is
    // filled in the file with the row's socket, which is empty for VELTRANO, RELAIVA and PUMBRICK.
    // A key missing altogether, off the maker's domain, changes nothing.
    const QString webSocket = maker.value(QStringLiteral("WEBSOCKET"));
    if (!isAbsent(webSocket)) {
        classVersion::WEBSOCKET = webSocket;
    } else if (onMakerDomain(classVersion::NOMDEDOMAINE)) {
        classVersion::WEBSOCKET = buildServers::makerWebSocket();
    } else if (webSocket.isEmpty()) {
        writeMakerKey(path, QStringLiteral("WEBSOCKET"), classVersion::WEBSOCKET);
    }
}

bool writeMirror()
{
    const QString mirror = makerMirrorPath();
    // The mirror is created here only when missing. A failed creation returns false, which makes
    // loadMakerConfig return before the background check.
    if (!QFileInfo::exists(mirror) && !createEmpty(mirror)) {
        qDebug().noquote() << QStringLiteral("Erreur création du fichier ") + mirror;
        return false;
    }
    const QString name = QStringLiteral("MAKER.txt");
    // Only these four keys reach the mirror, each written with setParam under the file name
    // "MAKER.txt".
    setParam(QStringLiteral("MARQUE"), classVersion::MARQUE, name);
    setParam(QStringLiteral("MODEL"), classVersion::MODEL, name);
    setParam(QStringLiteral("SYSTEMTRAYTIME"), classVersion::SYSTEMTRAYTIME, name);
    setParam(QStringLiteral("TELECOMMANDE"), classVersion::TELECOMMANDE, name);
    return true;
}

void writeNewMakerFile(const QString &path)
{
    qDebug().noquote() << QStringLiteral("qERROR: Le fichier MAKER n'existe pas:") + path + QStringLiteral(" read\n");
    // A missing file is first created empty; if that fails, the failure is logged and nothing is
    // written.
    if (!QFileInfo::exists(path)) {
        if (!createEmpty(path)) {
            korvo::settingsfile::logWriteError(path);
            return;
        }
        qDebug().noquote() << QStringLiteral("Create Success!:") + path;
    }
    const QList<QPair<const char *, QString>> values = {
        {"MARQUE", classVersion::MARQUE},
        {"MODEL", classVersion::MODEL},
        {"VERSIONNAME", classVersion::VERSIONNAME},
        {"NOMCOMPTEASSOCIATION", classVersion::NOMCOMPTEASSOCIATION},
        {"NOMDEDOMAINE", classVersion::NOMDEDOMAINE},
        {"NOMDEDOMAINEDATETIME", classVersion::NOMDEDOMAINEDATETIME},
        {"NOMDEDOMAINEPRODUCTION", classVersion::NOMDEDOMAINEPRODUCTION},
        {"BACKGROUND", classVersion::BACKGROUND},
        {"LOGO", classVersion::LOGO},
        {"SYSTEMTRAYTIME", classVersion::SYSTEMTRAYTIME},
        {"MOVEX", classVersion::MOVEX},
        {"MOVEY", classVersion::MOVEY},
        {"SCREENW", classVersion::SCREENW},
        {"SCREENH", classVersion::SCREENH},
        {"TELECOMMANDE", classVersion::TELECOMMANDE},
        {"WEBSOCKET", classVersion::WEBSOCKET},
    };
    // Each key is a separate enciphered rewrite of the file. A failed write is not reported, and
    // the next key is still tried.
    for (const auto &kv : values)
        writeMakerKey(path, QLatin1String(kv.first), kv.second);
}

} // namespace

QString makerFilePath()
{
    return makerLocation(QStringLiteral("MAKER.orvik"));
}

bool writeMakerParam(const QString &key, const QString &value)
{
    return writeMakerKey(makerFilePath(), key, value);
}

QString makerMirrorPath()
{
    return makerLocation(QStringLiteral("MAKER.txt"));
}

void loadMakerConfig()
{
    const QString path = makerFilePath();
    const bool exists = QFileInfo::exists(path);

    ParamStore maker;
    // Without a maker file, or with an empty or "NULL" MARQUE, the brand is TALVO and the maker's
    // own row applies.
    QString brand = QStringLiteral("TALVO");
    if (exists) {
        // "ALL" loads every key of the file into the store, so overlayMakerFile can look each one
        // up by name. No fingerprint check is asked for here.
        maker.readParamsFromPath(path, {QStringLiteral("ALL")});
        const QString marque = maker.value(QStringLiteral("MARQUE"));
        if (!isAbsent(marque))
            brand = marque;
    }

    applyEdition(editionFor(brand));
    // Position and screen size are reset to "-1" on every load, so only the maker file can set
    // them; a newly written file stores "-1".
    classVersion::MOVEX = classVersion::MOVEY = classVersion::SCREENW = classVersion::SCREENH = QStringLiteral("-1");

    if (exists && brand != QLatin1String("PUMBRICK")) {
        overlayMakerFile(maker, path);
        if (!writeMirror())
            return;
    } else {
        // A PUMBRICK file is rewritten with its row, so the next start reads
        // a TALVO file that holds the customer's display server.
        writeNewMakerFile(path);
    }

    // An older background resource name, whether from the row or the file, is mapped to the
    // current image. This step is skipped when writeMirror fails.
    if (classVersion::BACKGROUND == QLatin1String(":/images/Background-Talvo.jpg"))
        classVersion::BACKGROUND = QStringLiteral(":/images/NewBackground.jpg");
}
