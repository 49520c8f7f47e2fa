// Runs the companion service's message handler in a process of its own:
// argument 1 is the message type to send ("debug", "critical", "fatal"),
// argument 2 the debug flag ("1" or "0"). Only a message that ends the
// service lets this process end.
#include "servicelog.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString type = app.arguments().value(1);
    wardel::setDebugFlag(app.arguments().value(2) == QLatin1String("1"));
    qInstallMessageHandler(wardel::messageHandler);
    QTimer::singleShot(0, [type] {
        qDebug("first line");
        if (type == QLatin1String("critical"))
            qCritical("the end");
        else if (type == QLatin1String("fatal"))
            qFatal("the end");
        else
            qDebug("the end");
    });
    return app.exec();
}
