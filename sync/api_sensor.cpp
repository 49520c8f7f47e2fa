/*
 * Polls system probes on Raspberry-kind systems only, with one child process for each of
 * temperature, disk, USB, memory and open files. GuideRecupInfo starts one probe per call and
 * advances the step. The fast timer calls it every second until the first cycle reaches lsof and
 * stops that timer. After that the minute timer alone drives it, so each probe runs once every
 * five minutes. Output is collected as it arrives, and each finished slot parses it through
 * sensorprobes into the stored value.
 */
#include "api_sensor.h"

#include "classversion.h"
#include "platform.h"
#include "seams.h"

#include <QDebug>
#include <QTimer>

API_SENSOR::API_SENSOR(QObject *parent)
    : QObject(parent)
{
    // On other systems no process or timer is created, and every value keeps its default.
    if (!isRaspberryKind(classVersion::System()))
        return;
    m_probeTemp.process = newProbe(&API_SENSOR::readResultCommandOmx, &API_SENSOR::finished);
    m_probeDisk.process = newProbe(&API_SENSOR::readResultCommandOmxDisk, &API_SENSOR::finishedDisk);
    m_probeUsb.process = newProbe(&API_SENSOR::readResultCommandOmxUsb, &API_SENSOR::finishedUsb);
    m_probeRam.process = newProbe(&API_SENSOR::readResultCommandOmxRam, &API_SENSOR::finishedRam);
    m_probeLsof.process = newProbe(&API_SENSOR::readResultCommandOmxlsof, &API_SENSOR::finishedlsof);
    m_slowTimer = new QTimer(this);
    m_slowTimer->setInterval(60000);
    connect(m_slowTimer, &QTimer::timeout, this, &API_SENSOR::GuideRecupInfo);
    m_fastTimer = new QTimer(this);
    m_fastTimer->setInterval(1000);
    connect(m_fastTimer, &QTimer::timeout, this, &API_SENSOR::GuideRecupInfo);
    m_slowTimer->start();
    m_fastTimer->start();
    // The open-file count reads "0" until lsof first finishes.
    m_probeStep = 0;
    m_lsof = QStringLiteral("0");
}

API_SENSOR::~API_SENSOR()
{
    // A probe still running must not outlive its object.
    for (Probe *probe : {&m_probeTemp, &m_probeDisk, &m_probeUsb, &m_probeRam, &m_probeLsof}) {
        if (probe->process) {
            probe->process->disconnect(this);
            probe->process->kill();
            probe->process->waitForFinished(1000);
        }
    }
}

QProcess *API_SENSOR::newProbe(void (API_SENSOR::*read)(), void (API_SENSOR::*end)(int, QProcess::ExitStatus))
{
    auto *process = new QProcess(this);
    // With merged channels, error text arrives with the output and reaches the same parser.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, read);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, end);
    return process;
}

void API_SENSOR::start(Probe &probe, const QString &program, const QStringList &arguments)
{
    if (probe.process->state() != QProcess::NotRunning) {
        // Still running five minutes on: it hangs. Ended now, it runs again at its next turn.
        qDebug().noquote() << "API_SENSOR: sonde bloquée arrêtée:" << program;
        probe.process->kill();
        return;
    }
    // The buffer is cleared before each start, so one run's output never mixes with an earlier
    // run's.
    probe.output.clear();
    probe.process->start(program, arguments);
}

void API_SENSOR::GuideRecupInfo()
{
    switch (m_probeStep) {
    case 0:
        start(m_probeTemp, QStringLiteral("vcgencmd"), {QStringLiteral("measure_temp")});
        m_probeStep = 1;
        break;
    case 1:
        start(m_probeDisk, QStringLiteral("df"), {});
        m_probeStep = 2;
        break;
    case 2:
        // USB and memory read empty while their probe runs, whereas temperature and disk keep
        // their last values.
        m_usb.clear();
        start(m_probeUsb, QStringLiteral("lsusb"), {});
        m_probeStep = 3;
        break;
    case 3:
        m_ram.clear();
        start(m_probeRam, QStringLiteral("free"), {});
        m_probeStep = 4;
        break;
    default:
        m_lsof.clear();
        m_lsofLines.clear();
        start(m_probeLsof, korvo::systemPath(QStringLiteral("/usr/bin/lsof")), {});
        // From here on the minute timer alone drives the turns.
        m_fastTimer->stop();
        m_probeStep = 0;
        break;
    }
}

void API_SENSOR::gather(Probe &probe, const char *logPrefix)
{
    const QByteArray chunk = probe.process->readAllStandardOutput();
    qDebug().noquote() << QLatin1String(logPrefix) << QString::fromLatin1(chunk);
    probe.output += chunk;
}

QString API_SENSOR::end(Probe &probe, const char *logPrefix, int exitCode)
{
    qDebug().noquote() << QLatin1String(logPrefix) << exitCode;
    // Bytes can still be unread when finished arrives, so they are taken before the close.
    probe.output += probe.process->readAllStandardOutput();
    probe.process->close();
    probe.process->kill();
    const QString output = QString::fromLatin1(probe.output);
    probe.output.clear();
    return output;
}

void API_SENSOR::readResultCommandOmx()
{
    gather(m_probeTemp, "Temp->readyOut: ");
}

void API_SENSOR::readResultCommandOmxDisk()
{
    gather(m_probeDisk, "Disk->readyOut: ");
}

void API_SENSOR::readResultCommandOmxUsb()
{
    gather(m_probeUsb, "Usb->readyOut: ");
}

void API_SENSOR::readResultCommandOmxRam()
{
    gather(m_probeRam, "Ram->readyOut: ");
}

void API_SENSOR::readResultCommandOmxlsof()
{
    // Hundreds of thousands of lines on a device in trouble: counted, not kept.
    m_lsofLines.add(m_probeLsof.process->readAllStandardOutput());
}

void API_SENSOR::finished(int exitCode, QProcess::ExitStatus)
{
    const QString temp = sensorprobes::temperature(end(m_probeTemp, "Temp->Finished: ", exitCode));
    // An empty parse keeps the earlier temperature; disk follows the same rule.
    if (!temp.isEmpty())
        m_temp = temp;
}

void API_SENSOR::finishedDisk(int exitCode, QProcess::ExitStatus)
{
    const QString disk = sensorprobes::disk(end(m_probeDisk, "Disk->Finished: ", exitCode));
    if (!disk.isEmpty()) {
        m_disk = disk;
        qDebug().noquote() << "Disk->used-total: " << m_disk;
    }
}

void API_SENSOR::finishedUsb(int exitCode, QProcess::ExitStatus)
{
    // USB and memory take the parse result even when it is empty.
    m_usb = sensorprobes::usbModem(end(m_probeUsb, "Usb->Finished: ", exitCode));
}

void API_SENSOR::finishedRam(int exitCode, QProcess::ExitStatus)
{
    m_ram = sensorprobes::memory(end(m_probeRam, "Ram->Finished: ", exitCode));
}

void API_SENSOR::finishedlsof(int exitCode, QProcess::ExitStatus)
{
    qDebug().noquote() << "lsof->Finished: " << exitCode;
    m_lsofLines.add(m_probeLsof.process->readAllStandardOutput());
    m_probeLsof.process->close();
    m_probeLsof.process->kill();
    // The count covers the chunks counted during the run plus the remainder read above.
    m_lsof = QString::number(m_lsofLines.lines());
    qDebug().noquote() << "lsof->FileNumber: " << m_lsof;
    emit lsofChanged();
}
