/*
 * Pushes the device's configuration files to the server as a step machine kept in
 * indice_EnvoiConfig and advanced by one step per tick. Step 0 lists the files, and step 1 sums
 * each one and compares it with the CHECKSUM_<index> entries of the enciphered checksum file. Step
 * 100 sends the first remaining file, and step 101 waits on the shared TransferFlags for the
 * upload's outcome, recording a file's sum only after a successful upload. Any other step
 * finishes, resetting to 0 and calling the finished action. Network and Wi-Fi files are uploaded
 * from a copy with their secret values masked.
 */
#include "configpush.h"

#include "classversion.h"
#include "datapath.h"
#include "deviceidentity.h"
#include "filechecksum.h"
#include "seams.h"
#include "settings.h"
#include "settingsfile.h"
#include "transferflags.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

const QString mask = QStringLiteral("********");

bool isNetworkFile(const QString &devicePath)
{
    return devicePath.endsWith(QLatin1String("/DATA/NETWORK.txt"));
}

bool isWpaFile(const QString &devicePath)
{
    return devicePath.endsWith(QLatin1String("/wpa_supplicant.conf"));
}

// The value after "=", replaced by the mask in the same quoting.
QByteArray maskedValue(const QByteArray &value)
{
    // An empty value or an empty quoted value is kept as it is, so the server can tell that no
    // secret is set.
    if (value.isEmpty() || value == "\"\"")
        return value;
    // A quoted value stays quoted: "abc" in quotes becomes the mask in quotes, while a bare abc
    // becomes the bare mask.
    return value.startsWith('"') ? '"' + mask.toLatin1() + '"' : mask.toLatin1();
}

} // namespace

const QString ConfigPush::checksumFile = QStringLiteral("CHEKSUM.orvik");

ConfigPush::ConfigPush(TransferFlags &flags, Actions actions)
    : m_flags(flags)
    , m_actions(std::move(actions))
{
}

QList<ConfigPush::File> ConfigPush::configurationFiles()
{
    QList<File> files;
    // The four data-folder files are read and named by the same path.
    for (const char *name : {"DATA/BOX.orvik", "DATA/NETWORK.txt", "MAKER.orvik", "DATA/SCREEN.txt"}) {
        const QString path = dataPath(QLatin1String(name));
        files.append({path, path});
    }
    const QString system = classVersion::System();
    // On the two Raspberry Pi kinds the system files are added; they are named to the server by
    // their "//etc/..." path but read through korvo::systemPath.
    if (system == QLatin1String("raspberry4") || system == QLatin1String("raspberry3")) {
        for (const char *name : {"//etc/wpa_supplicant/wpa_supplicant.conf", "//etc/dhcpcd.conf"})
            files.append({QLatin1String(name), korvo::systemPath(QLatin1String(name))});
    }
    // The index is the file's position in this list and keys its CHECKSUM_<index> entry, so
    // reordering the list pairs stored sums with the wrong files.
    for (int i = 0; i < files.size(); ++i)
        files[i].index = i;
    return files;
}

QByteArray ConfigPush::maskedForServer(const QString &devicePath, const QByteArray &content)
{
    const bool network = isNetworkFile(devicePath);
    if (!network && !isWpaFile(devicePath))
        return content;
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray &line : lines) {
        // A trailing carriage return is set aside and put back after masking, so CRLF files keep
        // their line endings.
        const bool cr = line.endsWith('\r');
        const QByteArray text = cr ? line.chopped(1) : line;
        const int eq = text.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = text.left(eq).trimmed();
        // Only the "#012#" key of NETWORK.txt and the psk or #psk keys of wpa_supplicant.conf are
        // masked; every other line passes unchanged.
        const bool secret = network ? key == "#012#" : (key == "psk" || key == "#psk");
        if (!secret)
            continue;
        line = text.left(eq + 1) + maskedValue(text.mid(eq + 1).trimmed()) + (cr ? "\r" : "");
    }
    return lines.join('\n');
}

