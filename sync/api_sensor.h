#pragma once

#include "sensorprobes.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

class QTimer;

// The system probes of a Raspberry Pi: temperature, disk, USB modem, memory
// and the number of open files, run one after the other. The first round
// runs one probe a second, then one probe a minute in the same rotation.
// The last readings are kept as texts for the status upload and the
// hardware report. On every other platform the object stays idle and its
// texts empty.
class API_SENSOR : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString temp READ temp NOTIFY tempChanged)
    Q_PROPERTY(QString disk READ disk NOTIFY diskChanged)
    Q_PROPERTY(QString usb READ usb NOTIFY usbChanged)
    Q_PROPERTY(QString ram READ ram NOTIFY ramChanged)
    Q_PROPERTY(QString lsof READ lsof NOTIFY lsofChanged)
public:
    explicit API_SENSOR(QObject *parent = nullptr);
    ~API_SENSOR() override;

    bool ready() const { return m_ready; }
    QString temp() const { return m_temp; }
    QString disk() const { return m_disk; }
    QString usb() const { return m_usb; }
    QString ram() const { return m_ram; }
    QString lsof() const { return m_lsof; }

    // Null off the Raspberry Pi kinds; tests shorten the intervals.
    QTimer *slowTimer() const { return m_slowTimer; }
    QTimer *fastTimer() const { return m_fastTimer; }
    int probeStep() const { return m_probeStep; }

signals:
    void readyChanged();
    void tempChanged();
    void diskChanged();
    void usbChanged();
    void ramChanged();
    void lsofChanged();

private slots:
    void readResultCommandOmx();
    void readResultCommandOmxDisk();
    void readResultCommandOmxUsb();
    void readResultCommandOmxRam();
    void readResultCommandOmxlsof();
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void finishedDisk(int exitCode, QProcess::ExitStatus exitStatus);
    void finishedUsb(int exitCode, QProcess::ExitStatus exitStatus);
    void finishedRam(int exitCode, QProcess::ExitStatus exitStatus);
    void finishedlsof(int exitCode, QProcess::ExitStatus exitStatus);
    void GuideRecupInfo();

private:
    struct Probe {
        QProcess *process = nullptr;
        QByteArray output; // gathered until the probe ends
    };
    QProcess *newProbe(void (API_SENSOR::*read)(), void (API_SENSOR::*end)(int, QProcess::ExitStatus));
    void start(Probe &probe, const QString &program, const QStringList &arguments);
    void gather(Probe &probe, const char *logPrefix);
    // Logs the end, closes the process and gives its whole output.
    QString end(Probe &probe, const char *logPrefix, int exitCode);

    bool m_ready = false;
    QString m_temp;
    QString m_disk;
    QString m_usb;
    QString m_ram;
    QString m_lsof;

    Probe m_probeTemp;
    Probe m_probeDisk;
    Probe m_probeUsb;
    Probe m_probeRam;
    Probe m_probeLsof;
    sensorprobes::LineCounter m_lsofLines;
    int m_probeStep = 0;
    QTimer *m_slowTimer = nullptr;
    QTimer *m_fastTimer = nullptr;
};
