#pragma once

#include <QString>
#include <QtGlobal>

class PacFetcher;

// The update cycle of the synchronisation window: a step machine advanced
// one step per tick of the window's guide timer. Other machines hand work to
// it by setting Indice_guide, which takes effect at the next tick.
//
// So far it runs the start-up identity step (80) and the proxy step (81),
// then holds at 82.
class UpdateCycle
{
public:
    explicit UpdateCycle(PacFetcher *pac);

    void tick();

    // Step state.
    int Indice_guide = 80;
    int previousStep = -1;
    int m_TimerGeneral = 0;
    int m_TimerMAJCheck = 0;
    int m_checkThreshold = 10;
    int m_remoteCommandPeriod = 30;
    int m_attenteRelanceManuel = 100;
    int m_smallScreen = 0;
    int m_boxPowerState = 0;
    quint8 m_fastStart = 0;

    // Channel and screen state that other machines set.
    int m_webSocketUp = 0;
    quint8 m_checkNow = 0;
    int m_screenOffByServer = 0;

    // Reported to the server: 0 checking, 1 new files found, 2 installed.
    int m_state = 0;
    // Ticks waited for a transfer; a download in progress restarts them.
    int m_waitTicks = 0;
    // The download that the next download step asks for.
    QString m_urlDownload;
    QString m_downloadDestination;
    // The network identity found at the identity step.
    QString m_IpAdress;
    QString m_MacAdress;

    // The external MD5 process: 0 idle, 1 running, 2 done; its last result.
    int m_md5ProcessState = 0;
    QString m_md5ProcessResult;

private:
    PacFetcher *m_pac;
};
