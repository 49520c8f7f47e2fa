/*
 * Two hand-written views of one device, an AuthInfo filled field by field and the JSON object its
 * AUTH data should give, so a test can compare what the codec builds against a literal.
 */
#pragma once

#include "channelcodec.h"

#include <QJsonObject>

// One device as the command channel reports it, and the AUTH data that it
// gives, written out by hand.
namespace channelsample {

inline AuthInfo authInfo()
{
    AuthInfo info;
    info.account = QStringLiteral("démo");
    info.serialNumber = QStringLiteral("QO-000123");
    info.system = QStringLiteral("raspbian");
    info.code = QStringLiteral("AB12CD");
    info.shortCode = QStringLiteral("x7Y");
    info.width = 1920;
    info.height = 1080;
    info.osVersion = QStringLiteral("12");
    info.version = QStringLiteral("7.20");
    info.usb = QStringLiteral("0");
    info.ip = QStringLiteral("127.0.0.1");
    info.mac = QStringLiteral("B8:27:EB:00:00:01");
    info.temp = QStringLiteral("48.3");
    info.disk = QStringLiteral("35%");
    info.bytesPerSecond = 12999;
    info.ram = QStringLiteral("512");
    info.state = 3;
    info.screen = 1;
    info.connectionType = QStringLiteral("wifi");
    return info;
}

inline QJsonObject authData()
{
    // The JSON folds width and height into RES "1920x1080", gives the system both as TYPE and SYS,
    // osVersion as VER and version as BOX; CONNECTIONSPEED is "12" for 12999 bytes per second, so
    // the speed is scaled down and not rounded up.
    return {
        { "NOMCOMPTE", "démo" }, { "NUMEROSERIE", "QO-000123" }, { "TYPE", "raspbian" },
        { "CODE", "AB12CD" }, { "SHORTLINK", "x7Y" }, { "RES", "1920x1080" },
        { "SYS", "raspbian" }, { "VER", "12" }, { "BOX", "7.20" }, { "USB", "0" },
        { "IP", "127.0.0.1" }, { "MAC", "B8:27:EB:00:00:01" }, { "TMP", "48.3" },
        { "DSK", "35%" }, { "CONNECTIONSPEED", "12" }, { "RAM", "512" }, { "STATE", 3 },
        { "SCREEN", 1 }, { "CONNECTIONTYPE", "wifi" },
    };
}

} // namespace channelsample
