#pragma once

#include <QString>
#include <QStringList>

// The system-update descriptor "update.qo" and the rules that decide whether
// one of its entries concerns this device. Shared by the player and the
// companion service, which run the same search.
namespace systemupdate {

// The update server's base address (HTTPS, without "zembo/"): one device
// setting that the player and the companion service share.
QString updateServerBase();

// Platform folder on the update server ("UPDATE_SYST_UBUNTU"...); empty for
// a platform that has no system updates.
QString platformFolder(const QString &system);
// base + "zembo/" + folder + "/update.qo"; empty for such a platform.
QString descriptorUrl(const QString &base, const QString &system);

struct Entry
{
    QString serials;   // MSERIALn
    QString version;   // MVERSIONn
    QString brand;     // MBRANDn
    QString checksum;  // MCSn
    QString infoLink;  // MLINKINFOn
    QString textLink;  // MLINKINFOTXTn
    QString link;      // MLINKn
};

struct Descriptor
{
    int count = 0; // MINDEX as read; only 1 to 10 are searched
    QList<Entry> entries; // entries 1..count when count is in range
};

// Reads the enciphered descriptor (a file name relative to the data folder),
// keys matched as whole words. An unreadable file gives count 0.
Descriptor readDescriptor(const QString &fileName);

// Whether one MSERIAL value names the serial: "ALL" is not handled here;
// ";"-separated items, each a serial number or a range a-b (bounds included).
bool serialListMatches(const QString &value, const QString &serial);

// The entry found: 1..count, -1 when the serial is not concerned, 0 when the
// descriptor holds no usable count. The last matching list wins; "ALL"
// counts only while no earlier entry has matched or failed.
int selectEntry(const Descriptor &descriptor, const QString &serial);

// A version as a number of thousandths: "V" removed, cut after the third
// decimal ("V1.105" -> 1105, "V1.1" -> 1100). Unreadable: 0.
qint64 versionNumber(const QString &version);
// True when the offered version is newer than the installed one.
bool isNewer(const QString &installed, const QString &offered);
// Brand check: the device's brand contains the entry's brand (case-sensitive).
bool brandMatches(const QString &deviceBrand, const QString &entryBrand);

// The file name an update link from the management server is stored and
// run under: the decoded last part of its URL path, as the transfer worker
// names the download. Empty when the link is refused: not an https URL with a
// host, or no usable file name (none, "..", a slash or backslash once decoded).
// The command that accepts a link and the update that runs it both ask this.
QString linkFileName(const QString &link);

// A package link is fetched and run only from the update server itself:
// https, and the same host and port as the base address.
bool linkOnUpdateServer(const QString &link, const QString &base);
// The search's package link (MLINK) against the update server's base
// address; a refused link is logged. The player and the companion service
// both ask this before they fetch a package.
bool packageLinkAccepted(const QString &link);

} // namespace systemupdate
