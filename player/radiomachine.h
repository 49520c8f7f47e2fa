#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

// The radio of a radio playlist: one fixed stream player (a device setting
// per platform) started with the stream address as its single argument.
// It plays during every slide but stream videos and starts again when its
// process ends, after a delay that doubles while the stream keeps failing.
// Steps run on the 1000 ms radio timer given by the owner.
class RadioMachine : public QObject
{
    Q_OBJECT
public:
    RadioMachine(QProcess *process, QTimer *timer, QObject *parent = nullptr);

    // The radio command line of the player file ("#RADIO#" and bars removed).
    void setUrlRadio(const QString &command);
    QString urlRadio() const { return m_urlRadio; }
    // The video name of the slide on screen.
    void onVideoName(const QString &name);
    void step();
    void output();
    void finished();

    bool active() const { return m_active; }
    int stepIndex() const { return m_step; }
    // A restart of the ended stream player is waiting for its delay.
    bool restartPending() const;
    // Delay before the next restart of a failing stream.
    int restartDelayMs() const { return m_restartDelayMs; }

    // The first http, https or rtsp address of a radio command; empty when
    // there is none.
    static QString streamUrl(const QString &command);
    // Program and fixed options of the stream player (setting RADIO_PLAYER,
    // its default by platform).
    static QStringList player();

    // Restart delays; tests shorten them. A stream that played at least
    // stableMs starts again after the first delay.
    int firstRestartMs = 2000;
    int maxRestartMs = 60000;
    int stableMs = 60000;

private:
    void stop();
    void scheduleRestart();

    QProcess *m_process;
    QTimer *m_timer;
    QTimer *m_restart;
    QElapsedTimer m_playing;
    QString m_urlRadio;
    QString memNomVideo;
    int m_step = 0;
    int m_restartDelayMs = 0;
    bool m_active = false;
};
