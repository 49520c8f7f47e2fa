#pragma once

#include <QObject>
#include <QString>

class SystemCommands;

// Stops the outside video player of a Raspberry Pi 4 named by "/tmp/video_pid"
// (written by that player), and does so when the pointer moves on a "LUMEO"
// device. Only a process number above 1, read from a regular file, whose
// process is one of the expected video players, is ever killed. The window
// owns one and forwards stopVideoProcess and slotMousePosition.
class VideoProcessStop : public QObject
{
    Q_OBJECT
public:
    explicit VideoProcessStop(SystemCommands *commands, QObject *parent = nullptr);

    static QString pidFile();
    // Program names (as the kernel gives them) that may be stopped: the device
    // setting VIDEO_PROCESS_NAMES, comma-separated.
    static QStringList expectedPrograms();

public slots:
    void stopVideoProcess();
    void slotMousePosition(int x, int y);

private:
    SystemCommands *m_commands;
};
