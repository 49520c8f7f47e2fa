#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects the debug messages logged while it lives (nothing reaches the
// console), so a test can check what was and was not logged. Worker threads
// (the transfer thread, pollers) log too: every access holds the lock.
class LogCatcher
{
public:
    LogCatcher() : m_previous(qInstallMessageHandler(&LogCatcher::handler))
    {
        QMutexLocker lock(&mutex());
        current() = this;
    }
    ~LogCatcher()
    {
        qInstallMessageHandler(m_previous);
        QMutexLocker lock(&mutex());
        current() = nullptr;
    }

    QStringList messages() const
    {
        QMutexLocker lock(&mutex());
        return m_messages;
    }
    bool contains(const QString &text) const { return messages().contains(text); }
    bool anyContains(const QString &fragment) const
    {
        for (const QString &message : messages()) {
            if (message.contains(fragment))
                return true;
        }
        return false;
    }

private:
    static LogCatcher *&current()
    {
        static LogCatcher *instance = nullptr;
        return instance;
    }
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        if (current())
            current()->m_messages << message;
    }

    QtMessageHandler m_previous;
    QStringList m_messages;
};
