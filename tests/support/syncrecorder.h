/*
 * Records every sync reported through the durability observer while an instance lives, so a test
 * can ask which paths were synced for each target. Paths are normalised with cleanPath, and a
 * mutex guards the list because reports can arrive from the transfer thread.
 */
#pragma once

#include "durability.h"

#include <QDir>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

// Every file and folder sync, as the transfer thread and the callers make them.
class SyncRecorder
{
public:
    using Target = korvo::durability::Target;
    SyncRecorder()
    {
        korvo::durability::setObserver([this](Target target, const QString &path) {
            QMutexLocker guard(&m_lock);
            m_seen.append({target, QDir::cleanPath(path)});
        });
    }
    // Clearing the observer stops callbacks into this object once it is destroyed.
    ~SyncRecorder() { korvo::durability::setObserver({}); }
    QStringList paths(Target target)
    {
        QMutexLocker guard(&m_lock);
        QStringList result;
        for (const auto &s : qAsConst(m_seen)) {
            if (s.first == target)
                result.append(s.second);
        }
        return result;
    }

private:
    QMutex m_lock;
    QList<QPair<Target, QString>> m_seen;
};
