#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A loopback port nobody listens on right now: the probe closes it again on
// return, so a connection to it is refused (or a test's server can take it).
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")));
    return probe.serverPort();
}
