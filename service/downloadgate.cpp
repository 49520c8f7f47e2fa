#include "downloadgate.h"

#include <QDebug>

bool DownloadGate::acquire(const QString &holder)
{
    if (!m_holder.isEmpty() && m_holder != holder) {
        // Once per wait, not at every retry.
        if (m_refused == holder)
            return false;
        m_refused = holder;
        qDebug().noquote() << QStringLiteral("Téléchargement différé: ") + holder
                + QStringLiteral(" attend la fin de ") + m_holder;
        return false;
    }
    m_holder = holder;
    m_refused.clear();
    return true;
}

void DownloadGate::release(const QString &holder)
{
    if (m_holder == holder)
        m_holder.clear();
}
