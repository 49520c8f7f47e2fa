/*
 * Swaps in a message handler that records the text of every log message in a static list while an
 * instance lives. It still passes each message on to the handler it replaced, and it puts that
 * handler back on destruction.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects this process's log lines while it lives.
class WidgetLog
{
public:
    WidgetLog()
    {
        // The list is static, so a new instance forgets whatever an earlier one gathered.
        s_lines.clear();
        s_previous = qInstallMessageHandler(&WidgetLog::collect);
    }
    ~WidgetLog() { qInstallMessageHandler(s_previous); }
    WidgetLog(const WidgetLog &) = delete;
    WidgetLog &operator=(const WidgetLog &) = delete;

    QStringList lines() const { return s_lines; }
    void clear() { s_lines.clear(); }
    bool contains(const QString &text) const
    {
        for (const QString &line : s_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    // Keeps only the message text, not its type or context.
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
