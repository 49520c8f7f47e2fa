#pragma once

#include <QObject>
#include <QString>

class DeviceCommands;
class FlameScripts;

// The device actions of the local command server: standby, volume, scent
// intensity and screen brightness, on the Raspberry Pi platforms only. The
// brand "LUMEO" drives the sound mixer, the scent diffuser, the screen alpha
// and keeps its values in "DATA/LUMEO.txt"; other brands drive the video
// player's volume and the display power.
class DeviceActions : public QObject
{
    Q_OBJECT
public:
    DeviceActions(DeviceCommands *commands, FlameScripts *flames, QObject *parent = nullptr);

    void apply(int etatVeille, int etatParfum, int volume, int parfum, int luminosite);

    struct Values {
        int volume = 0;
        int parfum = 0;
        int luminosite = 0;
    };
    // First flame slide of a "LUMEO" player: forgets the stored values so
    // that the next apply() sets them all, writes Luminosite "100" and
    // answers the values of "DATA/LUMEO.txt" (0 for a missing key).
    Values lumeoStartValues();

    int etatVeille() const { return etat_veille; }
    int volume() const { return m_volume; }
    // The requested scent level (the diffuser gets half of it).
    int parfum() const { return m_parfum; }
    int luminosite() const { return m_luminosite; }

signals:
    // The diffuser's intensity, as text.
    void signalNewOlfactif(QString intensity);
    // Non-LUMEO volume for the screen's players.
    void signalVolume(int volume);
    // The diffuser's status poll should run (true) or stop.
    void signalScentPolling(bool run);

private:
    bool isLumeo() const;
    void standby(int luminosite);
    // Below 16 % the alpha is left alone, or dimmed to 38 when asked.
    void setBrightness(int luminosite, bool dimBelowLimit);

    DeviceCommands *m_commands;
    FlameScripts *m_flames;
    int etat_veille = 0;
    int m_volume = 100;
    int m_parfum = 0;
    int m_luminosite = 100;
};

// The intensity sent to the diffuser for a requested level.
inline int diffuserIntensity(int parfum) { return parfum / 2; }
