/*
 * Carries out a downloaded system update. findPackage picks the package file in the update folder
 * and compares its checksum. PackageProcess runs an installer or unpacks a tar archive as a child
 * process whose state() is polled. For a script that outlives the program, pending::record writes
 * the record, and startScript runs the script detached behind a shell wrapper that leaves its exit
 * code. collect, at a later look, reads the record and the code and removes both once the outcome
 * is decided.
 */
#include "systemupdateinstall.h"

#include "datapath.h"
#include "filechecksum.h"
#include "settingsfile.h"
#include "systemupdate.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace systemupdate {

QString scriptName()
{
    return QStringLiteral("Refrano.sh");
}

void emptyFolderOfFiles(const QString &path, const QString &kept)
{
    QDir dir(path);
    // Only files, hidden ones included, are listed, so sub-folders stay; a failed removal is
    // ignored.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name != kept)
            dir.remove(name);
    }
}

Package findPackage(const QString &folder, const QString &system, const QString &expected)
{
    qDebug().noquote() << QStringLiteral("UpdateSyst: répertoire de la mise à jour (DirUpdateSyst)::") + folder;
    const QDir dir(folder);
    // Installers are searched first, so an .exe or .apk wins over a .tar in the same folder.
    const QString installerFilter = system == QLatin1String("android") ? QStringLiteral("*.apk") : QStringLiteral("*.exe");
    Package package;
    // Sorted by name, so when several files match, the first in name order is the one taken.
    QStringList found = dir.entryList({installerFilter}, QDir::Files, QDir::Name);
    QString prefix = QStringLiteral("UpdateSyst: ZipSource=");
    if (!found.isEmpty()) {
        package.kind = Package::Installer;
    } else {
        found = dir.entryList({QStringLiteral("*.tar")}, QDir::Files, QDir::Name);
        if (found.isEmpty())
            return package;
        package.kind = Package::Archive;
        prefix = QStringLiteral("UpdateSyst: (*.tar)ZipSource=");
    }
    package.path = dir.absoluteFilePath(found.first());
    package.computed = fileChecksum(package.path);
    qDebug().noquote() << prefix + package.path + QStringLiteral(" cheksum=") + expected
            + QStringLiteral(" checksum calcule=") + package.computed;
    package.checksumMatches = !package.computed.isEmpty() && package.computed == expected;
    if (!package.checksumMatches)
        qDebug().noquote() << QStringLiteral("UpdateSyst: Mauvais checksum!!!");
    return package;
}

PackageProcess::PackageProcess(QObject *parent)
    : QObject(parent)
{
    // Standard error is merged into standard output, so output() returns both.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Kept as a separate flag because a process that never started is also NotRunning; state()
        // checks it before the exit status.
        if (error == QProcess::FailedToStart)
            m_failedToStart = true;
    });
}

void PackageProcess::startInstaller(const QString &path)
{
    // Reset before start(), so a failure from an earlier run does not linger and one signalled by
    // this start is what state() sees.
    m_started = true;
    m_failedToStart = false;
    m_process.start(path, QStringList());
}

void PackageProcess::startUnpack(const QString &archive, const QString &folder)
{
    QFile::remove(QDir(folder).absoluteFilePath(scriptName()));
    qDebug().noquote() << QStringLiteral("Command tar:");
    qDebug().noquote() << QStringLiteral("UpdateSyst: Décompression du fichier *.tar=") + archive
            + QStringLiteral(" dans ") + folder;
    m_started = true;
    m_failedToStart = false;
    // Arguments go as a list, so paths with spaces need no quoting.
    m_process.start(QStringLiteral("tar"), {QStringLiteral("-xf"), archive, QStringLiteral("--directory"), folder});
}

PackageProcess::State PackageProcess::state() const
{
    // Idle until one of the start methods has been called.
    if (!m_started)
        return Idle;
    if (m_failedToStart)
        return Failed;
    if (m_process.state() != QProcess::NotRunning)
        return Running;
    // A crash or any non-zero code is Failed; tar exiting with 2 gives Failed.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0 ? Succeeded : Failed;
}

