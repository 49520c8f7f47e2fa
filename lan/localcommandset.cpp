/*
 * Runs the letters of the local command protocol: `run` sends each letter with its data either to
 * a getter that builds a fixed-width text reply or to a setter that cuts fixed-width fields out of
 * the request and writes settings files. Every reply goes back through the `Reply` callback given
 * to the constructor, tagged with the request's letter. The getters read `m_state`, which other
 * code fills, and the box store, which `loadBox` reads again before G and H. The paged letters A,
 * B, C and E move the indexes kept in `m_state`. A setter checks all of its fields before writing
 * any, so a refused request writes nothing. For S, T, U, V, W and X the empty reply goes out
 * before the save or reboot signal.
 */
#include "localcommandset.h"

#include "classversion.h"
#include "datapath.h"
#include "makerconfig.h"
#include "networkfiles.h"
#include "settings.h"
#include "settingsfile.h"

#include <QDebug>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>

namespace {

// A path relative to the data folder, used through `dataPath`: `loadBox` reads it, `setSystem`
// writes the serial and account to it, and V deletes it.
const QString boxFile = QStringLiteral("DATA/BOX.orvik");
const QString prefix = QStringLiteral("classTcpServer-->");

void log(const QString &text)
{
    qDebug().noquote() << text;
}

// Reply fields are padded by characters and never cut.
QString padded(const QString &text, int width)
{
    // With truncation off, a value longer than its width is kept whole and pushes every later
    // field to the right. For example, "ABC" at width 5 gives "ABC  ", and a 12-character serial
    // in a 10-wide field stays 12 characters long.
    return text.leftJustified(width, QLatin1Char(' '), false);
}

// Request fields are cut by bytes; a field beyond the data is empty.
QByteArray fieldBytes(const QByteArray &data, int pos, int width)
{
    // A field that starts inside the data but runs past its end gives the shorter tail. For
    // example, with 95 bytes of data, the field at 90 of width 40 gives 5 bytes.
    return pos >= data.size() ? QByteArray() : data.mid(pos, width);
}

QString textField(const QByteArray &data, int pos, int width)
{
    return QString::fromUtf8(fieldBytes(data, pos, width));
}

// Decimal; anything that is not a number reads as 0.
int number(const QByteArray &bytes)
{
    bool ok = false;
    // Spaces are trimmed first, so " 07" reads as 7 and "-1" as -1.
    const int value = QString::fromUtf8(bytes).trimmed().toInt(&ok);
    return ok ? value : 0;
}

int numberField(const QByteArray &data, int pos, int width)
{
    return number(fieldBytes(data, pos, width));
}

QString zeroPadded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// A value of a plain settings file; "NULL" for an absent key or file, as the
// peers know it.
QString plainValue(const QString &key, const QString &fileName, bool wholeValue = false)
{
    // Gives "NULL" when the file can't be read or the key isn't found in it; `wholeValue` is
    // passed straight to the line parser.
    QByteArray bytes;
    QString value;
    if (!korvo::settingsfile::readFile(dataPath(fileName), &bytes, true)
        || !korvo::settingsfile::lineValue(QString::fromLocal8Bit(bytes), key, wholeValue, &value))
        return QStringLiteral("NULL");
    return value;
}

bool isOptionalAddress(const QString &text)
{
    // An empty field is accepted and is written as an empty value.
    return text.isEmpty() || netfiles::isDottedIPv4(text);
}

// J answers "NULL" for a screen key that DATA/SCREEN.txt lacks, and a remote
// control sends it back as it got it: stored as "NULL", it reads as no value.
bool isAbsentValue(const QString &text)
{
    return text.isEmpty() || text == QLatin1String("NULL");
}

// Settings lines are KEY="value": a double quote would end the value early.
bool anyQuote(const QStringList &values)
{
    for (const QString &value : values) {
        if (value.contains(QLatin1Char('"')))
            return true;
    }
    return false;
}

// The next entry of a paged list, or "END" (and back to the first entry).
QString page(const QStringList &list, int &index)
{
    // An empty list answers "END" each time and leaves the index alone. With two entries, four
    // calls give the first entry, the second, "END" (with the index set back to 0), then the first
    // entry again.
    if (list.isEmpty())
        return QStringLiteral("END");
    if (index < list.size())
        return list.at(index++);
    index = 0;
    return QStringLiteral("END");
}

} // namespace

