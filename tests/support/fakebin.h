#pragma once

#include <QString>
#include <QStringList>

// The fake outside programs of tests/support/fakebin. Each records one line
// "name arg1 arg2 ..." per call in the file named by KORVO_FAKEBIN_LOG and
// prints the file KORVO_FAKEBIN_ANSWERS/<name> when it exists.
class FakeBin
{
public:
    FakeBin();
    ~FakeBin();

    // The fake folder (first on PATH in every test).
    static QString folder();

    // True when sudo, reboot, shutdown, killall, kill, taskkill and wpa_cli all
    // resolve into the fake folder; a test that could start one of them must
    // not run otherwise.
    static bool dangerousProgramsAreFake(QString *why = nullptr);

    QStringList calls() const;
    void clear();
    void setAnswer(const QString &program, const QByteArray &output);

    // Puts a fake of `program` first on PATH for this fixture's life (for
    // programs that only some tests fake, so that others find the real one
    // or none). A script body replaces the recording fake.
    void addProgram(const QString &program, const QByteArray &script = QByteArray());

private:
    QString m_dir;
    QString m_logFile;
    QString m_answers;
    QByteArray m_oldLog, m_oldAnswers, m_oldPath;
    bool m_pathChanged = false;
};

// Skips nothing and fails loudly: use at the start of a test slot.
#define KORVO_REQUIRE_FAKE_PROGRAMS()                                          \
    do {                                                                       \
        QString why_;                                                          \
        if (!FakeBin::dangerousProgramsAreFake(&why_))                         \
            QFAIL(qPrintable(QStringLiteral("refusing to run: ") + why_));     \
    } while (0)
