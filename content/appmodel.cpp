/*
 * Fetches the current weather and then the forecast for the stored postcode, one request after the
 * other, and exposes the parsed results to QML. refreshWeather restarts the refresh timer, cancels
 * any answers still pending and sends the current-weather request. Its finished handler stores the
 * reading in m_now and then sends the forecast request. The forecast handler replaces the forecast
 * records, sets ready the first time and emits weatherChanged. The two QPointer members hold the
 * requests in flight, so a new refresh or the destructor can cancel them, and each request gets a
 * deadline from widgetrequest::abortAfter.
 */
#include "appmodel.h"

#include "devicesettings.h"
#include "weatheranswer.h"
#include "widgetrequest.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QTimer>
#include <QUrlQuery>

// Only the arrival of a forecast is logged under this category; the other messages go to the
// default debug output.
Q_LOGGING_CATEGORY(requestsLog, "wapp.requests")

namespace {

// list->data is the m_forecast pointer passed in forecast(), so the count always reflects the
// records currently held.
int forecastCount(QQmlListProperty<WeatherData> *list)
{
    return static_cast<QList<WeatherData *> *>(list->data)->size();
}

// An index out of range gives nullptr instead of failing; for example, index 4 of a four-record
// list gives nullptr.
WeatherData *forecastAt(QQmlListProperty<WeatherData> *list, int index)
{
    const auto *records = static_cast<QList<WeatherData *> *>(list->data);
    return index >= 0 && index < records->size() ? records->at(index) : nullptr;
}

} // namespace

