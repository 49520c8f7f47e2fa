#pragma once

#include <QString>

// The service's machines share one transfer thread, which ends a running
// download when another is asked for. Each machine takes this gate before
// it asks for a download and gives it back once its download has ended, so
// that one download runs at a time and none cuts another short.
class DownloadGate
{
public:
    // True when the gate was free (or already held by `holder`); a refusal
    // is logged and the caller tries again later.
    bool acquire(const QString &holder);
    // Only the holder opens the gate.
    void release(const QString &holder);

    bool isFree() const { return m_holder.isEmpty(); }
    QString holder() const { return m_holder; }

private:
    QString m_holder;
    QString m_refused;
};
