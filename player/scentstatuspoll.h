#pragma once

#include <QObject>

// Asks the scent diffuser for its status every third tick of the 10 s
// status timer.
class ScentStatusPoll : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void step();
    int stepIndex() const { return indice_StatusParfum; }

signals:
    void signalStatusOlfactif();

private:
    int indice_StatusParfum = 0;
};
