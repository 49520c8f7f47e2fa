#pragma once

#include <QObject>
#include <QString>

class QTimer;

// The player update flag of the command file "DATA/COMMAND.txt": when the
// set-up menu request "#110#" is "0" or empty and "#777#" is "2", the flag
// goes back to "0" and the player updates itself.
namespace updaterequest {

inline const QString commandFile = QStringLiteral("DATA/COMMAND.txt");

// True when an update was asked for; the flag is then reset. A flag that
// cannot be reset is left for the next read and answers false, so the
// player does not reload at every read.
bool take();

} // namespace updaterequest

// The player's status reader: reads the update flag on its timer and asks
// for a player update when the flag was set.
class UpdateRequestReader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    explicit UpdateRequestReader(QObject *parent = nullptr);

    // Running from construction; tests shorten its interval.
    QTimer *timer() const { return m_timer; }

signals:
    void signalUpdatePlayer();

private:
    void read();

    QTimer *m_timer;
};
