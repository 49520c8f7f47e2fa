#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// What the provisioning guides (serial number, pairing, player information)
// need of the synchronisation window. Unset hooks do nothing.
struct ProvisioningWindow
{
    // The identity the update cycle read at its identity step.
    std::function<QString()> serial;
    std::function<QString()> account;
    std::function<QString()> mac;
    // The window's log area.
    std::function<void(const QString &html)> logLine;
    std::function<void()> clearLog;
    std::function<void(bool)> showLog;
    std::function<void()> hidePanel;
    // Shown normally and raised.
    std::function<void()> showWindow;
    // A modal message box (its result code) and a modal letter keyboard (the typed text).
    std::function<int(const QString &text, int kind, int autoCloseSeconds)> messageBox;
    std::function<QString(const QString &prompt, const QString &startText)> keyboard;
    std::function<bool(const QString &command)> systemCommand;
    // Hands the update cycle its next step and starts its timer again, and
    // the remote command timer when asked.
    std::function<void(int step, bool remoteCommand)> resumeCycle;
};

namespace provisioning {

// An account or serial number taken from a server answer: it becomes one
// folder name, here and on the server, and one part of URLs, where it is
// encoded. Refused: empty, "/", "\", "..", a leading ".", control
// characters and quotes (it is also a settings-file value).
bool isSafeFolderName(const QString &value);
// The serial number in the host name: letters, digits and "-" only.
bool isSafeHostName(const QString &value);

// "NULL", "PB_OPEN" or empty: the box file holds no value.
bool isUnset(const QString &value);

// The log area's lines: a coloured line, and a progress line ("- " or a
// step mark, the time, the text) in white.
QString logAreaLine(const QString &colour, const QString &text);
QString progressLine(const QString &text, const QString &mark = QStringLiteral("- "));
// The time of the current tick as "hh:mm:ss-->".
QString tickTime();

// The production file: "PROD.orvik", or "PROD_EOM.orvik" for OEM serial
// numbers (serial type "1").
QString productionFileName(const QString &serialType);
// The serial number a production file's NUM_SERIAL gives ("%05d"), or an
// empty text when it is no integer above 0.
QString serialFromCounter(const QString &value);
// The number written back: serial + 1, "%05d".
QString nextCounter(const QString &serial);

// "DATA/SERIAL.orvik": export NUMERODESERIE="serial" and CR LF, for the
// device's shell scripts.
inline const QString serialFileName = QStringLiteral("DATA/SERIAL.orvik");
bool writeSerialFile(const QString &serial);

// The one-slide player file a new device shows until its content arrives.
QByteArray defaultPlayerFile();
bool writeDefaultPlayerFile();

// The box file made anew with only these keys (enciphered, fingerprinted).
// False when it cannot be written; the failure is logged.
bool writeNewBox(const QString &fileName, const QList<QPair<QString, QString>> &keys);

// Puts a copy of one data file in place of another at once.
bool replaceFile(const QString &fromName, const QString &toName);

// Host name "Korvo_" + serial on the Linux kinds: the text goes to a
// temporary file of the data folder, which root installs over /etc/hostname
// with mode 644 (through the companion service or sudo). Other platforms
// keep theirs. The command function runs the root command lines.
inline const QString hostNameStaging = QStringLiteral("FENDRA/hostname");
void setHostName(const QString &serial, const QString &system,
                 const std::function<bool(const QString &command)> &systemCommand);

} // namespace provisioning
