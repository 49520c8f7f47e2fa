/*
 * Draws the rounded background that the set-up screens share, and asks for a device restart. The
 * restart goes to the companion service as a command when that service is installed. Otherwise it
 * runs a reboot child process that deletes itself when it is done.
 */
#include "setuppanel.h"

#include "companioncommand.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>

namespace setuppanel {

QPixmap roundedPicture(const QString &resource, QSize size)
{
    // A zero or negative size is raised to 1 by 1, so the pixmap is never null and the painter
    // below always has a surface to draw on.
    size = size.expandedTo(QSize(1, 1));
    const QPixmap picture = QPixmap(resource).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap rounded(size);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 20, 20);
    painter.setClipPath(path);
    painter.drawPixmap(0, 0, picture);
    return rounded;
}

void requestRestart(QObject *owner, const QString &logPrefix)
{
    if (companion::installed()) {
        qDebug().noquote() << logPrefix + QStringLiteral(" redemarrage demande au service compagnon");
        companion::appendCommand(QStringLiteral("reboot"));
        return;
    }
    qDebug().noquote() << logPrefix + QStringLiteral(" sudo reboot");
    auto *reboot = new QProcess(owner);
    // The process object deletes itself once reboot exits. A process that fails to start never
    // sends finished, so the error handler below deletes it in that case.
    QObject::connect(reboot, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), reboot,
                     &QObject::deleteLater);
    QObject::connect(reboot, &QProcess::errorOccurred, reboot, [reboot](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            reboot->deleteLater();
    });
    reboot->start(QStringLiteral("sudo"), {QStringLiteral("reboot")});
}

} // namespace setuppanel
