#pragma once

#include <QString>

class Controller;

// The account and serial number of the box file as they stand now. Uploads
// read them just before they are asked for, so a device that was paired or
// given a serial since the start sends into its current folder.
struct DeviceIdentity
{
    QString account; // "NULL" when absent
    QString serial;  // "NULL" when absent

    static DeviceIdentity read();

    // A serial number was given: not "NULL", not empty, not unreadable.
    bool hasSerial() const;
    // Both the serial and the account are known.
    bool isProvisioned() const;
    // "qo_" + account + "/" + serial, the device's folder on the server.
    QString deviceFolder() const;
    // Gives a transfer thread the server base, the download folder, the
    // edition's brand and model and this account and serial, which its
    // uploads into the device folder use.
    void sendTo(Controller &controller) const;
};
