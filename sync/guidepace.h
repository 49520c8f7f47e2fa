#pragma once

#include <QObject>
#include <QPointer>

class QTimer;

// The pace of the update cycle while the pointer watch stops the player, and
// the relaunch of the display resolution check. The window owns one over its
// guide and resolution timers and forwards the three slots to it.
class GuidePace : public QObject
{
    Q_OBJECT
public:
    GuidePace(QTimer *guideTimer, QTimer *resolutionTimer, QObject *parent = nullptr);

public slots:
    // One step in 5 s while the player is stopped.
    void slotPlayerStop();
    // One step a second again.
    void slotPlayerRestart();
    // Starts the resolution check again, one step a second.
    void slotRelanceResolution();

private:
    QPointer<QTimer> m_guide;
    QPointer<QTimer> m_resolution;
};
