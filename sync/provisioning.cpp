#include "provisioning.h"

#include "clock.h"
#include "contentsets.h"
#include "datapath.h"
#include "platform.h"
#include "seams.h"
#include "settings.h"
#include "settingsfile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace provisioning {

bool isSafeFolderName(const QString &value)
{
    // The update cycle's own folder-name rule, so that an account taken here
    // is never refused by its content check.
    if (!contentsets::isValidFolderName(value))
        return false;
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('"') || c == QLatin1Char('\''))
            return false;
    }
    return true;
}

bool isSafeHostName(const QString &value)
{
    static const QRegularExpression allowed(QStringLiteral("\\A[0-9A-Za-z-]+\\z"));
    return allowed.match(value).hasMatch();
}

bool isUnset(const QString &value)
{
    return value.isEmpty() || value == QLatin1String("NULL") || value == QLatin1String("PB_OPEN");
}

QString logAreaLine(const QString &colour, const QString &text)
{
    return QStringLiteral("<em><font color=\"") + colour + QStringLiteral("\"><strong>") + text
        + QStringLiteral("</strong></em>");
}

QString progressLine(const QString &text, const QString &mark)
{
    return logAreaLine(QStringLiteral("white"), mark + tickTime() + text);
}

QString tickTime()
{
    return korvo::now().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("-->");
}

QString productionFileName(const QString &serialType)
{
    return serialType == QLatin1String("1") ? QStringLiteral("PROD_EOM.orvik") : QStringLiteral("PROD.orvik");
}

QString serialFromCounter(const QString &value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    // The next number must still have one after it.
    if (!ok || number <= 0 || number == std::numeric_limits<int>::max())
        return QString();
    return QString::asprintf("%05d", number);
}

QString nextCounter(const QString &serial)
{
    return QString::asprintf("%05d", serial.toInt() + 1);
}

namespace {

// Writes a whole data file at once, making its folder first.
bool writeDataFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dataPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!korvo::settingsfile::writeFileAtomically(path, bytes)) {
        qDebug().noquote() << "qERROR: " + name + " write\n";
        return false;
    }
    return true;
}

} // namespace

bool writeSerialFile(const QString &serial)
{
    return writeDataFile(serialFileName, "export NUMERODESERIE=\"" + serial.toLatin1() + "\"\r\n");
}

QByteArray defaultPlayerFile()
{
    const QString text = QStringLiteral("SLIDETYPE=\"Image\"\r\nSLIDEDELAY=\"10\"\r\nSLIDEENABLE=\"ON\"\r\nEMPREINTE=");
    return (text + QLatin1Char('"') + sha1Hex(text) + QStringLiteral("\"\r\n\r\n")).toLatin1();
}

bool writeDefaultPlayerFile()
{
    return writeDataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), defaultPlayerFile());
}

bool writeNewBox(const QString &fileName, const QList<QPair<QString, QString>> &keys)
{
    // Emptied first, then each key through the enciphered writer, which
    // leaves a fingerprinted file.
    if (!writeDataFile(fileName, QByteArray()))
        return false;
    bool written = true;
    for (const auto &key : keys) {
        if (!writeParamCrypt(fileName, key.first, key.second)) {
            qDebug().noquote() << "qERROR: " + fileName + " write\n";
            written = false;
        }
    }
    return written;
}

bool replaceFile(const QString &fromName, const QString &toName)
{
    QByteArray bytes;
    if (!korvo::settingsfile::readFile(dataPath(fromName), &bytes))
        return false;
    return writeDataFile(toName, bytes);
}

void setHostName(const QString &serial, const QString &system,
                 const std::function<bool(const QString &command)> &systemCommand)
{
    if (!isLinuxKind(system))
        return;
    auto run = [&](const QString &command) {
        if (systemCommand)
            systemCommand(command);
    };
    if (isRaspberryKind(system))
        run(QStringLiteral("sudo raspi-config --expand-rootfs"));
    if (!isSafeHostName(serial)) {
        qDebug().noquote() << "Nom d'hôte refusé pour le numéro de série" << serial;
        return;
    }
    const QString staging = dataPath(hostNameStaging);
    // LF alone: a CR would become the last character of the host name for the tools that read it.
    if (!writeDataFile(hostNameStaging, "Korvo_" + serial.toLatin1() + '\n')) {
        qDebug().noquote() << "qERROR: /etc/hostname write\n";
        return;
    }
    // The staged file stays: the companion service may run the command later.
    run(QStringLiteral("sudo install -m 644 \"%1\" \"%2\"").arg(staging, korvo::systemPath(QStringLiteral("/etc/hostname"))));
}

} // namespace provisioning