void ConfigPush::tick()
{
    qDebug().noquote() << "indice_EnvoiConfig=" << indice_EnvoiConfig;
    switch (indice_EnvoiConfig) {
    case 0:
        m_files = configurationFiles();
        indice_EnvoiConfig = 1;
        break;
    case 1:
        // The sums are computed afresh on each pass through step 1.
        for (File &file : m_files)
            file.checksum = fileChecksum(file.localPath);
        // With no checksum file an empty one is created, and every file is then sent because none
        // has a stored sum; creation failures are retried on later ticks up to m_createTries
        // before the push gives up.
        if (!QFileInfo::exists(dataPath(checksumFile))) {
            if (createChecksumFile())
                indice_EnvoiConfig = 100;
            else if (++m_createFailures >= m_createTries)
                finish();
        } else {
            // A change in any one file sends the whole list again, not only the changed file.
            indice_EnvoiConfig = anyChanged() ? 100 : 110;
        }
        break;
    case 100:
        // Without a serial number nothing is sent; an empty list means every file has been
        // handled, and both cases end the push.
        if (DeviceIdentity::read().hasSerial() && !m_files.isEmpty())
            sendFirst();
        else
            indice_EnvoiConfig = 110;
        break;
    case 101:
        // Value 2 means the upload succeeded, so its sum is stored and the next file follows;
        // value 3 stops the push with the remaining sums unchanged; any other value keeps waiting.
        if (m_flags.m_FLAG_FichierEnvoye == 2) {
            const File sent = m_files.takeFirst();
            writeParamCrypt(checksumFile, QStringLiteral("CHECKSUM_") + QString::number(sent.index), sent.checksum);
            indice_EnvoiConfig = 100;
        } else if (m_flags.m_FLAG_FichierEnvoye == 3) {
            indice_EnvoiConfig = 110;
        }
        break;
    default:
        finish();
        break;
    }
}

bool ConfigPush::createChecksumFile()
{
    QFile file(dataPath(checksumFile));
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "Erreur création du fichier " << file.fileName();
        return false;
    }
    file.close();
    return true;
}

bool ConfigPush::anyChanged()
{
    for (const File &file : qAsConst(m_files)) {
        if (file.checksum != getParamCrypt(QStringLiteral("CHECKSUM_") + QString::number(file.index), checksumFile))
            return true;
    }
    return false;
}

void ConfigPush::sendFirst()
{
    const File &file = m_files.first();
    if (!QFileInfo::exists(file.localPath)) {
        // Nothing to send; its empty sum is recorded so that it only counts
        // as a change once it appears.
        qDebug().noquote() << "Fichier de config absent:" << file.devicePath;
        // The sum computed for the missing file is stored, so the file counts as changed only once
        // its sum differs.
        writeParamCrypt(checksumFile, QStringLiteral("CHECKSUM_") + QString::number(file.index), file.checksum);
        m_files.removeFirst();
        return;
    }
    QString source = file.localPath;
    if (isNetworkFile(file.devicePath) || isWpaFile(file.devicePath)) {
        QByteArray content;
        // The masked copy is written under TEMP/ with the same file name, and is what gets
        // uploaded.
        source = dataPath(QStringLiteral("TEMP/") + QFileInfo(file.localPath).fileName());
        if (!korvo::settingsfile::readFile(file.localPath, &content)
            || !korvo::settingsfile::writeFileAtomically(source, maskedForServer(file.devicePath, content))) {
            qDebug().noquote() << "qERROR: " << source << " write\n";
            // A read or write failure ends the push instead of sending the unmasked file.
            indice_EnvoiConfig = 110;
            return;
        }
    }
    qDebug().noquote() << "Envoi du fichier de config:" << file.devicePath;
    m_actions.upload(serverexchange::configurationFile(file.devicePath, source));
    // The flag is set to 1 before entering step 101, so a 2 or 3 left over from an earlier
    // transfer is not taken as this upload's result.
    m_flags.m_FLAG_FichierEnvoye = 1;
    indice_EnvoiConfig = 101;
}

void ConfigPush::finish()
{
    // Reset to 0, so the next tick lists and sums the files afresh.
    indice_EnvoiConfig = 0;
    m_actions.finished();
}