LocalCommandSet::LocalCommandSet(Reply reply, QObject *parent)
    : QObject(parent)
    , m_reply(std::move(reply))
{
}

bool LocalCommandSet::playerLettersAllowed(const QString &mode)
{
    // Compared as text, "2" to "5" pass while "", "1" and also "10" are refused, since '1' sorts
    // before '2'.
    return mode.compare(QLatin1String("2")) >= 0;
}

void LocalCommandSet::run(char letter, const QByteArray &data)
{
    const auto reply = [this, letter](const QString &text) { m_reply(letter, text.toUtf8()); };
    const QString request = QString::fromUtf8(data);

    // A letter with no case here gets no reply at all.
    switch (letter) {
    case 'G':
        reply(QString::fromUtf8(boxIdentity()));
        return;
    case 'H':
        reply(QString::fromUtf8(systemInformation()));
        return;
    case 'I': {
        const QString text = QString::fromUtf8(addressSettings());
        log(prefix + QStringLiteral("GetParameters:") + text);
        reply(text);
        return;
    }
    case 'J':
        reply(QString::fromUtf8(wifiAndScreenSettings()));
        return;
    case 'L': {
        const QString text = QString::fromUtf8(scentStatus());
        log(prefix + QStringLiteral("GetStatusOlfactif:") + text);
        reply(text);
        return;
    }
    case 'F':
        reply(QString::fromUtf8(supportRequest()));
        return;
    case 'D':
        reply(QString::fromUtf8(boxStatus()));
        return;
    case 'A':
    case 'B':
    case 'C':
    case 'E':
        reply(QString::fromUtf8(nextPage(letter, data)));
        return;
    case 'S':
        netfiles::createWhenMissing(netfiles::networkFile, QStringLiteral("Create NETWORK.txt Success!"));
        log(prefix + QStringLiteral("SetParameters:") + request);
        // 90 bytes is the five address fields (10 + 4 × 20). A shorter request writes nothing, but
        // it still gets the empty reply and the save signal.
        if (data.size() >= 90) {
            log(QStringLiteral("SetParameters=") + request);
            setAddressSettings(data);
        }
        reply(QString());
        emit signalSaveNetworkConfig();
        return;
    case 'T':
        // Carries the Wi-Fi pass phrase: never logged.
        log(prefix + QStringLiteral("SetParameters2:"));
        // 180 bytes is 5 + 50 + 100 + 5 + 10 + 10, the same layout that J sends.
        if (data.size() >= 180) {
            log(QStringLiteral("SetParameters="));
            setWifiAndScreenSettings(data);
        }
        reply(QString());
        emit signalSaveNetworkConfig();
        return;
    case 'U':
        log(prefix + QStringLiteral("SetSystem:") + request);
        // 90 bytes covers serial, account, domain and camera (10 + 20 + 40 + 20). The WebSocket
        // field is optional and runs up to byte 130.
        if (data.size() >= 90) {
            log(QStringLiteral("SetSystem=") + request);
            setSystem(data);
        }
        reply(QString());
        emit rebootRequested();
        return;
    case 'V':
        log(prefix + QStringLiteral("ResetSystem"));
        // Once the file is gone, the next `loadBox` fails and clears the store, so G answers blank
        // box fields until the file is written again.
        QFile::remove(dataPath(boxFile));
        reply(QString());
        emit rebootRequested();
        return;
    case 'W':
        log(prefix + QStringLiteral("ActiveDebug"));
        QFile::remove(dataPath(QStringLiteral("DebugActif.txt")));
        reply(QString());
        emit rebootRequested();
        return;
    case 'X':
        log(prefix + QStringLiteral("ActiveReboot"));
        reply(QString());
        emit rebootRequested();
        return;
    case 'K':
    case 'Y':
    case 'R':
    case 'Z':
        // A refused player letter gets no reply at all, unlike the other letters.
        if (!playerLettersAllowed(classVersion::Telecommande()))
            return;
        if (letter == 'K')
            synchronise(data);
        else if (letter == 'Z')
            actions(data);
        else
            playlistCommand(letter, data);
        // For these letters the empty reply goes out after the signals the handler has emitted.
        reply(QString());
        return;
    default:
        return;
    }
}

const ParamStore &LocalCommandSet::loadBox()
{
    // A failed load keeps the last table: a deleted box file must read as absent.
    if (!m_box.loadParams(boxFile, {QStringLiteral("ALL")}))
        m_box = ParamStore();
    return m_box;
}

