#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QSize>
#include <QString>

// An X server of the test's own (Xvfb), of a known size and without a window
// manager, for the real programs; its display number comes back on the
// descriptor given to it. Ended with the fixture.
class PrivateXServer
{
public:
    ~PrivateXServer() { stop(); }

    bool start(const QSize &size)
    {
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer wait;
        wait.start();
        while (!m_process.canReadLine() && wait.elapsed() < 30000)
            m_process.waitForReadyRead(1000);
        const QString number = QString::fromLatin1(m_process.readLine()).trimmed();
        m_display = number.isEmpty() ? QString() : QLatin1Char(':') + number;
        return !m_display.isEmpty();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // ":<number>"
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};
