#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of fake device programs put first on PATH while the fixture
// lives. Each fake records its call ("name arg1 arg2 ...") in the file named
// by KORVO_FAKEBIN_LOG, like the shared fakes of FakeBin.
class FakePrograms
{
public:
    FakePrograms();
    ~FakePrograms();

    FakePrograms(const FakePrograms &) = delete;
    FakePrograms &operator=(const FakePrograms &) = delete;

    // A fake that prints its scripted FakeBin answer and exits 0.
    void addFake(const QString &name);
    // A fake that records its call, then runs the shell `body`.
    void addScript(const QString &name, const QString &body);
    // The same script at any path (for programs started by their full path).
    static void writeScript(const QString &path, const QString &name, const QString &body);

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};