QByteArray LocalCommandSet::boxIdentity()
{
    loadBox();
    const auto box = [this](const char *key) { return m_box.value(QLatin1String(key)); };
    // A name of 40 characters or more becomes 37 characters plus "...", which fills its 40-wide
    // field exactly. For example, a 45-character name becomes 40 characters, while a 39-character
    // name is left as it is.
    QString name = classVersion::NomPlayer();
    if (name.size() >= 40)
        name = name.left(37) + QStringLiteral("...");
    // With no field overflowing, the layout is 220 characters (10+20+20+20+10+10+10+40+40+40),
    // followed by the remote-control mode text.
    const QString text = padded(box("NUMEROSERIE"), 10) + padded(box("ACCOUNT"), 20) + padded(box("MARQUE"), 20)
                         + padded(box("MODELE"), 20) + padded(box("VERSION"), 10) + padded(box("CODE AGENCE"), 10)
                         + padded(box("SHORTCODE"), 10) + padded(classVersion::NomCompteAssociation(), 40)
                         + padded(classVersion::NomDeDomaine(), 40) + padded(name, 40)
                         + classVersion::Telecommande();
    log(prefix + QStringLiteral("GetInformation:") + text);
    return text.toUtf8();
}

QByteArray LocalCommandSet::systemInformation()
{
    loadBox();

    // Keeps the last IPv4 address found on a running, non-loopback interface, skipping 169.254
    // link-local addresses and logging each candidate. With no such address, `ip` stays empty.
    const auto interfaces = QNetworkInterface::allInterfaces();
    QString ip;
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QString address = entry.ip().toString();
            if (address.startsWith(QLatin1String("169.254.")))
                continue;
            log(address);
            ip = address;
        }
    }
    QString mac;
    QString netmask;
    // Looks through every interface, loopback and stopped ones included, for the entry whose
    // address equals `ip`, and takes that interface's MAC and the entry's netmask. When `ip` is
    // empty, both stay empty.
    for (const QNetworkInterface &interface : interfaces) {
        log(QStringLiteral("Interface: ") + interface.hardwareAddress() + QLatin1Char('\n'));
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (!ip.isEmpty() && entry.ip().toString() == ip) {
                mac = interface.hardwareAddress();
                netmask = entry.netmask().toString();
            }
        }
    }
    log(QStringLiteral("Localhost name: ") + QHostInfo::localHostName());
    log(QStringLiteral("IP = ") + ip);
    log(QStringLiteral("MAC = ") + mac);
    log(QStringLiteral("Netmask = ") + netmask);

    // The layout is five 20-wide fields and two 40-wide ones, 180 characters in all when nothing
    // overflows.
    const QString text = padded(classVersion::System(), 20) + padded(ip, 20) + padded(mac, 20)
                         + padded(netmask, 20) + padded(plainValue(QStringLiteral("IpCamera"), netfiles::cameraFile), 20)
                         + padded(classVersion::NomDeDomaineProduction(), 40) + padded(classVersion::WebSocket(), 40);
    log(prefix + QStringLiteral("GetInformation2:") + text);
    return text.toUtf8();
}

QByteArray LocalCommandSet::addressSettings() const
{
    const QString &file = netfiles::networkFile;
    // The layout is 10 + 4 × 20 = 90 characters, the same offsets that `setAddressSettings` reads
    // for S.
    const QString text = padded(plainValue(QStringLiteral("IP_MODE"), file), 10)
                         + padded(plainValue(QStringLiteral("ADRESS_IP"), file), 20)
                         + padded(plainValue(QStringLiteral("ADRESS_MASK"), file), 20)
                         + padded(plainValue(QStringLiteral("ADRESS_GATEWAY"), file), 20)
                         + padded(plainValue(QStringLiteral("ADRESS_DNS"), file), 20);
    return text.toUtf8();
}

