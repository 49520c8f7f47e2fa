/*
 * Polls the ticket server step by step on the owner's timer. Step 1 sends the agency id and starts
 * the retry delay. Step 2 watches the answer that onAnswer stored: "OUI" leads to step 100, which
 * stops the timer and asks for the web app. "NON" leads to step 110, which the default case turns
 * back into step 1.
 */
#include "queueticketpoll.h"

#include "playertext.h"
#include "timerprocess.h"

#include <QTimer>

QueueTicketPoll::QueueTicketPoll(QTimer *timer, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_delay(std::make_unique<TimerProcess>())
{
}

QueueTicketPoll::~QueueTicketPoll() = default;

void QueueTicketPoll::onAnswer(const QString &error, const QString &events)
{
    playertext::log(QStringLiteral("slotInfoEventsRetourPost: -> erreur: %1, Events: %2").arg(error, events));
    m_answer = events;
}

void QueueTicketPoll::onWebAppClosed()
{
    if (m_step != 100)
        return;
    // Only a poll resting at step 100 restarts; while it runs, the web app closing changes
    // nothing.
    m_step = 1;
    m_timer->start();
}

void QueueTicketPoll::step()
{
    switch (m_step) {
    case 0:
        m_answer.clear();
        m_step = 1;
        break;
    case 1:
        m_answer.clear();
        emit signalInfoEvents(m_idAgency);
        m_delay->Start(retryMs);
        m_step = 2;
        break;
    case 2:
        if (m_answer == QLatin1String("OUI"))
            m_step = 100;
        else if (m_answer == QLatin1String("NON"))
            m_step = 110;
        else if (m_delay->isValid() == 1)
            m_step = 1;
        break;
    case 100:
        m_timer->stop();
        emit signalOpenWebApp();
        break;
    default:
        m_step = 1;
        break;
    }
}
