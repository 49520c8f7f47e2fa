/*
 * Prepends a QTemporaryDir to PATH while the fixture lives and fills it with fakes: links to
 * FakeBin's shared recording program, or shell scripts that log their call to KORVO_FAKEBIN_LOG
 * and then run a given body. The destructor puts the old PATH back, and QTemporaryDir removes the
 * folder.
 */
#include "fakeprograms.h"

#include "fakebin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FakePrograms::FakePrograms()
    : m_oldPath(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
}

FakePrograms::~FakePrograms()
{
    qputenv("PATH", m_oldPath);
}

void FakePrograms::addFake(const QString &name)
{
    QFile::link(FakeBin::folder() + QStringLiteral("/fake-program"), m_dir.filePath(name));
}

void FakePrograms::addScript(const QString &name, const QString &body)
{
    writeScript(m_dir.filePath(name), name, body);
}

void FakePrograms::writeScript(const QString &path, const QString &name, const QString &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile script(path);
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // "$*" joins the arguments with spaces, so the log line reads "name arg1 arg2"; printf '%s\n'
    // writes it unchanged, and the multi-argument arg fills %1 and %2 in one pass, so a '%' in
    // name or body is not replaced again.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"%1 $*\" >> \"$KORVO_FAKEBIN_LOG\"\n%2")
                     .arg(name, body)
                     .toUtf8());
    script.close();
    // Only the owner's execute bit is added.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}
