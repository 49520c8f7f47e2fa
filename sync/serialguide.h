#pragma once

#include "provisioning.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
struct TransferFlags;

// Gives a new device its serial number, one step per tick of the window's
// factory-serial timer. The edition "92130_RELAIVA" takes the next number of
// the production file on the production server and writes the number after
// it back; every other edition asks the management server for a number and
// a short code. Either way the box file is made anew with the number, a
// copy goes to the production server as the production report, the host
// name and a one-slide player file follow, and the update cycle starts again
// at its identity step. A failure shows a box for 30 s and, after a pause,
// starts the identity step again, which asks again.
class SerialGuide : public QObject
{
    Q_OBJECT
public:
    SerialGuide(TransferFlags *flags, ProvisioningWindow window, std::function<void()> stopTimer,
                QObject *parent = nullptr);

    // GuideProgSerialNumber: one step.
    void tick();
    // The new-serial answer of the management server.
    void newSerialAnswer(const QString &error, const QString &serial, const QString &shortCode);

    // Waits; tests shorten them.
    int m_requestTimeoutMs = 20000;
    int m_failureBoxSeconds = 30;
    int m_retryPauseMs = 60000;

    // Where the new box file is made before it replaces the device's one.
    static QString stagedBox() { return QStringLiteral("FENDRA/BOX.orvik"); }

signals:
    void signalurltodownload(QString url, QString folder, int type);
    void signalurltoUpload(QString NameFileCloud, QString path, QString State, int type, int typePath);
    void signalNewSerial(QString TypeSerial, QString macAddress);

private:
    void runStep();
    void fail();
    void finish();
    void uploadReport();
    // 2 done, 3 failed, 0 still running.
    int transferResult(int flag) const;
    QString productionFile() const;
    void logLine(const QString &html) const;
    void successLine() const;

    TransferFlags *m_flags;
    ProvisioningWindow m_window;
    std::function<void()> m_stopTimer;
    QTimer *m_retry;
    int m_step = 0;
    int m_loggedStep = -1;
    int m_waitCounter = 0;
    QString m_serial;
    QString m_url;
    QDeadlineTimer m_deadline;
    // The answer of the last request.
    bool m_answered = false;
    QString m_answerError;
    QString m_newSerial;
    QString m_shortCode;
};
