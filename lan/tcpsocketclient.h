#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// One connection from this player to another player's local command server:
// sends command frames with a line end and hands every received line, as it
// came, to its owner. It connects once in its life and never reconnects.
class tcpSocketClient : public QObject
{
    Q_OBJECT
public:
    // A peer that sends this much without a line end is cut off: no reply of
    // the command set comes near it.
    static constexpr int MaxLineBytes = 64 * 1024;

    explicit tcpSocketClient(QObject *parent = nullptr);
    ~tcpSocketClient() override;

    // `address` is an address text, never looked up as a host name.
    void connectToServer(const QString &address, quint16 port);
    void sendFrame(char cmd, const QByteArray &data);
    // Bytes of a line whose end has not arrived yet.
    int pendingBytes() const { return m_pending.size(); }

signals:
    void messageReceived(QString sender, QString message);
    void connected(QString name);
    void disconnected();
    void socketErrorOccurred(QString errorString);

public slots:
    void sendMessage(char cmd, QString message);

private slots:
    void readSocket();
    void connected();
    void onSocketErrorOccurred(QAbstractSocket::SocketError erreur);

private:
    QTcpSocket *m_socket = nullptr;
    QString m_peerName;
    QByteArray m_pending;
};