QByteArray LocalCommandSet::wifiAndScreenSettings() const
{
    // Network names and pass phrases may hold "=": read whole.
    const QString head = padded(plainValue(QStringLiteral("SSIDCACHE"), netfiles::networkFile), 5)
                         + padded(plainValue(QStringLiteral("#011#"), netfiles::networkFile, true), 50);
    const QString passphrase = padded(plainValue(QStringLiteral("#012#"), netfiles::networkFile, true), 100);
    const QString tail = padded(plainValue(netfiles::rotationTag, netfiles::screenFile), 5)
                         + padded(plainValue(netfiles::widthTag, netfiles::screenFile), 10)
                         + padded(plainValue(netfiles::heightTag, netfiles::screenFile), 10);
    log(prefix + QStringLiteral("GetParameters2:") + head + tail);
    return (head + passphrase + tail).toUtf8();
}

QByteArray LocalCommandSet::scentStatus() const
{
    const LocalCommandState &s = m_state;
    // The layout is 20 + 20 + 40 + 4 + 4 = 88 characters.
    return (padded(s.capsuleId, 20) + padded(s.fragranceId, 20) + padded(s.fragranceName, 40) + padded(s.current, 4)
            + padded(s.end, 4))
        .toUtf8();
}

QByteArray LocalCommandSet::supportRequest()
{
    // The code takes two characters: -1 gives "-1" and 0 gives "0 ", followed by the URL. Both are
    // then reset, so a second F answers "0 " with no URL, even after a -1, until the state is set
    // again.
    const QString text = padded(QString::number(m_state.supportCode), 2) + m_state.supportUrl;
    m_state.supportCode = 0;
    m_state.supportUrl.clear();
    return text.toUtf8();
}

QByteArray LocalCommandSet::boxStatus()
{
    LocalCommandState &s = m_state;
    const auto playlistText = [](int value) {
        // A playlist outside 0..99 is sent as "-1" (7 gives "07", 120 gives "-1"). A slide is "-1"
        // only when it is exactly -1.
        return value >= 0 && value <= 99 ? zeroPadded(value, 2) : QStringLiteral("-1");
    };
    const auto slideText = [](int value) { return value == -1 ? QStringLiteral("-1") : zeroPadded(value, 2); };
    const QString flag = s.updateFlag ? QStringLiteral("1") : QStringLiteral("0");
    // With every value in range, the layout is 38 characters: 1+2+2+8+1+1+1+3+3+3+2+2+8+1.
    const QString text = flag + playlistText(s.playlist) + slideText(s.slide) + zeroPadded(s.elapsedMs, 8)
                         + QString::number(s.playPause) + QString::number(s.standby)
                         + QString::number(s.fragranceState) + zeroPadded(s.volume, 3)
                         + zeroPadded(s.fragranceLevel, 3) + zeroPadded(s.luminosity, 3)
                         + playlistText(s.musicPlaylist) + slideText(s.musicSlide) + zeroPadded(s.musicElapsedMs, 8)
                         + QString::number(s.musicPlayPause);
    // The flag is cleared only after the text has been built, so just this one reply carries "1",
    // and the log line below already shows 0.
    if (s.updateFlag) {
        log(QStringLiteral("Demande d'une mise à jour au clients connectés") + QString(41, QLatin1Char('!'))
            + QStringLiteral("=1"));
        s.updateFlag = false;
    }
    log(QStringLiteral("---------------------------------"));
    log(QStringLiteral("          m_miseAjour=") + QString::number(int(s.updateFlag)));
    log(QStringLiteral("     m_NumeroPlaylist=") + QString::number(s.playlist));
    log(QStringLiteral("     m_NumeroAffiches=") + QString::number(s.slide));
    log(QStringLiteral("        m_TempsEcoule=") + QString::number(s.elapsedMs));
    log(QStringLiteral("          m_playPause=") + QString::number(s.playPause));
    log(QStringLiteral("             m_volume=") + QString::number(s.volume));
    return text.toUtf8();
}

