#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The device's network, screen and camera settings files and the Linux
// network files written from them. The set-up screen and the local command
// server both read and write these, so they live here, apart from any widget.
namespace netfiles {

inline const QString networkFile = QStringLiteral("DATA/NETWORK.txt");
inline const QString screenFile = QStringLiteral("DATA/SCREEN.txt");
inline const QString cameraFile = QStringLiteral("DATA/IVREL.txt");
inline const QString commandFile = QStringLiteral("DATA/COMMAND.txt");

// Tags of DATA/SCREEN.txt.
inline const QString rotationTag = QStringLiteral("#300#");
inline const QString touchIndexTag = QStringLiteral("#301#");
inline const QString touchIdTag = QStringLiteral("#302#");
inline const QString soundTag = QStringLiteral("#400#");
inline const QString widthTag = QStringLiteral("#LARGEUR#");
inline const QString heightTag = QStringLiteral("#HAUTEUR#");

// A value of a plain settings file; "" for an absent key, "NULL", "PB_OPEN"
// or an unreadable file. Keys read whole (wholeValue) keep an "=" inside the
// value, which a network name or pass phrase may hold.
QString readValue(const QString &key, const QString &fileName, bool wholeValue = false);

// Creates a plain settings file empty before its first key, logging
// `createdLog`; a failure is silent (setParam creates the file itself).
void createWhenMissing(const QString &fileName, const QString &createdLog);

// True on the kinds whose network files this program writes.
bool writesLinuxNetworkFiles();

// DATA/NETWORK.txt.
struct NetworkSettings {
    bool dhcp = true;    // IP_MODE other than "FIXE"
    QString address;
    QString mask;
    QString gateway;
    QString dns;
    bool hidden = false; // SSIDCACHE "TRUE"
    QString ssid;        // #011#
    QString passphrase;  // #012#, never logged

    static NetworkSettings load();
    // Writes the keys of a save in their order; in fixed mode the four
    // addresses only when the address text is longer than 5 characters.
    bool save() const;
};

// DATA/SCREEN.txt. Creates the file when missing and copies the rotation of
// DATA/COMMAND.txt into it.
void ensureScreenFile();
// Sets a screen tag when its stored value differs.
bool setScreenValueWhenDifferent(const QString &tag, const QString &value);

// DATA/IVREL.txt: the audience camera address ("" when not set).
QString cameraAddress();
bool setCameraAddress(const QString &address);

// Four decimal numbers of 0 to 255 joined by dots.
bool isDottedIPv4(const QString &text);
// What the camera client can connect to: a dotted IPv4 address or a DNS host
// name (letters, digits and "-" in labels joined by dots). Nothing that could
// end a settings value or split a command line gets through.
bool isCameraAddress(const QString &text);

// The prefix text ("/n\n") of one of the 32 contiguous masks given as exact
// text; anything else gives "/24\n" and false.
bool maskToPrefix(const QString &mask, QString *prefixText);

// The dhcpcd configuration: three static blocks (eth0, wlan0, wlan1) for a
// fixed address whose text is longer than 5 characters, then the fixed block.
struct StaticAddress {
    bool dhcp = true;
    QString address;
    QString prefixText; // from maskToPrefix, line end included
    QString gateway;
    QString dns;
};
QByteArray dhcpcdConfText(const StaticAddress &address);
inline const QString dhcpcdConfPath = QStringLiteral("//etc/dhcpcd.conf");
bool writeDhcpcdConf(const StaticAddress &address);

// The three wpa_supplicant files.
enum class WpaFile { Main, Wlan0, Wlan1 };
QString wpaFilePath(WpaFile file);
// A network name as written after "ssid=": quoted, or as unquoted hex when
// it holds a double quote, a backslash or a control character.
QString wpaSsidField(const QString &ssid);
// A pass phrase that can stand between double quotes in the file.
bool passphraseAcceptable(const QString &passphrase);
QByteArray wpaSupplicantText(WpaFile file, const QString &ssid, bool hidden, const QString &passphrase);
// Writes the file, then deletes the one it replaces (Main: the wlan0 file,
// Wlan1: the main file). False, nothing deleted, when it cannot be written
// or the pass phrase cannot be written safely.
bool writeWpaSupplicant(WpaFile file, const QString &ssid, bool hidden, const QString &passphrase);

// Wi-Fi scan output: byte escapes decoded, then the names after each "ESSID:".
QString decodeSsidEscapes(const QString &text);
// False when the output held nothing at all to split.
bool parseSsidScan(const QString &output, QStringList *names);

// wpa_cli status: the text after "wpa_state=" up to the line end.
QString wpaState(const QString &output);
// /proc/net/wireless: link quality of the interface in percent; false when
// the interface is not listed.
bool signalPercent(const QString &output, const QString &interfaceName, int *percent);

// xinput list: the slave pointers as "Name (id=N)".
QStringList slavePointerEntries(const QString &listing);
// The id of an entry, "0" without one.
QString touchIdOfEntry(const QString &entry);

// xrandr and xinput arguments for a rotation index (0 normal, 1 right,
// 2 inverted, 3 left).
QStringList rotationArguments(int index);
QStringList touchMatrixArguments(const QString &touchId, int index);

// Digits only, not empty: a screen size or an xinput id.
bool isNumber(const QString &text);

} // namespace netfiles
