/*
 * Counts 0, 1, 2 on each step, logging the counter, and asks for the scent status only when it is
 * 1.
 */
#include "scentstatuspoll.h"

#include "playertext.h"

void ScentStatusPoll::step()
{
    playertext::log(QStringLiteral("indice_StatusParfum=") + QString::number(indice_StatusParfum));
    switch (indice_StatusParfum) {
    case 0:
        indice_StatusParfum = 1;
        break;
    case 1:
        emit signalStatusOlfactif();
        indice_StatusParfum = 2;
        break;
    default:
        indice_StatusParfum = 0;
        break;
    }
}
