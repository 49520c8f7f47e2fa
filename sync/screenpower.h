#pragma once

#include <QObject>
#include <QPointer>

class QProcess;
class QWidget;
class SystemCommands;

// Screen power on and off by platform: tvservice on "raspbian", xrandr's
// outputs on "ubuntu" and the "dedevuvuz-stft-hawk" display, the firmware's
// display power and a CEC message on the Raspberry Pi kinds. The black cover
// of the window is shown while the screen is off. The window owns one and
// forwards StartHdmi and StopHdmi to it.
class ScreenPower : public QObject
{
    Q_OBJECT
public:
    // `cecProcess` is the window's CEC process (its result slots stay the
    // window's); `blackCover` the label shown over the window while off.
    ScreenPower(SystemCommands *commands, QProcess *cecProcess, QWidget *blackCover, QObject *parent = nullptr);

    bool StartHdmi();
    bool StopHdmi();

private:
    void sendCec(const QString &line);

    SystemCommands *m_commands;
    QPointer<QProcess> m_cec;
    QPointer<QWidget> m_blackCover;
};
