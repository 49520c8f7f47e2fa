#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

// The fast restart: starts the start script "/home/ZEMBO/Korvo.sh 2" (the new
// instance skips its waits), then ends this one on the fifth tick of its
// 1000 ms timer; a script that cannot start leaves this one running. The
// status upload restarts the count from idle when too many files are open.
// The window owns one over its fast-restart timer (1000 ms, whose tick calls
// the window's slotFastRestartKorvo) and forwards that slot to it.
class FastRestart : public QObject
{
    Q_OBJECT
public:
    explicit FastRestart(QTimer *timer, QObject *parent = nullptr);

    int indice_FastRestart = 0;
    // How the program ends; QCoreApplication::quit by default.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    static QString startScript();

public slots:
    void slotFastRestartKorvo();

private:
    QPointer<QTimer> m_timer;
    std::function<void()> m_quit;
};
