#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

// QML type "API_AVALANCHES" (module "AvalanchesInfo" 1.0): polls urlAvalanches
// every minute for the avalanche-risk level and publishes its pictogram.
class API_AVALANCHES : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString urlAvalanches READ urlAvalanches WRITE setUrlAvalanches NOTIFY urlAvalanchesChanged)
    Q_PROPERTY(QString Imagecode READ Imagecode WRITE setImagecode NOTIFY ImagecodeChanged)
public:
    static constexpr int kRefreshMs = 60000;

    explicit API_AVALANCHES(QObject *parent = nullptr);
    ~API_AVALANCHES() override;

    bool ready() const { return true; }
    QString urlAvalanches() const { return m_urlAvalanches; }
    QString Imagecode() const { return m_Imagecode; }

    // An empty URL is ignored; any other fetches at once and starts the poll.
    void setUrlAvalanches(const QString &value);
    // Takes a level text and stores the pictogram it maps to.
    void setImagecode(const QString &value);

    // Poll period and request deadline (defaults 60 s and 30 s).
    void setRefreshInterval(int ms) { m_timer.setInterval(ms); }
    int refreshInterval() const { return m_timer.interval(); }
    bool refreshActive() const { return m_timer.isActive(); }
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }

signals:
    void readyChanged();
    void urlAvalanchesChanged();
    void ImagecodeChanged();

private slots:
    void handleAvalanchesNetworkData(QObject *networkReply);
    void RefreshAvalanches();

private:
    QString m_urlAvalanches;
    QString m_Imagecode;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer m_timer;
    QPointer<QNetworkReply> m_pending;
    int m_requestTimeoutMs;
};