bool PackageProcess::stop()
{
    // A process that is not running counts as stopped, including one never started.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.kill();
    // Blocks the caller for up to five seconds; a timeout returns false.
    return m_process.waitForFinished(5000);
}

QString PackageProcess::output()
{
    // readAll takes what is buffered, so each call returns only output not read before.
    return QString::fromLocal8Bit(m_process.readAll()).trimmed();
}

namespace pending {

namespace {

QString kindText(Kind kind)
{
    // Anything but Android is written as "script"; collect mirrors this by treating any first line
    // other than "android" as a script.
    return kind == Kind::Android ? QStringLiteral("android") : QStringLiteral("script");
}

void clear()
{
    // Both files go; a file already absent is not an error here.
    QFile::remove(dataPath(codeFile()));
    QFile::remove(dataPath(recordFile()));
}

} // namespace

QString recordFile()
{
    return QStringLiteral("FENDRA/MAJSYST.txt");
}

QString codeFile()
{
    return QStringLiteral("FENDRA/MAJSYST_CODE.txt");
}

bool record(Kind kind, const QString &oldVersion, const QString &newVersion)
{
    // A code left by an earlier script must not pass for this one's.
    QFile::remove(dataPath(codeFile()));
    const QString path = dataPath(recordFile());
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString text = kindText(kind) + QLatin1Char('\n') + oldVersion + QLatin1Char('\n') + newVersion + QLatin1Char('\n');
    // The folder's mkpath result is not checked, so a missing folder shows up as a failed write.
    return korvo::settingsfile::writeFileAtomically(path, text.toUtf8());
}

bool startScript(const QString &script)
{
    QFile file(script);
    // The execute bits are added to the current permissions. On failure the record is cleared,
    // since no script will leave a code.
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser)) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: droits d'exécution impossibles: ") + script;
        clear();
        return false;
    }
    const QString code = dataPath(codeFile());
    // Fixed text: the paths come in as arguments, never as shell text. The
    // code is written beside and renamed, so a reader sees it whole or not at all.
    static const QString wrapper =
        QStringLiteral("\"$1\"; code=$?; printf '%s\\n' \"$code\" > \"$2.tmp\" && mv -f \"$2.tmp\" \"$2\"");
    // sh -c receives the wrapper, then "sh" as $0, the script as $1 and the code file as $2, and
    // runs in the script's folder. A script exiting with 3 leaves "3" in the code file.
    const bool started = QProcess::startDetached(QStringLiteral("/bin/sh"),
                                                 {QStringLiteral("-c"), wrapper, QStringLiteral("sh"), script, code},
                                                 QFileInfo(script).absolutePath());
    if (!started) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: lancement impossible: ") + script;
        clear();
    }
    return started;
}

Verdict collect(const QString &runningVersion)
{
    Verdict verdict;
    QFile file(dataPath(recordFile()));
    // No record means no pending install: outcome Nothing.
    if (!file.open(QIODevice::ReadOnly))
        return verdict;
    // A record with missing lines gives empty versions through value(), not an error.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    verdict.kind = lines.value(0) == QLatin1String("android") ? Kind::Android : Kind::Script;
    verdict.oldVersion = lines.value(1);
    verdict.newVersion = lines.value(2);
    verdict.outcome = Verdict::Waiting;
    // An Android install has no failure path. It succeeds once the running version is no longer
    // older than the recorded one; running V1.2 against new V1.3 stays Waiting.
    if (verdict.kind == Kind::Android) {
        if (!isNewer(runningVersion, verdict.newVersion))
            verdict.outcome = Verdict::Succeeded;
    } else {
        QFile codeText(dataPath(codeFile()));
        // No code file yet means Waiting. A code that is not a number, or not 0, is Failed.
        if (codeText.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const int code = QString::fromLatin1(codeText.readAll()).trimmed().toInt(&ok);
            verdict.outcome = ok && code == 0 ? Verdict::Succeeded : Verdict::Failed;
        }
    }
    // Only a decided outcome removes the files, so Waiting leaves them for the next look.
    if (verdict.outcome != Verdict::Waiting)
        clear();
    return verdict;
}

} // namespace pending

} // namespace systemupdate
