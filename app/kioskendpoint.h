#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

// The kiosk browser's remote-debugging endpoint: each poll is one HTTP
// exchange on a new connection, read up to its Content-Length (or the
// connection's end), without blocking the GUI thread.
class DebuggingEndpoint : public QObject
{
    Q_OBJECT
public:
    enum class Answer { Page, NoAnswer, NoJsonPart, NoPage };

    explicit DebuggingEndpoint(QObject *parent = nullptr);

    void setAddress(const QString &host, quint16 port);
    quint16 port() const { return m_port; }
    void setTimeouts(int connectMs, int answerMs);

    // Starts one exchange; ignored while one runs.
    void poll();
    void abort();

    // The "url" of the first page of a whole HTTP answer of "/json/list".
    static Answer parseAnswer(const QByteArray &response, QString *url);
    static const QByteArray request;

signals:
    void pageUrl(const QString &url);
    // The endpoint did not take the connection: the browser is not there.
    void unreachable();
    // Connected, but no usable answer (logged).
    void noPage();

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void onTimeout();
    void finish();
    bool complete() const;
    void drop();

    QString m_host = QStringLiteral("localhost");
    quint16 m_port = 9222;
    int m_connectMs = 30000;
    int m_answerMs = 30000;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_timeout = nullptr;
    QByteArray m_response;
    bool m_connected = false;
};
