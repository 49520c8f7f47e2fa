#pragma once

#include <QWidget>

class QTimer;

// A one-shot delay that step machines poll: Start(ms), then isValid() until it
// answers 1. Starting again before the delay has passed restarts it.
class TimerProcess : public QWidget
{
    Q_OBJECT
public:
    TimerProcess();

    void Start(int milliseconds);
    int isValid() const;

public slots:
    void Valid();

private:
    QTimer *timer;
    bool passed = false;
};
