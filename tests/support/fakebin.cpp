/*
 * Gives each fixture a private temporary folder holding a call log and an answers folder, and
 * points the fake programs at them through two environment variables. The destructor restores
 * those variables and, if addProgram changed it, PATH, then deletes the folder. The shared fakes
 * live in folder(); addProgram adds fixture-only fakes in a bin subfolder put first on PATH. calls
 * reads the log back, one line per call.
 */
#include "fakebin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

FakeBin::FakeBin()
{
    // The UUID gives every fixture its own folder, so fixtures never share a log or answers.
    m_dir = QDir::tempPath() + QStringLiteral("/korvo-fakebin-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_dir + QStringLiteral("/answers"));
    m_logFile = m_dir + QStringLiteral("/calls.log");
    m_answers = m_dir + QStringLiteral("/answers");
    m_oldLog = qgetenv("KORVO_FAKEBIN_LOG");
    m_oldAnswers = qgetenv("KORVO_FAKEBIN_ANSWERS");
    qputenv("KORVO_FAKEBIN_LOG", m_logFile.toLocal8Bit());
    qputenv("KORVO_FAKEBIN_ANSWERS", m_answers.toLocal8Bit());
}

FakeBin::~FakeBin()
{
    qputenv("KORVO_FAKEBIN_LOG", m_oldLog);
    qputenv("KORVO_FAKEBIN_ANSWERS", m_oldAnswers);
    if (m_pathChanged)
        qputenv("PATH", m_oldPath);
    QDir(m_dir).removeRecursively();
}

QString FakeBin::folder()
{
    // KORVO_FAKEBIN_DIR, when set, overrides the built-in KORVO_TESTKIT_FAKEBIN path.
    const QString fromEnv = qEnvironmentVariable("KORVO_FAKEBIN_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir::cleanPath(QStringLiteral(KORVO_TESTKIT_FAKEBIN));
}

bool FakeBin::dangerousProgramsAreFake(QString *why)
{
    // canonicalFilePath resolves links and is empty for a folder that does not exist, in which
    // case every name fails.
    const QString fake = QFileInfo(folder()).canonicalFilePath();
    const QStringList names = {
        QStringLiteral("sudo"), QStringLiteral("reboot"), QStringLiteral("shutdown"),
        QStringLiteral("killall"), QStringLiteral("kill"), QStringLiteral("taskkill"),
        QStringLiteral("wpa_cli"),
    };
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        const QString where = QFileInfo(QFileInfo(found).absolutePath()).canonicalFilePath();
        // Stops at the first name that is not found on PATH at all or whose folder differs from
        // the fake folder, and reports it through why.
        if (found.isEmpty() || fake.isEmpty() || where != fake) {
            if (why)
                *why = name + QStringLiteral(" resolves to \"") + found + QStringLiteral("\", not into ") + fake;
            return false;
        }
    }
    return true;
}

QStringList FakeBin::calls() const
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Drops the empty piece after the last newline; with no log, as after clear, the list is
    // empty.
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void FakeBin::clear()
{
    QFile::remove(m_logFile);
}

void FakeBin::setAnswer(const QString &program, const QByteArray &output)
{
    // The program name is the answer's file name; when it cannot be opened nothing is written.
    QFile file(m_answers + '/' + program);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(output);
}

void FakeBin::addProgram(const QString &program, const QByteArray &script)
{
    const QString bin = m_dir + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString target = bin + '/' + program;
    // QFile::link does not overwrite, so an earlier fake of the same name is removed first.
    QFile::remove(target);
    if (script.isEmpty()) {
        // An empty script means a link to the shared recording fake.
        QFile::link(folder() + QStringLiteral("/fake-program"), target);
    } else {
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write(script);
        file.close();
        // Execute bits for owner, group and others make the script runnable from PATH.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    // PATH is prepended only on the first call; later programs go into the same bin folder.
    if (!m_pathChanged) {
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ':' + m_oldPath);
        m_pathChanged = true;
    }
}
