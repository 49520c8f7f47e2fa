#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

// A remote control or another player on a real TCP connection: sends command
// frames and raw bytes and collects the lines it receives. Its frame writer
// and reader are its own, so they check the player's codec independently.
class CommandFramePeer
{
public:
    struct Reply {
        bool valid = false; // STX, length, checksum and ETX all right
        char letter = 0;
        QByteArray data;
    };

    CommandFramePeer() = default;
    CommandFramePeer(const CommandFramePeer &) = delete;
    CommandFramePeer &operator=(const CommandFramePeer &) = delete;

    bool connectTo(quint16 port, const QHostAddress &host = QHostAddress::LocalHost, int timeoutMs = 10000);
    // True once the other side has closed the connection.
    bool waitForClosed(int timeoutMs = 10000);

    // STX, letter, length, data, checksum, ETX (no line end).
    static QByteArray frame(char letter, const QByteArray &data = QByteArray());
    static Reply parse(const QByteArray &line);

    void send(const QByteArray &bytes);
    void sendFrame(char letter, const QByteArray &data = QByteArray()) { send(frame(letter, data) + '\n'); }

    // The next line not yet taken (line end removed); false on timeout.
    bool nextLine(QByteArray *line, int timeoutMs = 10000);
    // Sends one frame and gives the next line as a reply.
    Reply request(char letter, const QByteArray &data = QByteArray(), int timeoutMs = 10000);
    // Gives the next line as a reply.
    Reply nextReply(int timeoutMs = 10000);

    QTcpSocket &socket() { return m_socket; }

private:
    void collect();

    QTcpSocket m_socket;
    QByteArray m_received;
    QList<QByteArray> m_lines;
};
