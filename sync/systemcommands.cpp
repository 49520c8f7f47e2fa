/*
 * Runs the engine's command lines as child processes of this object, or hands lines holding "sudo"
 * to the companion service, choosing by product type. runLine starts one process, keeps at most
 * 65536 bytes of its merged output and reports its end exactly once through commandFinished.
 * runParts chains parts split at ";" by passing itself as runLine's done callback, so each part
 * starts only after the previous one has ended or been killed by the per-part timer. Products and
 * commands matched by no branch run nothing, and SendSystemCommand still returns true.
 */
#include "systemcommands.h"

#include "classversion.h"
#include "clock.h"
#include "companioncommand.h"
#include "datapath.h"
#include "logs.h"
#include "seams.h"
#include "settingsfile.h"
#include "syncrequests.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

void log(const QString &text)
{
    qDebug().noquote() << text;
}

const QString kRebootNow = QStringLiteral("sudo reboot -f");
const QString kDateTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
// Enough of a command's output for the log and its callers.
constexpr int kOutputKept = 65536;

QString programPath(const QString &program)
{
    // Only absolute paths go through the system-root seam; a bare name such as "shutdown" is left
    // for QProcess to find.
    return program.startsWith(QLatin1Char('/')) ? korvo::systemPath(program) : program;
}

} // namespace

SystemCommands::SystemCommands(QObject *parent)
    : QObject(parent)
    , m_quit([] { QCoreApplication::quit(); })
{
}

void SystemCommands::eventOrLine(const QString &event, const QString &line) const
{
    if (webSocketUp())
        writeEvent(event);
    else if (!line.isEmpty())
        writeUiLog(QStringLiteral("Events.orvik"), line);
}

void SystemCommands::run(const QString &program, const QStringList &arguments, int waitStartMs)
{
    // Joined into one line, so run goes through the same start, output capture and commandFinished
    // signal as any other line.
    runLine((QStringList{program} + arguments).join(QLatin1Char(' ')), waitStartMs);
}

void SystemCommands::runLine(const QString &commandLine, int waitStartMs, std::function<void()> done)
{
    // splitCommand honours quotes; a blank line yields no words, is reported with exit code -1 and
    // empty output, and still calls done so a sequence goes on.
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) {
        // An empty part of a sequence: nothing to start.
        emit commandFinished(commandLine, -1, QString());
        if (done)
            done();
        return;
    }
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto output = std::make_shared<QByteArray>();
    connect(process, &QProcess::readyReadStandardOutput, process, [process, output]() {
        const QByteArray bytes = process->readAllStandardOutput();
        // Output is appended only up to the cap: with 65000 bytes kept, a 1000-byte chunk adds
        // only 536.
        if (output->size() < kOutputKept)
            output->append(bytes.left(kOutputKept - output->size()));
    });
    // finished and a failed start can both come: only the first counts.
    auto ended = std::make_shared<bool>(false);
    // Both connections share this lambda's flag and buffer through shared pointers, so whichever
    // signal comes first ends the command and the other does nothing.
    auto end = [this, process, commandLine, output, ended, done](int exitCode) {
        if (*ended)
            return;
        *ended = true;
        // Output still unread at the end is drained under the same cap; qMax keeps the length from
        // going negative once the buffer is full.
        output->append(process->readAllStandardOutput().left(qMax(0, kOutputKept - output->size())));
        const QString text = QString::fromLocal8Bit(*output);
        if (!text.trimmed().isEmpty())
            log(QStringLiteral("SendSystemCommand--> ") + commandLine + QStringLiteral(": ") + text.trimmed());
        // deleteLater, because this runs inside a signal of the process itself.
        process->deleteLater();
        emit commandFinished(commandLine, exitCode, text);
        if (done)
            done();
    };
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [end](int exitCode, QProcess::ExitStatus status) { end(status == QProcess::NormalExit ? exitCode : -1); });
    connect(process, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
        // Only FailedToStart ends the command here, since finished does not follow it; other
        // errors are left to finished.
        if (error == QProcess::FailedToStart)
            end(-1);
    });
    // The time limit applies only to parts of a sequence (done is set); a single line is never
    // killed.
    if (done) {
        auto *limit = new QTimer(process);
        limit->setSingleShot(true);
        // The timer is a child of the process and goes with it; the kill leads to finished with a
        // crash exit, so -1 is reported and done starts the next part.
        connect(limit, &QTimer::timeout, process, [process, commandLine]() {
            log(QStringLiteral("SendSystemCommand: trop long, arrêté: ") + commandLine);
            process->kill();
        });
        limit->start(m_partTimeoutMs);
    }
    const QString program = programPath(words.takeFirst());
    process->start(program, words, QIODevice::ReadWrite);
    // Blocks the caller up to waitStartMs; 0 does not wait.
    if (waitStartMs > 0)
        process->waitForStarted(waitStartMs);
}

