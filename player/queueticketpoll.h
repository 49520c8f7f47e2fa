#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTimer;
class TimerProcess;

// Asks the ticket server whether visitors wait at the agency; on "OUI" the
// touch web app opens and the poll rests until it closes. Steps run on the
// 1000 ms events timer given by the owner.
class QueueTicketPoll : public QObject
{
    Q_OBJECT
public:
    QueueTicketPoll(QTimer *timer, QObject *parent = nullptr);
    ~QueueTicketPoll() override;

    void setAgency(const QString &id) { m_idAgency = id; }
    QString agency() const { return m_idAgency; }
    void step();
    // The server's answer.
    void onAnswer(const QString &error, const QString &events);
    // The touch web app closed: a resting poll starts again.
    void onWebAppClosed();

    int stepIndex() const { return m_step; }

    // Time before an unanswered request is sent again; tests shorten it.
    int retryMs = 20000;

signals:
    void signalInfoEvents(QString id);
    void signalOpenWebApp();

private:
    QTimer *m_timer;
    std::unique_ptr<TimerProcess> m_delay;
    QString m_idAgency;
    QString m_answer;
    int m_step = 0;
};
