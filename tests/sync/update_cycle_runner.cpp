// The update cycle as the program runs it, against a management server given
// on the command line, checking again as soon as each check has ended. It
// prints "ready" once started and "installed N" after each install. The
// soak test kills it at random moments.
#include "classversion.h"
#include "cyclepace.h"
#include "fendra.h"
#include "playerinfoguide.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    classVersion::MARQUE = QStringLiteral("TALVO");
    classVersion::NOMDEDOMAINE = QString::fromLocal8Bit(argv[1]);
    classVersion::NOMDEDOMAINEDATETIME = classVersion::NOMDEDOMAINE;
    // The installation self-check measures the line against the production server.
    classVersion::NOMDEDOMAINEPRODUCTION = classVersion::NOMDEDOMAINE;

    // The window mends an install that the previous kill cut, before anything else.
    FENDRA window;
    UpdateCycle &cycle = window.cycle();
    runCycleAtTestPace(window, 2);
    window.playerInfoGuide()->m_pauseMs = 200;

    int installs = 0;
    QObject::connect(&window, &FENDRA::signalStatus, [&](int status) {
        if (status == 2)
            std::printf("installed %d\n", ++installs), std::fflush(stdout);
    });
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (cycle.Indice_guide == 91)
            cycle.m_checkNow = 1;
    });
    again.start(2);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
