/*
 * Declares the QML weather model, whose properties read members directly and share their
 * notifications: readyChanged covers ready and hasSource, cityChanged covers city and
 * hasValidCity, and weatherChanged covers weather, forecast and hasValidWeather. Writes go through
 * the setters, and fetching is driven by refreshWeather and the refresh timer.
 */
#pragma once

#include "weatherdata.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// QML type "AppModel" (module "WeatherInfo" 1.0): the current weather and the
// next four forecast slots of one postcode, fetched from the weather service
// and refreshed every 30 minutes.
//
// Settings (DATA/SETTINGS.txt): "METEO_URL" the service's base address,
// "METEO_APPID" its key (never logged).
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY readyChanged)
    Q_PROPERTY(bool hasValidCity READ hasValidCity NOTIFY cityChanged)
    Q_PROPERTY(bool hasValidWeather READ hasValidWeather NOTIFY weatherChanged)
    Q_PROPERTY(bool useGps READ useGps WRITE setUseGps NOTIFY useGpsChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY cityChanged)
    Q_PROPERTY(QString zip READ zip WRITE setZip NOTIFY zipChanged)
    Q_PROPERTY(int timeRefresh READ timeRefresh WRITE settimeRefresh NOTIFY timeRefreshChanged)
    Q_PROPERTY(WeatherData *weather READ weather NOTIFY weatherChanged)
    Q_PROPERTY(QQmlListProperty<WeatherData> forecast READ forecast NOTIFY weatherChanged)
public:
    // 1 800 000 ms is 30 minutes. It is used whenever timeRefresh is zero or negative.
    static constexpr int kRefreshMs = 1800000;

    explicit AppModel(QObject *parent = nullptr);
    ~AppModel() override;

    bool ready() const { return m_ready; }
    // Always false.
    bool hasSource() const { return false; }
    // A city needs at least two characters, so "A" is not a valid city.
    bool hasValidCity() const { return m_city.size() >= 2; }
    // This also needs an icon text of at least two characters in the current reading.
    bool hasValidWeather() const { return hasValidCity() && m_now.weatherIcon().size() >= 2; }
    bool useGps() const { return m_useGps; }
    QString city() const { return m_city; }
    QString zip() const { return m_zip; }
    int timeRefresh() const { return m_timeRefresh; }
    WeatherData *weather() { return &m_now; }
    // Read-only for QML: the records belong to the model.
    QQmlListProperty<WeatherData> forecast();
    // Copies the list of pointers; the objects are the model's own and are replaced on the next
    // forecast.
    QList<WeatherData *> forecastRecords() const { return m_forecast; }
    bool refreshTimerActive() const;
    int refreshTimerInterval() const;

    void setUseGps(bool value);
    void setCity(const QString &value);
    void setZip(const QString &value);
    void settimeRefresh(int ms);

    // Deadline of each request (default 30 s).
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }

public slots:
    void refreshWeather();
    void setCityData(QString valueZip, QString valueCity);

signals:
    void readyChanged();
    void useGpsChanged();
    void cityChanged();
    void zipChanged();
    void timeRefreshChanged();
    void weatherChanged();

private slots:
    void handleWeatherNetworkData(QObject *networkReply);
    void handleForecastNetworkData(QObject *networkReply);

private:
    QNetworkReply *get(const QString &path, bool withLanguage);
    void cancelPending();
    void replaceForecast(const QList<WeatherData *> &records);

    bool m_ready = false;
    bool m_useGps = false;
    QString m_city;
    QString m_zip;
    // 0 means that kRefreshMs is used.
    int m_timeRefresh = 0;
    // Embedded, so the address returned by weather() stays the same for the model's whole
    // lifetime.
    WeatherData m_now;
    QList<WeatherData *> m_forecast;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_refreshTimer = nullptr;
    // Becomes null on its own once the reply is deleted, so a stale pointer is never kept.
    QPointer<QNetworkReply> m_weatherReply;
    QPointer<QNetworkReply> m_forecastReply;
    // Set in the constructor from widgetrequest::kDefaultTimeoutMs; later changes apply only to
    // requests sent afterwards.
    int m_requestTimeoutMs;
};