// The refresh timer gets its default interval here but is not started; only refreshWeather starts
// it.
AppModel::AppModel(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_refreshTimer(new QTimer(this))
    , m_requestTimeoutMs(widgetrequest::kDefaultTimeoutMs)
{
    m_refreshTimer->setInterval(kRefreshMs);
    // m_now is a member, not a heap object, so the QML engine must never take ownership of it and
    // delete it.
    QQmlEngine::setObjectOwnership(&m_now, QQmlEngine::CppOwnership);
    connect(m_refreshTimer, &QTimer::timeout, this, &AppModel::refreshWeather);
}

AppModel::~AppModel()
{
    // Pending replies are handed to widgetrequest::cancel before the model's members are
    // destroyed, because their finished lambdas capture this.
    cancelPending();
}

// Only count and at are given, so QML can read the list but cannot append to it or clear it.
QQmlListProperty<WeatherData> AppModel::forecast()
{
    return QQmlListProperty<WeatherData>(this, &m_forecast, &forecastCount, &forecastAt);
}

bool AppModel::refreshTimerActive() const { return m_refreshTimer->isActive(); }
int AppModel::refreshTimerInterval() const { return m_refreshTimer->interval(); }

// Turning GPS on clears the city and also emits weatherChanged, because hasValidWeather depends on
// the city. Turning it off keeps the city. Neither case starts a refresh.
void AppModel::setUseGps(bool value)
{
    m_useGps = value;
    if (value) {
        m_city.clear();
        emit cityChanged();
        emit weatherChanged();
    }
    emit useGpsChanged();
}

void AppModel::setCity(const QString &value)
{
    m_city = value;
    emit cityChanged();
}

// An empty postcode is stored without a fetch. Any non-empty value fetches at once, even when it
// equals the current one.
void AppModel::setZip(const QString &value)
{
    m_zip = value;
    emit zipChanged();
    if (!value.isEmpty()) {
        qDebug().noquote() << "setZip=" << value;
        refreshWeather();
    }
}

// Both values are stored, but only cityChanged is emitted; zipChanged is not.
void AppModel::setCityData(QString valueZip, QString valueCity)
{
    m_zip = valueZip;
    m_city = valueCity;
    emit cityChanged();
    if (!valueZip.isEmpty()) {
        qDebug().noquote() << "setCityData=" << valueZip + QLatin1Char(' ') + valueCity;
        refreshWeather();
    }
}

void AppModel::settimeRefresh(int ms)
{
    m_timeRefresh = ms;
    // A zero interval (the QML default) would refresh without pause.
    m_refreshTimer->setInterval(ms > 0 ? ms : kRefreshMs);
    // A running timer is restarted so that the new interval counts from now. A stopped timer stays
    // stopped until the next refreshWeather.
    if (m_refreshTimer->isActive())
        m_refreshTimer->start();
    emit timeRefreshChanged();
}

void AppModel::refreshWeather()
{
    // An empty postcode or "NULL,NULL" returns before the timer is touched, so the timer keeps
    // whatever state it had.
    if (m_zip.isEmpty() || m_zip == QLatin1String("NULL,NULL"))
        return;
    // The interval the player set (a day in standby) holds over refreshes.
    m_refreshTimer->start(m_timeRefresh > 0 ? m_timeRefresh : kRefreshMs);
    qDebug().noquote() << "refreshing weather";
    // Only the answers for the latest postcode may reach the screen.
    cancelPending();
    m_weatherReply = get(QStringLiteral("/data/2.5/weather"), true);
    QNetworkReply *reply = m_weatherReply;
    // The lambda captures the reply pointer, so the handler gets this exact reply even if
    // m_weatherReply has since been cleared.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleWeatherNetworkData(reply); });
}

// Builds the query in a fixed order. With withLanguage it gives "zip=<zip>&lang=fr&mode=json";
// without it, "zip=<zip>&mode=json&cnt=5".
QNetworkReply *AppModel::get(const QString &path, bool withLanguage)
{
    QUrl url = widgetrequest::serviceUrl(QStringLiteral("METEO_URL"), QStringLiteral("https://api.openweathermap.org"), path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("zip"), m_zip);
    if (withLanguage)
        query.addQueryItem(QStringLiteral("lang"), QStringLiteral("fr"));
    query.addQueryItem(QStringLiteral("mode"), QStringLiteral("json"));
    if (!withLanguage)
        query.addQueryItem(QStringLiteral("cnt"), QStringLiteral("5"));
    url.setQuery(query);
    // The URL is logged before the key is added, so the logged request has no APPID.
    qDebug().noquote() << "request=" << url.toString();

    query.addQueryItem(QStringLiteral("APPID"), deviceSetting(QStringLiteral("METEO_APPID"), QString()));
    // The query is set a second time so that the request carries APPID while the logged URL does
    // not.
    url.setQuery(query);
    QNetworkRequest request(url);
    widgetrequest::prepare(m_manager, request);
    QNetworkReply *reply = m_manager->get(request);
    widgetrequest::abortAfter(reply, m_requestTimeoutMs);
    return reply;
}

void AppModel::cancelPending()
{
    // After the cancel calls, both pointers are cleared so that a later cancelPending finds
    // nothing to act on.
    widgetrequest::cancel(m_weatherReply, this);
    widgetrequest::cancel(m_forecastReply, this);
    m_weatherReply.clear();
    m_forecastReply.clear();
}

void AppModel::handleWeatherNetworkData(QObject *networkReply)
{
    auto *reply = qobject_cast<QNetworkReply *>(networkReply);
    if (!reply)
        return;
    qDebug().noquote() << "got weather network data";
    // Cleared first, so that a cancelPending from now on does not touch a reply that has already
    // been handled.
    m_weatherReply.clear();
    if (reply->error() == QNetworkReply::NoError) {
        // On a network error m_now is left as it was, so the screen keeps the previous reading.
        if (!weatheranswer::readCurrent(reply->readAll(), &m_now))
            qDebug().noquote() << "weather answer is not a JSON object";
    } else {
        qDebug().noquote() << "-->Error fonction handleWeatherNetworkData:" << widgetrequest::errorName(reply);
    }
    reply->deleteLater();

    // The forecast request is sent whatever the current-weather outcome was.
    m_forecastReply = get(QStringLiteral("/data/2.5/forecast"), false);
    QNetworkReply *next = m_forecastReply;
    connect(next, &QNetworkReply::finished, this, [this, next] { handleForecastNetworkData(next); });
}

void AppModel::handleForecastNetworkData(QObject *networkReply)
{
    auto *reply = qobject_cast<QNetworkReply *>(networkReply);
    if (!reply)
        return;
    qCDebug(requestsLog) << "got forecast";
    m_forecastReply.clear();
    reply->deleteLater();
    // On an error the records, ready and weatherChanged are all left alone, so the previous
    // forecast stays on screen.
    if (reply->error() != QNetworkReply::NoError)
        return;

    bool warning = false;
    // Replaced, not appended: after a failed current-weather answer the stale slots would stay first.
    replaceForecast(weatheranswer::readForecast(reply->readAll(), &warning));
    if (warning)
        qWarning().noquote() << "Invalid forecast object";
    // ready turns true once, on the first forecast answer without a network error, and is never
    // reset.
    if (!m_ready) {
        m_ready = true;
        emit readyChanged();
    }
    qDebug().noquote() << "*****>weatherChanged<******";
    emit weatherChanged();
}

// The new records are reparented to the model and kept in C++ ownership; the old ones are deleted
// later.
void AppModel::replaceForecast(const QList<WeatherData *> &records)
{
    // QML may still hold the old records until it sees weatherChanged.
    for (WeatherData *old : qAsConst(m_forecast))
        old->deleteLater();
    m_forecast = records;
    for (WeatherData *record : records) {
        record->setParent(this);
        QQmlEngine::setObjectOwnership(record, QQmlEngine::CppOwnership);
    }
}
