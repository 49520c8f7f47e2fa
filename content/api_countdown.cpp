#include "api_countdown.h"

#include "clock.h"
#include "countdownclock.h"

#include <QDebug>

namespace {
const QString nullText = QStringLiteral("NULL");

QString logTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("'le 'dd/MM/yyyy' à 'hh:mm:ss"));
}
} // namespace

API_COUNTDOWN::API_COUNTDOWN(QObject *parent)
    : QObject(parent)
    , m_tick(new QTimer(this))
{
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &API_COUNTDOWN::GuideStart);
}

API_COUNTDOWN::~API_COUNTDOWN() = default;

void API_COUNTDOWN::setHeureDebut(const QString &value)
{
    m_heureDebut = countdownclock::slideHour(value, QStringLiteral("00:00:00"));
    emit heureDebutChanged();
}

void API_COUNTDOWN::setDateDebut(const QString &value)
{
    m_dateDebut = value;
    emit dateDebutChanged();
}

void API_COUNTDOWN::setHeureFin(const QString &value)
{
    m_heureFin = countdownclock::slideHour(value, QStringLiteral("23:59:59"));
    emit heureFinChanged();
}

void API_COUNTDOWN::setDateFin(const QString &value)
{
    m_dateFin = value;
    emit dateFinChanged();
}

void API_COUNTDOWN::setCountDown(const QString &value)
{
    m_countDown = value;
    emit countDownChanged();
}

void API_COUNTDOWN::start()
{
    const QDateTime now = korvo::now();
    // "NULL" means today, the day of this start: resolved here and not stored
    // over the slide's value, so the same slide counts to its hour again tomorrow.
    const QString today = now.date().toString(QStringLiteral("yyyy,MM,dd"));
    const QString dateDebut = m_dateDebut == nullText ? today : m_dateDebut;
    const QString dateFin = m_dateFin == nullText ? today : m_dateFin;

    const QDateTime debut = countdownclock::slideDateTime(dateDebut, m_heureDebut);
    m_fin = countdownclock::slideDateTime(dateFin, m_heureFin);
    qDebug().noquote() << "now:" << logTime(now) << "Debut:" << logTime(debut) << "Fin" << logTime(m_fin);

    if (!debut.isValid() || !m_fin.isValid()) {
        qDebug().noquote() << "API_COUNTDOWN: unreadable date or hour:" << dateDebut << m_heureDebut
                           << dateFin << m_heureFin;
        return;
    }
    // The end is reached only once its whole second has passed, as in the tick.
    if (debut <= now && now.secsTo(m_fin) >= 0) {
        qDebug() << "API_COUNTDOWN->start";
        m_tick->start();
    }
}

void API_COUNTDOWN::GuideStart()
{
    const QString left = countdownclock::remaining(korvo::now(), m_fin);
    if (left.isEmpty()) {
        m_tick->stop();
        return;
    }
    setCountDown(left);
}
