#include "korvorestart.h"

#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "devicesettings.h"
#include "foldertree.h"
#include "seams.h"

#include <QDebug>

namespace {

bool onWindows() { return classVersion::System() == QLatin1String("windows"); }
bool onDisplay() { return korvo::productType() == QLatin1String("dedevuvuz-stft-hawk"); }

} // namespace

KorvoRestart::KorvoRestart(QObject *parent)
    : QObject(parent)
{
    m_kill.setProcessChannelMode(QProcess::MergedChannels);
}

QString KorvoRestart::windowsProgram()
{
    return korvo::systemPath(
        deviceSetting(QStringLiteral("KORVO_EXE_WINDOWS"), QStringLiteral("C:/Program Files (x86)/Korvo/Korvo.exe")));
}

QString KorvoRestart::displayStartScript()
{
    return korvo::systemPath(
        deviceSetting(QStringLiteral("KORVO_START_SCRIPT"), QStringLiteral("/mnt/hos-data/ZEMBO/Korvo.sh")));
}

bool KorvoRestart::step(int restartCount)
{
    qDebug().noquote() << korvo::now().toString(QStringLiteral("hh:mm:ss-->")) + QStringLiteral("Wardel-->indice_restartkorvo=")
            + QString::number(m_step);
    switch (m_step) {
    case 0:
        if (m_kill.state() != QProcess::NotRunning)
            m_kill.kill();
        m_kill.waitForFinished(1000);
        if (onWindows())
            m_kill.start(QStringLiteral("taskkill"), {QStringLiteral("/f"), QStringLiteral("/im"), QStringLiteral("Korvo.exe")});
        else if (onDisplay())
            m_kill.start(QStringLiteral("sudo"), {QStringLiteral("killall"), QStringLiteral("Korvo")});
        m_step = 1;
        return false;
    case 1:
        // From the third restart on, the player starts with an empty player folder.
        if (restartCount >= 3)
            deleteFolderTree(dataPath(QStringLiteral("VARNELLE/DATA")));
        m_step = 2;
        return false;
    case 2: {
        const QString program = onWindows() ? windowsProgram() : onDisplay() ? displayStartScript() : QString();
        if (!program.isEmpty() && !QProcess::startDetached(program, {}))
            qDebug().noquote() << QStringLiteral("qERROR: ") + program + QStringLiteral(" start\n");
        m_step = 3;
        return false;
    }
    default:
        m_step = 0;
        return true;
    }
}