QByteArray LocalCommandSet::nextPage(char letter, const QByteArray &data)
{
    LocalCommandState &s = m_state;
    QString text;
    switch (letter) {
    case 'A':
        text = page(s.messages, s.indexA);
        log(prefix + QStringLiteral("TestConnexion:") + text);
        break;
    case 'E':
        text = page(s.networkNames, s.indexE);
        log(prefix + QStringLiteral("GetSsid:") + text);
        break;
    case 'B':
        // Asking for playlist names starts slide paging over, and a C request likewise starts name
        // paging over.
        s.indexC = 0;
        if (s.playlistNames.isEmpty()) {
            text = QStringLiteral("END");
        } else if (s.indexB < s.playlistNames.size()) {
            const int i = s.indexB++;
            // A name with no priority at the same index is padded to 60 characters, so the entry
            // keeps the same 60-character width.
            text = i < s.playlistPriorities.size()
                       ? padded(s.playlistNames.at(i), 50) + padded(s.playlistPriorities.at(i), 10)
                       : padded(s.playlistNames.at(i), 60);
        } else {
            text = QStringLiteral("END");
            s.indexB = 0;
            s.indexC = 0;
        }
        log(prefix + QStringLiteral("GetPlaylistName:") + text);
        break;
    case 'C': {
        s.indexB = 0;
        // A missing or non-numeric playlist number reads as 0. A number with no slide list gives
        // an empty list, which answers "END".
        const int playlist = numberField(data, 0, 2);
        const QStringList slides = playlist >= 0 && playlist < s.slideLists.size() ? s.slideLists.at(playlist)
                                                                                  : QStringList();
        text = page(slides, s.indexC);
        log(prefix + QStringLiteral("GetSlide:") + text);
        break;
    }
    default:
        break;
    }
    return text.toUtf8();
}

void LocalCommandSet::setAddressSettings(const QByteArray &data)
{
    const QStringList keys = {QStringLiteral("IP_MODE"), QStringLiteral("ADRESS_IP"), QStringLiteral("ADRESS_MASK"),
                              QStringLiteral("ADRESS_GATEWAY"), QStringLiteral("ADRESS_DNS")};
    const QStringList values = {textField(data, 0, 10).simplified(), textField(data, 10, 20).simplified(),
                                textField(data, 30, 20).simplified(), textField(data, 50, 20).simplified(),
                                textField(data, 70, 20).simplified()};
    bool acceptable = !anyQuote(values);
    // Starts at 1: the IP mode isn't checked as an address, but each of the four addresses must be
    // empty or dotted IPv4.
    for (int i = 1; i < values.size(); ++i)
        acceptable = acceptable && isOptionalAddress(values.at(i));
    if (!acceptable) {
        log(prefix + QStringLiteral("SetParameters: adresses refusées, rien n'est écrit"));
        return;
    }
    // Reached only when every value has passed.
    for (int i = 0; i < keys.size(); ++i)
        setParam(keys.at(i), values.at(i), netfiles::networkFile);
}

void LocalCommandSet::setWifiAndScreenSettings(const QByteArray &data)
{
    const QString hidden = textField(data, 0, 5).simplified();
    const QString ssid = textField(data, 5, 50).simplified();
    const QString passphrase = textField(data, 55, 100).simplified();
    const QString rotation = textField(data, 155, 5).simplified();
    const QString width = textField(data, 160, 10).simplified();
    const QString height = textField(data, 170, 10).simplified();

    // Rotation must be a single digit 0–3, and width and height one to five digits, unless the
    // value is empty or "NULL". For example, "1920" passes, "1920px" is refused and "NULL" passes.
    // The hidden flag, network name and pass phrase are only checked for quotes.
    static const QRegularExpression size(QStringLiteral("^\\d{1,5}$"));
    static const QRegularExpression rotationIndex(QStringLiteral("^[0-3]$"));
    const auto acceptable = [](const QRegularExpression &form, const QString &value) {
        return isAbsentValue(value) || form.match(value).hasMatch();
    };
    if (anyQuote({hidden, ssid, passphrase, rotation, width, height}) || !acceptable(rotationIndex, rotation)
        || !acceptable(size, width) || !acceptable(size, height)) {
        log(prefix + QStringLiteral("SetParameters2: valeurs refusées, rien n'est écrit"));
        return;
    }
    setParam(QStringLiteral("SSIDCACHE"), hidden, netfiles::networkFile);
    setParam(QStringLiteral("#011#"), ssid, netfiles::networkFile);
    setParam(QStringLiteral("#012#"), passphrase, netfiles::networkFile);
    setParam(netfiles::rotationTag, rotation, netfiles::screenFile);
    setParam(netfiles::widthTag, width, netfiles::screenFile);
    setParam(netfiles::heightTag, height, netfiles::screenFile);
}

