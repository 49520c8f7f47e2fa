/*
 * Reads the xrandr listing of the two HDMI outputs and repairs the display on the Raspberry Pi
 * kinds through a step machine that advances one step per tick. Step 0 starts the listing and step
 * 1 waits for it within m_listingLimitMs; parse and choose then route to the HDMI-1 branch (20s),
 * the HDMI-2 branch (30s), dual screen (40), reboot from 640x480 (50s), a forced 1920x1080 mode
 * (60) or the delayed relaunch (10). Every branch ends at 110, which stops the timer and resets to
 * 0. All outside effects go through Hooks, and an unset hook is skipped.
 */
#include "resolutionrepair.h"

#include "classversion.h"
#include "provisioning.h"
#include "settings.h"
#include "videooutput.h"

#include <QDebug>

namespace resolution {

Listing parseXrandr(const QString &output)
{
    Listing listing;
    // Before any header, a line is checked only for a current 640x480 mode. Once a header is seen,
    // every later line except another header becomes a mode entry of the open section.
    enum Section { None, Hdmi1, Hdmi2 } section = None;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("HDMI-1 connected"))) {
            section = Hdmi1;
            // Only HDMI-1 headers are counted; parse sends one mirror command per counted header.
            ++listing.hdmi1Headers;
        } else if (line.contains(QLatin1String("HDMI-2 connected"))) {
            section = Hdmi2;
        } else if (section != None) {
            // Lines of other outputs that follow count for the open section.
            QStringList &modes = section == Hdmi1 ? listing.hdmi1 : listing.hdmi2;
            int &current = section == Hdmi1 ? listing.current1 : listing.current2;
            // The index is taken before the append, so it points at the starred line itself; if
            // several lines carry a star, the last one wins.
            if (line.contains(QLatin1Char('*')))
                current = modes.size();
            // For example, "   1920x1080     60.00*+" gives the entry "1920x1080", because its
            // first 16 characters are kept and their spaces removed.
            modes << line.left(16).remove(QLatin1Char(' '));
        } else if (line.contains(QLatin1String("640x480")) && line.contains(QLatin1Char('*'))) {
            listing.fallback640 = true;
        }
    }
    return listing;
}

namespace {

int side(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // For example, " 1280 " gives 1280, while "abc", "100" or "9000" fall back.
    return ok && value >= 320 && value <= 8192 ? value : fallback;
}

} // namespace

QString targetFrom(const QString &width, const QString &height)
{
    const int w = side(width, 1920);
    const int h = side(height, 1080);
    // A portrait setting of width "1080" and height "1920" still gives "1920x1080".
    return QStringLiteral("%1x%2").arg(qMax(w, h)).arg(qMin(w, h));
}

QString configuredTarget()
{
    const QString file = QStringLiteral("DATA/SCREEN.txt");
    // Missing tags give empty text, which falls back to "1920x1080".
    return targetFrom(getParam(QStringLiteral("#LARGEUR#"), file), getParam(QStringLiteral("#HAUTEUR#"), file));
}

} // namespace resolution

