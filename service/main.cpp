#include "classversion.h"
#include "makerconfig.h"
#include "platform.h"
#include "servicelog.h"
#include "wardel.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    classVersion::setSystem(detectPlatform());
    classVersion::VERSIONNUMBER = 1.33;
    loadMakerConfig();
    wardel::setDebugFlag(wardel::checkDebugActif());
    qInstallMessageHandler(wardel::messageHandler);

    WARDEL service;
    return app.exec();
}
