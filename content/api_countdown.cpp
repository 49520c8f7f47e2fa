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
    m_startDay = now.date().toString(QStringLiteral("yyyy,MM,dd"));
    const QString dateDebut = m_dateDebut == nullText ? m_startDay : m_dateDebut;

    const QDateTime debut = countdownclock::slideDateTime(dateDebut, m_heureDebut);
    const QDateTime fin = end();
    qDebug().noquote() << "now:" << logTime(now) << "Debut:" << logTime(debut) << "Fin" << logTime(fin);

    if (!debut.isValid() || !fin.isValid()) {
        qDebug().noquote() << "API_COUNTDOWN: unreadable date or hour:" << dateDebut << m_heureDebut
                           << m_dateFin << m_heureFin;
        return;
    }
    // The end is reached only once its whole second has passed, as in the tick.
    if (debut <= now && now.secsTo(fin) >= 0) {
        qDebug() << "API_COUNTDOWN->start";
        m_tick->start();
    }
}

QDateTime API_COUNTDOWN::end() const
{
    const QString dateFin = m_dateFin == nullText ? m_startDay : m_dateFin;
    return countdownclock::slideDateTime(dateFin, m_heureFin);
}

void API_COUNTDOWN::GuideStart()
{
    // The end is read again at every tick: new end values count at once.
    const QString left = countdownclock::remaining(korvo::now(), end());
    if (left.isEmpty()) {
        m_tick->stop();
        return;
    }
    setCountDown(left);
}