void LocalCommandSet::setSystem(const QByteArray &data)
{
    const QString serial = textField(data, 0, 10).simplified();
    const QString account = textField(data, 10, 20).simplified();
    const QString domain = textField(data, 30, 40).simplified();
    const QString camera = textField(data, 70, 20).simplified();
    // A request without the whole last field leaves the WebSocket address alone.
    const bool withWebSocket = data.size() >= 130;
    const QString webSocket = textField(data, 90, 40).simplified();

    // An empty camera field passes this check and leaves the camera address as it is.
    if (anyQuote({serial, account, domain, camera, webSocket})
        || (!camera.isEmpty() && !netfiles::isCameraAddress(camera))) {
        log(prefix + QStringLiteral("SetSystem: valeurs refusées, rien n'est écrit"));
        return;
    }
    // The serial and account go to the box file through `writeParamCrypt`, and the same domain is
    // written to all three maker domain keys.
    writeParamCrypt(boxFile, QStringLiteral("NUMEROSERIE"), serial);
    writeParamCrypt(boxFile, QStringLiteral("ACCOUNT"), account);
    writeMakerParam(QStringLiteral("NOMDEDOMAINE"), domain);
    writeMakerParam(QStringLiteral("NOMDEDOMAINEDATETIME"), domain);
    writeMakerParam(QStringLiteral("NOMDEDOMAINEPRODUCTION"), domain);
    if (!camera.isEmpty())
        netfiles::setCameraAddress(camera);
    if (withWebSocket)
        writeMakerParam(QStringLiteral("WEBSOCKET"), webSocket);
}

void LocalCommandSet::synchronise(const QByteArray &data)
{
    log(prefix + QStringLiteral("SetSynchro:") + QString::fromUtf8(data));
    // A request of fewer than 4 bytes emits nothing, but `run` still sends the empty reply.
    if (data.size() < 4)
        return;
    // The whole field: positions of 10 s and more have five digits.
    const QString position = QString::fromUtf8(data);
    log(prefix + QStringLiteral("SetSynchro: position=") + position);
    // The whole request is read as one number: "-1" (or "-001") emits `signalSynchro`, "12345"
    // moves the video to 12345, and non-numeric text moves it to 0.
    const int value = number(data);
    if (value == -1)
        emit signalSynchro();
    else
        emit signalVideoSynchro(value);
}

void LocalCommandSet::playlistCommand(char letter, const QByteArray &data)
{
    // The layout is command (1 byte), playlist (2) and slide (2). Missing fields read 0 and
    // negative ones are raised to 0; for example, "10305" gives command 1, playlist 3, slide 5.
    const int command = qMax(0, numberField(data, 0, 1));
    const int playlist = qMax(0, numberField(data, 1, 2));
    const int slide = qMax(0, numberField(data, 3, 2));
    // Only Y drives the video playlist; R, the other letter that reaches here, goes to the music
    // signal.
    if (letter == 'Y') {
        log(prefix + QStringLiteral("      Commande=") + QString::number(command));
        log(prefix + QStringLiteral("PlaylistNumber=") + QString::number(playlist));
        log(prefix + QStringLiteral("   SlideNumber=") + QString::number(slide));
        emit signalPlaylistSlide(command, playlist, slide);
        return;
    }
    emit signalPlaylistSlideMusic(command, playlist, slide);
    log(prefix + QStringLiteral("      MusicCommande=") + QString::number(command));
    log(prefix + QStringLiteral("MusicPlaylistNumber=") + QString::number(playlist));
    log(prefix + QStringLiteral("   MusicSlideNumber=") + QString::number(slide));
}

void LocalCommandSet::actions(const QByteArray &data)
{
    LocalCommandState &s = m_state;
    // The fields are 1, 1, 3, 3 and 3 bytes, and missing ones read 0. They stay in `m_state`, so
    // later D replies report them.
    s.standby = numberField(data, 0, 1);
    s.fragranceState = numberField(data, 1, 1);
    s.volume = numberField(data, 2, 3);
    s.fragranceLevel = numberField(data, 5, 3);
    s.luminosity = numberField(data, 8, 3);
    log(prefix + QStringLiteral("Etat de la veille =") + QString::number(s.standby));
    log(prefix + QStringLiteral("Etat du parfum =") + QString::number(s.fragranceState));
    log(prefix + QStringLiteral("volume =") + QString::number(s.volume));
    log(prefix + QStringLiteral("parfum =") + QString::number(s.fragranceLevel));
    log(prefix + QStringLiteral("lumino =") + QString::number(s.luminosity));
    emit signalActions(s.standby, s.fragranceState, s.volume, s.fragranceLevel, s.luminosity);
}
