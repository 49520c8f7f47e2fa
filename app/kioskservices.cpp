/*
 * Two standalone kiosk helpers. One asks, through a numeric keypad dialog, for the tray-mode idle
 * time and stores it in memory and in the maker file. The other renders a widget to PNG and writes
 * it to a file.
 */
#include "kioskservices.h"

#include "classversion.h"
#include "makerconfig.h"
#include "numclavier.h"
#include "settingsfile.h"

#include <QBuffer>
#include <QDebug>
#include <QPixmap>
#include <QWidget>

namespace kiosk {

bool configureTrayTime()
{
    qDebug() << "slotTimeConfig";
    auto *keypad = new NumClavier(true, 800, 600, nullptr);
    keypad->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    keypad->setPrompt(QStringLiteral("Temps de la mise en veille (en s):"), classVersion::SystemTrayTime(),
                      QString());
    const bool accepted = keypad->exec() == QDialog::Accepted;
    const QString text = keypad->getText();
    // The text is read before the dialog is scheduled for deletion; a cancelled dialog changes
    // nothing.
    keypad->deleteLater();
    if (!accepted)
        return false;
    // The new value takes effect even when writing the maker file fails; only the log shows it.
    classVersion::setSystemTrayTime(text);
    if (!writeMakerParam(QStringLiteral("SYSTEMTRAYTIME"), text))
        qDebug() << "Erreur: SYSTEMTRAYTIME non enregistré dans le fichier fabricant";
    return true;
}

bool saveWindowPicture(QWidget *window, const QString &fileName)
{
    qDebug() << "ScreenShotView: slotScreenShot Fichier:" << fileName;
    QPixmap picture(window->size());
    window->render(&picture, QPoint(0, 0), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so the file is written in one atomic step; a failure to
    // encode or to write returns false.
    if (!picture.save(&buffer, "PNG") || !korvo::settingsfile::writeFileAtomically(fileName, png)) {
        qDebug() << "qERROR: " << fileName << " write\n";
        return false;
    }
    return true;
}

} // namespace kiosk
