#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// Device programs the player starts: scripts of the installation under
// "/home/ZEMBO" (behind the system-root seam) and system tools, always as a
// program with an argument list.
namespace devicepaths {
inline const QString dbusControl = QStringLiteral("/home/ZEMBO/DATA/dbuscontrol.sh");
inline const QString shutOffScript = QStringLiteral("/home/ZEMBO/shut_off.py");
} // namespace devicepaths

// Starts the display, sound and script commands of the device actions and
// logs each as "slotActions-->" + its command line. One-off commands run in a
// new process parented to the owner and left to end; the display alpha runs
// on the one process given at construction.
class DeviceCommands : public QObject
{
    Q_OBJECT
public:
    DeviceCommands(QProcess *alphaProcess, QObject *parent = nullptr);

    // "/home/ZEMBO/DATA/dbuscontrol.sh setalpha <alpha>" on the alpha process.
    void setAlpha(int alpha);
    // The alpha of a brightness percentage, logged as converted.
    void setBrightness(int luminosite);
    // A new process; waits up to waitStartMs for it to start when above 0.
    void run(const QString &program, const QStringList &arguments, int waitStartMs = 0);

    // "<absolute /home/ZEMBO path> args" as logged: the installation's path,
    // not the one behind the seam.
    static QString commandLine(const QString &program, const QStringList &arguments);
    // Program path actually started for an installation path.
    static QString installedProgram(const QString &path);

    // How long a previous alpha call may still run before it counts as stuck.
    void setAlphaWaitMs(int ms) { m_alphaWaitMs = ms; }

private:
    QProcess *m_alpha;
    int m_alphaWaitMs = 500;
};

// Volume as dbuscontrol.sh takes it: volume / 100 with two decimals.
QString dbusVolume(int volume);
// Screen alpha of a brightness percentage (integer arithmetic).
inline int alphaOf(int luminosite) { return luminosite * 255 / 100; }
