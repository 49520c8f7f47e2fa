/*
 * Reads and writes the device's plain settings files and turns their values into Linux system
 * files and command arguments. Values go through getParam, setParam and readValue, which maps the
 * "NULL" and "PB_OPEN" markers to an empty string, and NetworkSettings loads and saves the network
 * file key by key. The dhcpcd and wpa_supplicant texts are built by pure functions and written
 * atomically to system paths, with the pass phrase checked first. The rest parses the text output
 * of Wi-Fi scans, wpa_cli, /proc/net/wireless and xinput, and builds xrandr and xinput arguments
 * for a rotation index.
 */
#include "networkfiles.h"

#include "classversion.h"
#include "datapath.h"
#include "seams.h"
#include "settings.h"
#include "settingsfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace netfiles {

namespace {

void log(const QString &text)
{
    qDebug().noquote() << text;
}

bool isNoValue(const QString &value)
{
    return value == QLatin1String("NULL") || value == QLatin1String("PB_OPEN");
}


// Appended after any static blocks, so every generated dhcpcd.conf ends with it whatever the mode.
const char *const kDhcpcdFixedBlock =
    "# A sample configuration for dhcFpcd.\n"
    "# See dhcpcd.conf(5) for details.\n"
    "\n"
    "# Allow users of this group to interact with dhcpcd via the control socket.\n"
    "#controlgroup wheel\n"
    "\n"
    "# Inform the DHCP server of our hostname for DDNS.\n"
    "hostname\n"
    "\n"
    "# Use the hardware address of the interface for the Client ID.\n"
    "clientid\n"
    "# or\n"
    "# Use the same DUID + IAID as set in DHCPv6 for DHCPv4 ClientID as per RFC4361.\n"
    "#duid\n"
    "\n"
    "# Persist interface configuration when dhcpcd exits.\n"
    "persistent\n"
    "\n"
    "# Rapid commit support.\n"
    "# Safe to enable by default because it requires the equivalent option set\n"
    "# on the server to actually work.\n"
    "option rapid_commit\n"
    "\n"
    " # A list of options to request from the DHCP server.\n"
    "option domain_name_servers, domain_name, domain_search, host_name\n"
    "option classless_static_routes\n"
    " # Most distributions have NTP support.\n"
    "option ntp_servers\n"
    "# Respect the network MTU.\n"
    "# Some interface drivers reset when changing the MTU so disabled by default.\n"
    "#option interface_mtu\n"
    "\n"
    " # A ServerID is required by RFC2131.\n"
    "require dhcp_server_identifier\n"
    "\n"
    "# Generate Stable Private IPv6 Addresses instead of hardware based ones\n"
    "slaac private\n"
    "\n"
    "# A hook script is provided to lookup the hostname if not set by the DHCP\n"
    "# server, but it should not be run by default.\n"
    "nohook lookup-hostname\n"
    "\n";

bool writeSystemFile(const QString &shownPath, const QByteArray &bytes)
{
    // The path is logged as given and mapped with korvo::systemPath only for the write; a failed
    // atomic write is logged and gives false.
    if (!korvo::settingsfile::writeFileAtomically(korvo::systemPath(shownPath), bytes)) {
        log(QStringLiteral("qERROR: ") + shownPath + QStringLiteral(" write\n"));
        return false;
    }
    return true;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

void createWhenMissing(const QString &fileName, const QString &createdLog)
{
    const QString path = dataPath(fileName);
    // An existing file is left untouched, so its keys are never cleared; opening it write-only
    // creates it empty.
    if (QFileInfo::exists(path))
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.close();
        log(createdLog);
    }
}

QString readValue(const QString &key, const QString &fileName, bool wholeValue)
{
    QByteArray bytes;
    if (!korvo::settingsfile::readFile(dataPath(fileName), &bytes, true))
        return QString();
    QString value;
    korvo::settingsfile::lineValue(QString::fromLocal8Bit(bytes), key, wholeValue, &value);
    return isNoValue(value) ? QString() : value;
}

bool writesLinuxNetworkFiles()
{
    static const QStringList kinds = {QStringLiteral("raspbian"), QStringLiteral("raspberry3"),
                                      QStringLiteral("raspberry4"), QStringLiteral("ubuntu")};
    return kinds.contains(classVersion::System());
}

NetworkSettings NetworkSettings::load()
{
    NetworkSettings s;
    // Only the exact text "FIXE" selects fixed mode, so a missing file or key loads as DHCP;
    // likewise hidden needs exactly "TRUE".
    s.dhcp = readValue(QStringLiteral("IP_MODE"), networkFile) != QLatin1String("FIXE");
    s.address = readValue(QStringLiteral("ADRESS_IP"), networkFile);
    s.mask = readValue(QStringLiteral("ADRESS_MASK"), networkFile);
    s.gateway = readValue(QStringLiteral("ADRESS_GATEWAY"), networkFile);
    s.dns = readValue(QStringLiteral("ADRESS_DNS"), networkFile);
    s.hidden = readValue(QStringLiteral("SSIDCACHE"), networkFile) == QLatin1String("TRUE");
    s.ssid = readValue(QStringLiteral("#011#"), networkFile, true);
    s.passphrase = readValue(QStringLiteral("#012#"), networkFile, true);
    return s;
}

bool NetworkSettings::save() const
{
    createWhenMissing(networkFile, QStringLiteral("Create NETWORK.txt Success!"));
    bool ok = setParam(QStringLiteral("SSIDCACHE"), hidden ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                       networkFile);
    // Each write stands before "&& ok" so it is always attempted even after a failure; ok only
    // records whether any of them failed.
    ok = setParam(QStringLiteral("#011#"), ssid, networkFile) && ok;
    ok = setParam(QStringLiteral("#012#"), passphrase, networkFile) && ok;
    // In DHCP mode the four address keys are left as stored, so switching back to fixed mode finds
    // them again.
    if (dhcp) {
        ok = setParam(QStringLiteral("IP_MODE"), QStringLiteral("DHCP"), networkFile) && ok;
        return ok;
    }
    ok = setParam(QStringLiteral("IP_MODE"), QStringLiteral("FIXE"), networkFile) && ok;
    if (address.size() > 5) {
        ok = setParam(QStringLiteral("ADRESS_IP"), address, networkFile) && ok;
        ok = setParam(QStringLiteral("ADRESS_MASK"), mask, networkFile) && ok;
        ok = setParam(QStringLiteral("ADRESS_GATEWAY"), gateway, networkFile) && ok;
        ok = setParam(QStringLiteral("ADRESS_DNS"), dns, networkFile) && ok;
    }
    return ok;
}

void ensureScreenFile()
{
    // Checked first so an existing screen file keeps its own rotation; only a new file is seeded
    // from the command file.
    if (QFileInfo::exists(dataPath(screenFile)))
        return;
    createWhenMissing(screenFile, QStringLiteral("Create SCREEN.txt Success!"));
    // getParam's "" stands for an absent key or an unreadable file alike;
    // the rotation is copied in both cases, as an empty value.
    const QString rotation = getParam(rotationTag, commandFile);
    if (!isNoValue(rotation))
        setParam(rotationTag, rotation, screenFile);
}

bool setScreenValueWhenDifferent(const QString &tag, const QString &value)
{
    // The existence test matters because getParam gives "" for a missing file too: setting ""
    // while the file is missing would otherwise count as already done, and the file would never be
    // created.
    if (getParam(tag, screenFile) == value && QFileInfo::exists(dataPath(screenFile)))
        return true;
    return setParam(tag, value, screenFile);
}

QString cameraAddress()
{
    return readValue(QStringLiteral("IpCamera"), cameraFile);
}

bool setCameraAddress(const QString &address)
{
    createWhenMissing(cameraFile, QStringLiteral("Create Success!"));
    return setParam(QStringLiteral("IpCamera"), address, cameraFile);
}

bool isDottedIPv4(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\z"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (match.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

bool isCameraAddress(const QString &text)
{
    // The lookahead caps the whole name at 253 characters; each label holds 1 to 63 letters,
    // digits or hyphens and neither starts nor ends with a hyphen, so spaces, quotes, "=" and ";"
    // cannot pass.
    static const QRegularExpression hostName(
        QStringLiteral("^(?=.{1,253}\\z)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    static const QRegularExpression numericLastLabel(QStringLiteral("(?:^|\\.)\\d+\\z"));
    if (isDottedIPv4(text))
        return true;
    // A name ending in a number is a mistyped address ("192.168.1.300"), not a host.
    return hostName.match(text).hasMatch() && !numericLastLabel.match(text).hasMatch();
}

bool maskToPrefix(const QString &mask, QString *prefixText)
{
    for (int bits = 1; bits <= 32; ++bits) {
        const quint32 value = bits == 32 ? 0xffffffffu : ~(0xffffffffu >> bits);
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(value >> 24)
                                 .arg((value >> 16) & 0xff)
                                 .arg((value >> 8) & 0xff)
                                 .arg(value & 0xff);
        if (text == mask) {
            *prefixText = QLatin1Char('/') + QString::number(bits) + QLatin1Char('\n');
            return true;
        }
    }
    *prefixText = QStringLiteral("/24\n");
    return false;
}

QByteArray dhcpcdConfText(const StaticAddress &a)
{
    QString text;
    // The same address, prefix, gateway and DNS go into all three interface blocks; in DHCP mode,
    // or with an address of 5 characters or fewer, only the fixed block is written.
    if (!a.dhcp && a.address.size() > 5) {
        for (const char *name : {"eth0", "wlan0", "wlan1"}) {
            text += QStringLiteral("interface ") + QLatin1String(name) + QLatin1Char('\n');
            text += QStringLiteral("static ip_address=") + a.address + a.prefixText + QLatin1Char('\n');
            text += QStringLiteral("static routers=") + a.gateway + QLatin1Char('\n');
            text += QStringLiteral("static domain_name_servers=") + a.dns + QStringLiteral(" 8.8.8.8 4.2.2.1 ")
                + QLatin1Char('\n');
            text += QLatin1Char('\n');
        }
    }
    return text.toLocal8Bit() + QByteArray(kDhcpcdFixedBlock);
}

bool writeDhcpcdConf(const StaticAddress &address)
{
    return writeSystemFile(dhcpcdConfPath, dhcpcdConfText(address));
}

QString wpaFilePath(WpaFile file)
{
    switch (file) {
    case WpaFile::Main:
        return QStringLiteral("//etc/wpa_supplicant/wpa_supplicant.conf");
    case WpaFile::Wlan0:
        return QStringLiteral("//etc/wpa_supplicant/wpa_supplicant-wlan0.conf");
    case WpaFile::Wlan1:
        return QStringLiteral("//etc/wpa_supplicant/wpa_supplicant-wlan1.conf");
    }
    return QString();
}

QString wpaSsidField(const QString &ssid)
{
    // wpa_supplicant reads an unquoted ssid as hex bytes, so a name that cannot stand inside
    // quotes is written that way: a"b becomes 612262.
    if (ssid.contains(QLatin1Char('"')) || ssid.contains(QLatin1Char('\\')) || hasControlCharacter(ssid))
        return QString::fromLatin1(ssid.toUtf8().toHex());
    return QLatin1Char('"') + ssid + QLatin1Char('"');
}

bool passphraseAcceptable(const QString &passphrase)
{
    // An empty pass phrase is acceptable; wpaSupplicantText then writes an open network with
    // key_mgmt=NONE.
    return !passphrase.contains(QLatin1Char('"')) && !hasControlCharacter(passphrase);
}

QByteArray wpaSupplicantText(WpaFile file, const QString &ssid, bool hidden, const QString &passphrase)
{
    // Only the main file gets the DIR= form with the netdev group; the per-interface files point
    // at /run/wpa_supplicant.
    QString text = file == WpaFile::Main
        ? QStringLiteral("ctrl_interface=DIR=/var/run/wpa_supplicant GROUP=netdev \r\n")
        : QStringLiteral("ctrl_interface=/run/wpa_supplicant \r\n");
    text += QStringLiteral("update_config=1 \r\n");
    text += QStringLiteral("country=FR \r\n");
    text += QStringLiteral(" \r\n");
    text += QStringLiteral("network={ \r\n");
    text += QStringLiteral("\r\n");
    text += QStringLiteral("ssid=") + wpaSsidField(ssid) + QStringLiteral("\r\n");
    if (hidden)
        text += QStringLiteral("scan_ssid=1\r\n");
    if (!passphrase.isEmpty())
        text += QStringLiteral("psk=\"") + passphrase + QStringLiteral("\"\r\n");
    else
        text += QStringLiteral("key_mgmt=NONE\r\n");
    text += QStringLiteral(" \r\n");
    text += QStringLiteral("} \r\n");
    text += QStringLiteral("\r\n");
    return text.toUtf8();
}

bool writeWpaSupplicant(WpaFile file, const QString &ssid, bool hidden, const QString &passphrase)
{
    const QString shown = wpaFilePath(file);
    // The check runs before anything is written, so a refused pass phrase leaves every file as it
    // was.
    if (!passphraseAcceptable(passphrase)) {
        // A quote or a line break would end the value early and add lines.
        log(QStringLiteral("qERROR: ") + shown + QStringLiteral(" write: mot de passe refusé (caractère interdit)\n"));
        return false;
    }
    if (!writeSystemFile(shown, wpaSupplicantText(file, ssid, hidden, passphrase)))
        return false;
    // A Wlan0 write removes nothing; the result of the removal is not checked and does not change
    // the return value.
    if (file == WpaFile::Main)
        QFile::remove(korvo::systemPath(wpaFilePath(WpaFile::Wlan0)));
    else if (file == WpaFile::Wlan1)
        QFile::remove(korvo::systemPath(wpaFilePath(WpaFile::Main)));
    return true;
}

QString decodeSsidEscapes(const QString &text)
{
    // Runs of \xHH escapes are gathered and decoded together, so characters
    // of three or four UTF-8 bytes come out whole.
    static const QRegularExpression escape(QStringLiteral("\\\\x([0-9A-Fa-f]{2})"));
    QString out;
    int i = 0;
    // Text without escapes is copied one character at a time; "\xc3\xa9" is gathered into two
    // bytes and becomes the single character é, where decoding each escape alone would give two
    // wrong characters.
    while (i < text.size()) {
        QByteArray bytes;
        int j = i;
        for (;;) {
            // The anchored match must start exactly at j, so a run ends at the first character
            // that is not another escape.
            const QRegularExpressionMatch m = escape.match(text, j, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchoredMatchOption);
            if (!m.hasMatch())
                break;
            bytes.append(char(m.captured(1).toInt(nullptr, 16)));
            j = m.capturedEnd();
        }
        if (bytes.isEmpty()) {
            out += text.at(i);
            ++i;
        } else {
            out += QString::fromUtf8(bytes);
            i = j;
        }
    }
    return out;
}

bool parseSsidScan(const QString &output, QStringList *names)
{
    QString text = output;
    // Quotes and line ends are removed before decoding, so everything between two markers becomes
    // one name, and any other text in the output joins the name before it.
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text = decodeSsidEscapes(text);
    names->clear();
    const QString marker = QStringLiteral("ESSID:");
    const int first = text.indexOf(marker);
    // With no marker, names stays empty and the result only tells whether the output held anything
    // besides blanks.
    if (first < 0)
        return !text.trimmed().isEmpty();
    // What stands before the first marker is no name; every part after it is.
    const QStringList parts = text.mid(first + marker.size()).split(marker);
    for (const QString &part : parts) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names->append(name);
    }
    return true;
}

QString wpaState(const QString &output)
{
    const int at = output.indexOf(QLatin1String("wpa_state"));
    if (at < 0)
        return QString();
    // "wpa_state" has 9 characters and the tenth one skipped is the "=", so "wpa_state=COMPLETED"
    // gives "COMPLETED".
    const int start = at + 10;
    const int end = output.indexOf(QLatin1Char('\n'), start);
    return (end < 0 ? output.mid(start) : output.mid(start, end - start)).remove(QLatin1Char('\r'));
}

bool signalPercent(const QString &output, const QString &interfaceName, int *percent)
{
    const int at = output.indexOf(interfaceName);
    if (at < 0)
        return false;
    bool ok = false;
    // The two characters 14 places after the start of the interface name are read as the quality;
    // unreadable ones give 0% but still true. Scaling: 70 gives int(100.1) = 100, 35 gives 50.
    const int quality = output.mid(at + 14, 2).trimmed().toInt(&ok);
    *percent = ok ? int(quality * 1.43) : 0;
    return true;
}

QStringList slavePointerEntries(const QString &listing)
{
    log(QStringLiteral("getSlavePointers"));
    QStringList entries;
    const QString idMarker = QStringLiteral("\tid=");
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        // Both words may appear anywhere in the line; a matching line with no tab-preceded "id="
        // is logged and then skipped.
        if (!line.contains(QLatin1String("slave")) || !line.contains(QLatin1String("pointer")))
            continue;
        log(line);
        const int idAt = line.indexOf(idMarker);
        if (idAt < 0)
            continue;
        const int idStart = idAt + idMarker.size();
        const int tab = line.indexOf(QLatin1Char('\t'), idStart);
        const QString id = (tab < 0 ? line.mid(idStart) : line.mid(idStart, tab - idStart)).trimmed();
        // Six characters of tree drawing before the name and three after
        // the spaces are removed: xinput's box-drawing signs read as Latin-1.
        QString name = idAt > 6 ? line.mid(6, idAt - 6) : QString();
        name.remove(QLatin1Char(' '));
        name = name.mid(3);
        entries << name + QStringLiteral(" (id=") + id + QLatin1Char(')');
    }
    return entries;
}

QString touchIdOfEntry(const QString &entry)
{
    static const QRegularExpression id(QStringLiteral("id=(\\d+)"));
    const QRegularExpressionMatch m = id.match(entry);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("0");
}

QStringList rotationArguments(int index)
{
    static const char *const names[] = {"normal", "right", "inverted", "left"};
    // Any index outside 1 to 3, negatives included, falls back to normal; the output name is
    // fixed.
    const char *name = index >= 1 && index <= 3 ? names[index] : names[0];
    return {QStringLiteral("--output"), QStringLiteral("HDMI-1"), QStringLiteral("--rotate"), QLatin1String(name)};
}

QStringList touchMatrixArguments(const QString &touchId, int index)
{
    static const char *const matrices[] = {"1 0 0 0 1 0 0 0 1", "0 1 0 -1 0 1 0 0 1", "-1 0 1 0 -1 1 0 0 1",
                                           "0 -1 1 1 0 0 0 0 1"};
    const char *matrix = index >= 1 && index <= 3 ? matrices[index] : matrices[0];
    QStringList args = {QStringLiteral("set-prop"), touchId, QStringLiteral("Coordinate Transformation Matrix")};
    // The nine numbers go in as nine separate arguments after the property name, indexed like
    // rotationArguments.
    args += QString::fromLatin1(matrix).split(QLatin1Char(' '));
    return args;
}

bool isNumber(const QString &text)
{
    // Only ASCII 0 to 9 count, so signs, spaces and other digits fail.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace netfiles
