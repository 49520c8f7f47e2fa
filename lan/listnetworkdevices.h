#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class TimerProcess;
class tcpSocketClient;

// On the master (remote-control mode "4"): finds the players of its local
// networks in mode "4" or "5" once, a while after the start, then checks every
// few seconds that they all show the same playlist, slide and time, and tells
// them to restart the first playlist (Y) or to move their video to the
// master's position (K) when they stay out of step.
class ListNetworkDevices : public QObject
{
    Q_OBJECT
public:
    using AddressSource = std::function<QStringList()>;

    struct Timing
    {
        int startDelayMs = 180000;
        int stepMs = 10;
        int connectWaitMs = 2000;
        int identityWaitMs = 3000;
        int checkPauseMs = 5000;
        int statusWaitMs = 5000;
    };

    static constexpr quint16 CommandPort = 1234;

    // The networks of the machine's running interfaces, with the search's
    // log lines written.
    static QStringList systemAddresses();

    // The addresses of the machine's own networks, on the command port.
    explicit ListNetworkDevices(QObject *parent = nullptr);
    ListNetworkDevices(AddressSource addresses, quint16 port, const Timing &timing, QObject *parent = nullptr);
    ~ListNetworkDevices() override;

    Q_INVOKABLE QStringList getNameList() const { return m_nameList; }
    Q_INVOKABLE QString getMessage() const { return m_message; }
    Q_INVOKABLE int getIndiceRecherche() const { return m_stage; }
    Q_INVOKABLE void slotUpdateTcpDevicesDiscover();

    QStringList syncList() const { return m_syncList; }
    void processFrames(const QByteArray &line, const QString &sender);

signals:
    void sendMessage(char mcmd, QString message);

public slots:
    void slotSendSynchro();
    void slotSendVideoSynchro(QString pos);
    void slotSynchroTime(int pos);
    void slotSendMessage(char mcmd, QString message);

private slots:
    void slotRechercheIp();
    void slotUpdateTcpDevicesDiscoverExecute();

private:
    struct Reply
    {
        QString sender;
        QString text; // letter, length digits, data
    };

    void connectToDevice(const QString &address);
    void onMessageReceived(const QString &sender, const QString &message);
    void readIdentityReplies();
    void readStatusReplies();
    int compare();
    bool deadlinePassed() const;

    AddressSource m_addressSource;
    quint16 m_port = CommandPort;
    Timing m_timing;

    QStringList m_nameList;
    QString m_message;
    QStringList m_addressList;
    QStringList m_syncList;
    QTimer *m_stageTimer = nullptr;
    QTimer *m_startTimer = nullptr;
    std::unique_ptr<TimerProcess> m_deadline;
    int m_stage = 0;
    int m_outOfStep = 0;
    QList<tcpSocketClient *> m_discoveryClients;
    QList<Reply> m_replies;
    QList<int> m_elapsed, m_playlists, m_slides;
    int m_masterPosition = 0;
};
