#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

// Time left until a slide's end date and hour, as "N J hh:mm:ss", refreshed
// every second between the slide's start and its end.
class API_COUNTDOWN : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString heureDebut READ heureDebut WRITE setHeureDebut NOTIFY heureDebutChanged)
    Q_PROPERTY(QString dateDebut READ dateDebut WRITE setDateDebut NOTIFY dateDebutChanged)
    Q_PROPERTY(QString heureFin READ heureFin WRITE setHeureFin NOTIFY heureFinChanged)
    Q_PROPERTY(QString dateFin READ dateFin WRITE setDateFin NOTIFY dateFinChanged)
    Q_PROPERTY(QString countDown READ countDown WRITE setCountDown NOTIFY countDownChanged)

public:
    explicit API_COUNTDOWN(QObject *parent = nullptr);
    ~API_COUNTDOWN() override;

    bool ready() const { return false; }
    QString heureDebut() const { return m_heureDebut; }
    QString dateDebut() const { return m_dateDebut; }
    QString heureFin() const { return m_heureFin; }
    QString dateFin() const { return m_dateFin; }
    QString countDown() const { return m_countDown; }

    void setHeureDebut(const QString &value);
    void setDateDebut(const QString &value);
    void setHeureFin(const QString &value);
    void setDateFin(const QString &value);
    void setCountDown(const QString &value);

    bool isTicking() const { return m_tick->isActive(); }

signals:
    void readyChanged();
    void heureDebutChanged();
    void dateDebutChanged();
    void heureFinChanged();
    void dateFinChanged();
    void countDownChanged();

public slots:
    void start();

private slots:
    void GuideStart();

private:
    // The slide's end date and hour as they are now.
    QDateTime end() const;

    QString m_heureDebut;
    QString m_dateDebut;
    QString m_heureFin;
    QString m_dateFin;
    QString m_countDown;
    QString m_startDay; // the day that "NULL" dates stand for, fixed by the last start()
    QTimer *m_tick;
};
