#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the debug messages logged while it lives (nothing reaches the
// console), so a test can check what was and was not logged.
class LogCatcher
{
public:
    LogCatcher() : m_previous(qInstallMessageHandler(&LogCatcher::handler)) { current() = this; }
    ~LogCatcher()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    const QStringList &messages() const { return m_messages; }
    bool contains(const QString &text) const { return m_messages.contains(text); }
    bool anyContains(const QString &fragment) const
    {
        for (const QString &message : m_messages) {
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
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->m_messages << message;
    }

    QtMessageHandler m_previous;
    QStringList m_messages;
};