namespace {

template <typename F, typename... Args>
void call(const F &f, Args &&...args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

bool isPiKind()
{
    const QString system = classVersion::System();
    return system == QLatin1String("raspberry4") || system == QLatin1String("raspberry3");
}

} // namespace

ResolutionRepair::ResolutionRepair(QObject *parent)
    : QObject(parent)
{
}

void ResolutionRepair::command(const QString &text)
{
    call(hooks.systemCommand, text);
}

void ResolutionRepair::startListing()
{
    m_listing = resolution::Listing();
    // The deadline starts together with the listing; step 1 abandons the listing once it expires.
    m_delay.setRemainingTime(m_listingLimitMs);
    call(hooks.startListing);
}

void ResolutionRepair::tick()
{
    qDebug().noquote() << "indice_verificationResolution:" << m_step;
    switch (m_step) {
    case 0:
        // On any other system the next tick is step 110, which only stops the timer.
        if (!isPiKind()) {
            m_step = 110;
            break;
        }
        startListing();
        m_step = 1;
        break;
    case 1:
        // An unset listingDone hook counts as never done, so only the time limit ends step 1.
        if (!hooks.listingDone || !hooks.listingDone()) {
            // A listing that never ends (xrandr hanging) must not keep the
            // machine ticking for the rest of the run.
            if (waited()) {
                qDebug().noquote() << "verificationResolution: xrandr ne répond pas";
                m_step = 110;
            }
            break;
        }
        parse();
        break;
    case 2:
        qDebug().noquote() << "****StarHDMI1=" << m_listing.current1;
        for (int i = 0; i < m_listing.hdmi1.size(); ++i)
            qDebug().noquote() << "ListResolutionHdmi1 " << i << " " << m_listing.hdmi1.at(i);
        qDebug().noquote() << "****StarHDMI2=" << m_listing.current2;
        for (int i = 0; i < m_listing.hdmi2.size(); ++i)
            qDebug().noquote() << "ListResolutionHdmi2 " << i << " " << m_listing.hdmi2.at(i);
        m_step = 3;
        break;
    case 3:
        choose();
        break;
    case 10:
        qDebug().noquote() << QStringLiteral("Relance dans 60 secondes pour trouver la bonne résolution (")
                + m_newResolution + QLatin1Char(')');
        call(hooks.startRelaunch);
        ++m_relaunchCount;
        m_step = 110;
        break;
    case 20:
        checkCurrent(m_listing.hdmi1, m_listing.current1, 21);
        break;
    case 21: {
        // filter matches substrings, so any entry that contains the target counts as offered. A
        // missing 1920x1080 is added at step 60 before the relaunch; any other missing mode only
        // relaunches.
        const bool offered = !m_listing.hdmi1.filter(m_newResolution).isEmpty();
        if (offered)
            m_step = 22;
        else if (m_newResolution == QLatin1String("1920x1080") || m_newResolution == QLatin1String("1080x1920"))
            m_step = 60;
        else
            m_step = 10;
        break;
    }
    case 22:
    case 32:
        qDebug().noquote() << QStringLiteral("******* Reprogrammation de la résolution de l'écran en ")
                + m_newResolution + QStringLiteral("**************");
        // Steps 22 and 32 share the message. Each switches off the other output, and the increment
        // moves to step 23 or 33.
        command(m_step == 22 ? QStringLiteral("xrandr --output HDMI-2 --off")
                             : QStringLiteral("xrandr --output HDMI-1 --off"));
        ++m_step;
        break;
    case 23:
        command(QStringLiteral("xrandr -s ") + m_newResolution);
        // The restart of the update cycle waits m_settleMs after the mode change.
        m_delay.setRemainingTime(m_settleMs);
        m_step = 24;
        break;
    case 24:
        if (!waited())
            break;
        restartCycle();
        m_step = 110;
        break;
    case 30:
        checkCurrent(m_listing.hdmi2, m_listing.current2, 31);
        break;
    case 31:
        // HDMI-2 has no add-mode path: a missing mode just ends the run.
        m_step = m_listing.hdmi2.filter(m_newResolution).isEmpty() ? 110 : 32;
        break;
    case 33:
        command(QStringLiteral("xrandr -s ") + m_newResolution);
        activeHdmiOutput = 2;
        m_step = 34;
        break;
    case 34:
        // The deadline is set here, together with the two warnings, so step 35 switches HDMI-2 off
        // m_cableMs later.
        m_delay.setRemainingTime(m_cableMs);
        call(hooks.logLine,
             provisioning::logAreaLine(QStringLiteral("red"), tr("METTRE LE CABLE SUR L'HDMI-1 ET REDEMARRER")));
        call(hooks.logLine,
             provisioning::logAreaLine(QStringLiteral("red"), tr("L'ECRAN VA S'ETEINDRE DANS 10 SECONDES")));
        m_step = 35;
        break;
    case 35:
        if (!waited())
            break;
        command(QStringLiteral("xrandr --output HDMI-2 --off"));
        restartCycle();
        m_step = 110;
        break;
    case 40:
        qDebug().noquote() << "Resolution 3840x1080 for dualscreen";
        // Both outputs run at 1920x1080 side by side, and the second command declares one monitor
        // spanning them.
        command(QStringLiteral("xrandr --output HDMI-1 --mode 1920x1080 --output HDMI-2 --mode 1920x1080 "
                               "--right-of HDMI-1"));
        command(QStringLiteral("xrandr --setmonitor 3840x1080 auto HDMI-1,HDMI-2"));
        m_step = 110;
        break;
    case 50:
        // Reached from parse when 640x480 was current before any header; the reboot comes
        // m_rebootMs later.
        m_delay.setRemainingTime(m_rebootMs);
        m_step = 51;
        break;
    case 51:
        if (!waited())
            break;
        command(QStringLiteral("sudo reboot -f"));
        m_step = 110;
        break;
    case 60:
        qDebug().noquote() << "Force l'ajout de la resolution " + m_newResolution;
        command(QStringLiteral("xrandr --newmode \"1920x1080\"  172.80  1920 2040 2248 2576  1080 1081 1084 1118  "
                               "-HSync +Vsync"));
        command(QStringLiteral("xrandr --addmode HDMI-1 1920x1080"));
        m_step = 10;
        break;
    case 110:
        // m_step returns to 0, so the next timer start begins with a fresh listing.
        // m_relaunchCount is kept across runs.
        call(hooks.stopTimer);
        m_step = 0;
        break;
    default:
        break;
    }
}

void ResolutionRepair::parse()
{
    // Without a listingText hook the listing is empty: no entries and both current indices at -1.
    m_listing = resolution::parseXrandr(hooks.listingText ? hooks.listingText() : QString());
    // That display shows a mirrored picture unless told otherwise, once per header.
    if (classVersion::Marque() == QLatin1String("LUMEO") && classVersion::Model() == QLatin1String("Quendril")) {
        for (int i = 0; i < m_listing.hdmi1Headers; ++i)
            command(QStringLiteral("xrandr --output HDMI-1 --reflect x"));
    }
    // A fall-back 640x480 start goes to the reboot path before any other check.
    m_step = m_listing.fallback640 ? 50 : 2;
}

void ResolutionRepair::choose()
{
    m_newResolution = resolution::configuredTarget();
    qDebug().noquote() << "**** NewResolution=" + m_newResolution + " ****";
    // Routing is by entry count alone. For example, 8 entries on HDMI-1 and 3 on HDMI-2 choose
    // step 20; with neither above 5, the first run relaunches and later runs try HDMI-1.
    const bool many1 = m_listing.hdmi1.size() > 5;
    const bool many2 = m_listing.hdmi2.size() > 5;
    if (many1 && many2)
        m_step = 40;
    else if (many1)
        m_step = 20;
    else if (many2)
        m_step = 30;
    else
        m_step = m_relaunchCount == 0 ? 10 : 20;
}

void ResolutionRepair::checkCurrent(const QStringList &modes, int current, int next)
{
    // No starred entry (-1) or an index past the list ends the run.
    if (current < 0 || current >= modes.size()) {
        m_step = 110;
        return;
    }
    const QString &mode = modes.at(current);
    // A current "1024x768" is always reprogrammed. With the target "1920x1080", a current
    // "1920x1080" ends at 110, while "1280x720" goes to the next step.
    m_step = mode.contains(QLatin1String("1024x768")) || !mode.contains(m_newResolution) ? next : 110;
}

void ResolutionRepair::restartCycle()
{
    if (!hooks.cycleStep || !hooks.setCycleStep)
        return;
    const int step = hooks.cycleStep();
    // Only update cycle steps 81 to 85 are set back to 80; any other step, or a missing hook,
    // leaves the cycle as it is.
    if (step >= 81 && step <= 85)
        hooks.setCycleStep(80);
}
