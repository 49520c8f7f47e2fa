#pragma once

#include "commandframe.h"
#include "timerprocess.h"

#include <QAbstractSocket>
#include <QObject>
#include <QStringList>

class QTcpSocket;
class QTimer;

// The audience camera's TCP client, as the QML type "API_IVREL" of IvrelInfo
// 1.0. Once QML sets a port, a step machine reads the camera's address from
// DATA/IVREL.txt, connects, asks for the identity (G), starts the sampling
// (S) and then publishes the gender and age lists of every A record.
class API_IVREL : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QStringList gender READ gender WRITE setGender NOTIFY genderChanged)
    Q_PROPERTY(QStringList age READ age WRITE setAge NOTIFY ageChanged)

public:
    explicit API_IVREL(QObject *parent = nullptr);
    ~API_IVREL() override;

    bool ready() const { return m_ready; }
    QString ip() const { return m_ip; }
    QString port() const { return m_port; }
    QStringList gender() const { return m_gender; }
    QStringList age() const { return m_age; }

    void setIp(const QString &ip);
    void setPort(const QString &port);
    void setGender(const QStringList &gender);
    void setAge(const QStringList &age);

    // The machine's pace: tick (100 ms), the wait for a connection and the
    // wait for a reply (5000 ms each). Tests shorten them; two waits, so that
    // a test of one of them still awaits the other's event.
    void setStepInterval(int milliseconds);
    void setConnectDeadline(int milliseconds) { m_connectDeadlineMs = milliseconds; }
    void setReplyDeadline(int milliseconds) { m_replyDeadlineMs = milliseconds; }
    int step() const { return m_etape; }

signals:
    void readyChanged();
    void ipChanged();
    void portChanged();
    void genderChanged();
    void ageChanged();

public slots:
    void start();
    void Connexion(QString HostAddress, ushort port);
    void communication(char Commande, QByteArray *Data);
    void Envoyer(QByteArray *EnvoiTab);

private slots:
    void donneesRecues();
    void connecte();
    void deconnecte();
    void erreurSocket(QAbstractSocket::SocketError erreur);
    void SequencesConnexion();

private:
    void attendre(int retourEtape, int etapeAbandon);
    void demander(char lettre, const QString &entete);
    // Appends to the receive buffer, then cuts and handles its frames.
    void traiterTrames(const QByteArray &recu);
    void handleFrame(const CommandFrame::Frame &frame);
    void abandonner(const QString &raison);
    bool machineEnMarche() const;

    bool m_ready = false;
    QString m_ip;
    QString m_port;
    QStringList m_gender;
    QStringList m_age;
    QTimer *m_stepTimer;
    int m_etape = 0;
    TimerProcess m_deadline;
    int m_connectDeadlineMs = 5000;
    int m_replyDeadlineMs = 5000;
    int m_retries = 0;
    QTcpSocket *m_socket;
    CommandFrame::ReceiveBuffer m_buffer;
    int m_connected = 0;
    bool m_socketWired = false;
    bool m_stepWired = false;
    // Set by a G reply that is a camera's identity; S is sent only after it.
    bool m_identityOk = false;
};
