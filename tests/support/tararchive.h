#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The bytes of a tar archive holding `files` (name, body), made with the real
// tar in a fresh folder under `workFolder`; empty when tar failed.
QByteArray tarArchive(const QString &workFolder, const QList<QPair<QString, QByteArray>> &files);