void SystemCommands::runParts(QStringList parts)
{
    // The list is passed on by value, one part shorter each time; "a;b" runs "a", then "b", then
    // stops on the empty list.
    if (parts.isEmpty())
        return;
    const QString part = parts.takeFirst();
    log(QStringLiteral("SendSystemListCommand: ") + part);
    runLine(part, 1000, [this, parts]() { runParts(parts); });
}

bool SystemCommands::SendSystemCommand(const QString &command)
{
    // Logged before any choice of path, for every line holding "sudo reboot".
    if (command.contains(QStringLiteral("sudo reboot")))
        eventOrLine(QStringLiteral("[REBOOT]"), QStringLiteral("REDEMARRAGE BOITIER"));

    const QString product = korvo::productType();
    // Handed over only when the companion service is installed, the product is not
    // "dedevuvuz-stft-hawk" and the line holds "sudo".
    const bool handOver = companion::installed() && product != QLatin1String("dedevuvuz-stft-hawk")
        && command.contains(QStringLiteral("sudo"));
    if (handOver) {
        log(QStringLiteral("SendSystemCommand=") + command);
        // The date-time file that readDateTime reads later is refreshed before anything is handed
        // over.
        saveDateTime();
        // The exact forced reboot line runs here instead of going through the companion service's
        // file.
        if (command == kRebootNow) {
            log(QStringLiteral("SendSystemCommand: ") + command);
            runLine(command, 1000);
        } else if (!companion::appendCommand(command)) {
            log(QStringLiteral("SendSystemCommand: écriture impossible de ") + companion::commandFile);
        }
        return true;
    }

    // On Windows the reboot line becomes "shutdown /r", except for the account "34130_SOLVANE",
    // which falls through to the last Windows branch and runs the line as it is.
    if (product == QLatin1String("windows") && command == kRebootNow
        && classVersion::NomCompteAssociation() != QLatin1String("34130_SOLVANE")) {
        log(QStringLiteral("SendSystemCommand Windows->Reboot") + command);
        run(QStringLiteral("shutdown"), {QStringLiteral("/r")}, 1000);
    } else if (product == QLatin1String("raspbian") || product == QLatin1String("ubuntu")
               || product == QLatin1String("dedevuvuz-stft-hawk")) {
        // On these Linux kinds a line without ";" runs as one process; otherwise its parts run one
        // after another.
        if (!command.contains(QLatin1Char(';'))) {
            log(QStringLiteral("SendSystemCommand: ") + command);
            runLine(command, 1000);
        } else {
            runParts(command.split(QLatin1Char(';')));
        }
    } else if (product == QLatin1String("android") && command == kRebootNow) {
        log(QStringLiteral("SendSystemCommand Android=") + command);
        log(QStringLiteral("Android: qApp->quit() "));
        // On Android only the reboot line does anything: the program ends through m_quit.
        m_quit();
    } else if (product == QLatin1String("windows")) {
        log(QStringLiteral("SendSystemCommand: ") + command);
        runLine(command, 100);
    }
    return true;
}

QString SystemCommands::dateTimePath()
{
    const QString name = QStringLiteral("DateTime.txt");
    if (classVersion::System() == QLatin1String("windows"))
        return korvo::appDir() + QLatin1Char('/') + name;
    return dataPath(name);
}

void SystemCommands::saveDateTime()
{
    const QString path = dateTimePath();
    // The current local time in the "yyyy/MM/dd hh:mm:ss" format, stored as Latin-1.
    if (!korvo::settingsfile::writeFileAtomically(path, korvo::now().toString(kDateTimeFormat).toLatin1()))
        korvo::settingsfile::logWriteError(path);
}

void SystemCommands::readDateTime()
{
    const QString path = dateTimePath();
    if (!QFileInfo::exists(path))
        return;
    log(QStringLiteral("pathDateTime=") + path);
    QByteArray bytes;
    if (!korvo::settingsfile::readFile(path, &bytes))
        return;
    const QString text = QString::fromLatin1(bytes);
    log(QStringLiteral("lecture pathDateTime=") + text);
    // An empty file or a system that does not set its clock ends here with nothing run.
    if (text.isEmpty() || !syncrequests::setsSystemClock(classVersion::System()))
        return;
    // The command is made from the values read, never from the file's bytes.
    const QDateTime saved = QDateTime::fromString(text.trimmed(), kDateTimeFormat);
    // Text that does not parse in the stored format gives an invalid value and no command.
    if (!saved.isValid()) {
        log(QStringLiteral("readDateTime: date illisible dans ") + path);
        return;
    }
    // Goes through SendSystemCommand, so on a companion device a "sudo" clock line is handed over,
    // and the date-time file is rewritten first.
    SendSystemCommand(syncrequests::clockCommand(saved.date(), saved.time()));
}

void SystemCommands::stopWatchdog()
{
    if (classVersion::System() == QLatin1String("windows"))
        run(QStringLiteral("taskkill"), {QStringLiteral("/f"), QStringLiteral("/im"), QStringLiteral("WARDEL.exe")}, 0);
    else
        SendSystemCommand(QStringLiteral("sudo killall Gardo"));
}
