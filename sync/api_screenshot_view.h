#pragma once

#include "transferflags.h"

#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

class Controller;
class QImage;
class QTimer;
class TimerProcess;

// Takes a screenshot with the platform's capture tool, halves it into a JPEG
// and either hands its path back (mode 1) or uploads it into the device's
// folder on the server through a transfer thread of its own (mode 0). A
// request is a step machine on a 100 ms timer; a new request restarts it.
class API_SCREENSHOT_VIEW : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString filename READ filename NOTIFY filenameChanged)
public:
    explicit API_SCREENSHOT_VIEW(QObject *parent = nullptr);
    ~API_SCREENSHOT_VIEW() override;

    bool ready() const { return m_ready; }
    QString filename() const { return m_filename; }

    void setScreenSize(int width, int height);
    // Mode 1 hands the picture back by signalFileImage; any other mode uploads it.
    void startScreenShot(int mode);
    // Starts the capture tool of this platform on the capture file.
    void shot();

    int indiceScreenShot() const { return m_step; }
    bool isRunning() const;
    const TransferFlags &transferFlags() const { return m_flags; }
    QProcess *captureProcess() const { return m_process; }
    Controller *controller() const { return m_controller.get(); }
    // Limits of a request; tests shorten them.
    int m_captureLimitMs = 10000;
    int m_endPauseMs = 2000;
    int m_saveTries = 3;

signals:
    void readyChanged();
    void filenameChanged();
    void signalScreenShot(QString FileName);
    void signalFileImage(QString pathImage);

private slots:
    void slotSetHTTPStatus(QString str, int status);
    void readResultCommandOmx();
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void readyProcess();
    void shotProcess();

private:
    void sendIdentity();
    bool savePicture(const QImage &picture);
    QString sdcardPicture() const;
    void setStep(int step) { m_step = step; }

    bool m_ready = false;
    QString m_filename;
    QProcess *m_process = nullptr;
    QString m_output;
    bool m_outputSeen = false;
    quint8 m_captureDone = 0;
    bool m_captureFailed = false;
    bool m_fromSdcard = false;
    int m_mode = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_step = 0;
    int m_previousStep = -1;
    int m_saveFailures = 0;
    QTimer *m_stepTimer = nullptr;
    QTimer *m_readyTimer = nullptr;
    std::unique_ptr<TimerProcess> m_captureLimit;
    std::unique_ptr<TimerProcess> m_endPause;
    TransferFlags m_flags;
    std::unique_ptr<Controller> m_controller;
};
