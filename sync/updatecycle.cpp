#include "updatecycle.h"

#include "pacfetcher.h"

#include <QDebug>

UpdateCycle::UpdateCycle(PacFetcher *pac)
    : m_pac(pac)
{
}

void UpdateCycle::tick()
{
    ++m_TimerGeneral;
    if (Indice_guide != previousStep) {
        qDebug().noquote() << "Indice_guide=" << Indice_guide;
        previousStep = Indice_guide;
    }
    switch (Indice_guide) {
    case 80:
        Indice_guide = 81;
        break;
    case 81:
        if (m_pac->getProxyPacFromRegistry())
            Indice_guide = 82;
        break;
    default:
        break; // the later steps are not built yet: the cycle holds here
    }
}
