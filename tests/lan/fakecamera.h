#pragma once

#include "commandframe.h"

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>

// Shared by the camera client's tests: a scripted camera.
namespace camera {

inline const QByteArray frameG = "\x02G0057\x03";
inline const QByteArray frameS = "\x02S004B\x03";

// The camera's identity reply: eight fixed-width fields, 106 bytes.
inline QByteArray cameraIdentity()
{
    QByteArray data;
    data += QByteArray("V2.3").leftJustified(20);
    data += QByteArray("IVREL").leftJustified(20);
    data += QByteArray("CAM-4").leftJustified(20);
    data += QByteArray("0001234").leftJustified(10);
    data += QByteArray("2026-01-05").leftJustified(10);
    data += QByteArray("AUTO").leftJustified(6);
    data += QByteArray("127.0.0.1").leftJustified(15);
    data += QByteArray("1234").leftJustified(5);
    return data;
}

// A camera on 127.0.0.1 that answers G and S as scripted and records what it
// receives.
class FakeCamera : public QObject
{
public:
    QByteArray gReply = cameraIdentity();
    bool answerG = true;
    bool answerS = true;
    QByteArray received;
    QTcpSocket *peer = nullptr;
    // Run when G comes, before the answer goes.
    std::function<void()> beforeAnswerG;

    FakeCamera()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [this] { onRequest(); });
        });
    }

    QString port() const { return QString::number(server.serverPort()); }

    void send(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
    }

private:
    void onRequest()
    {
        const QByteArray bytes = peer->readAll();
        received += bytes;
        if (bytes.contains(frameG) && answerG) {
            if (beforeAnswerG)
                beforeAnswerG();
            send(CommandFrame::encode('G', gReply));
        }
        if (bytes.contains(frameS) && answerS)
            send(CommandFrame::encode('S', "OK"));
    }

    QTcpServer server;
};

} // namespace camera
