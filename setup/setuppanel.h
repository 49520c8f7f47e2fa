#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QObject;

// What the set-up screens share: their rounded background and the restart
// request that ends a save.
namespace setuppanel {

// The picture scaled to `size` (aspect ratio ignored, smooth), clipped to a
// rectangle with corners of radius 20.
QPixmap roundedPicture(const QString &resource, QSize size);

// Asks for a device restart: through the companion service's command file
// while the service is installed, else by starting "sudo reboot" as a child
// process of `owner`. `logPrefix` names the screen in the log line.
void requestRestart(QObject *owner, const QString &logPrefix);

} // namespace setuppanel
