#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects the messages logged while it lives (nothing reaches the console),
// so a test can check what was and was not logged. Qt calls the handler on
// whichever thread logs, and worker threads (the transfer thread, pollers,
// PAC evaluations) log too: every access holds the lock. A catcher made
// while another lives takes the messages until it goes; then the flow of
// messages goes back to the outer one. What it caught stays with it: the
// outer catcher never sees those.
class LogCatcher
{
public:
    LogCatcher()
    {
        QMutexLocker lock(&mutex());
        m_outer = current();
        current() = this;
        m_previous = qInstallMessageHandler(&LogCatcher::handler);
    }
    ~LogCatcher()
    {
        QMutexLocker lock(&mutex());
        qInstallMessageHandler(m_previous);
        current() = m_outer;
    }
    LogCatcher(const LogCatcher &) = delete;
    LogCatcher &operator=(const LogCatcher &) = delete;

    QStringList messages() const
    {
        QMutexLocker lock(&mutex());
        return m_messages;
    }
    void clear()
    {
        QMutexLocker lock(&mutex());
        m_messages.clear();
    }
    // One message equal to text.
    bool contains(const QString &text) const { return messages().contains(text); }
    int count(const QString &text) const { return messages().count(text); }
    // One message holding fragment.
    bool anyContains(const QString &fragment) const { return !messages().filter(fragment).isEmpty(); }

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

    QtMessageHandler m_previous = nullptr;
    LogCatcher *m_outer = nullptr;
    QStringList m_messages;
};
