#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// QML type "API_AFFLUENCE" (module "AffluenceInfo" 1.0): asks the crowd-level
// back end how full a group of sites is, five minutes after each answer.
//
// Setting (DATA/SETTINGS.txt): "AFFLUENCE_URL", the back end's base address.
class API_AFFLUENCE : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString idGroup READ idGroup WRITE setIdGroup NOTIFY idGroupChanged)
    Q_PROPERTY(QString pourcentAffluence READ pourcentAffluence WRITE setPourcentAffluence NOTIFY pourcentAffluenceChanged)
    Q_PROPERTY(QString colorAffluence READ colorAffluence WRITE setColorAffluence NOTIFY colorAffluenceChanged)
    Q_PROPERTY(QString textAffluence READ textAffluence WRITE setTextAffluence NOTIFY textAffluenceChanged)
public:
    static constexpr int kPollMs = 300000;

    explicit API_AFFLUENCE(QObject *parent = nullptr);
    ~API_AFFLUENCE() override;

    bool ready() const { return false; }
    QString idGroup() const { return m_idGroup; }
    QString pourcentAffluence() const { return m_pourcentAffluence; }
    QString colorAffluence() const { return m_colorAffluence; }
    QString textAffluence() const { return m_textAffluence; }

    // An empty or unchanged group is ignored; a new one is asked for at once,
    // giving up any request still pending for the previous group.
    void setIdGroup(const QString &value);
    void setPourcentAffluence(const QString &value);
    void setColorAffluence(const QString &value);
    void setTextAffluence(const QString &value);

    // Poll period and request deadline (defaults 300 s and 30 s).
    void setPollInterval(int ms);
    int pollInterval() const;
    bool pollActive() const;
    bool requestPending() const { return !m_pending.isNull(); }
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }

signals:
    void readyChanged();
    void idGroupChanged();
    void pourcentAffluenceChanged();
    void colorAffluenceChanged();
    void textAffluenceChanged();

private slots:
    void onInfoAffluencePostAnswer();
    void onInfoAffluencePostFinish();
    void GuideRecupInfo();

private:
    void sendRequest();

    QString m_idGroup;
    QString m_pourcentAffluence;
    QString m_colorAffluence;
    QString m_textAffluence;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_pending;
    QByteArray m_answer;   // the pending reply's body so far
    bool m_published = false;
    QTimer *m_timer = nullptr;
    int m_requestTimeoutMs;
};
