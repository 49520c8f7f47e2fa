#pragma once

#include "provisioning.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>

// Keeps the device's account in step with the management server by asking
// who the device belongs to. GuideInfoPlayer runs at each identity step: it
// writes an account change into the box file, forgets the account of a
// device the server no longer knows (the second time in a row, not the
// first), and hands the postal code and town to the player.
// GuideInfoPlayerShortCode runs while the device shows its short code: it
// asks every 10 s or so and, as soon as the server reports an account,
// starts the identity step again with it.
class PlayerInfoGuide : public QObject
{
    Q_OBJECT
public:
    PlayerInfoGuide(ProvisioningWindow window, std::function<void()> stopTimer, QObject *parent = nullptr);

    // GuideInfoPlayer: one step per tick of the player-information timer.
    void tick();
    // GuideInfoPlayerShortCode: one step per tick of the update cycle's short-code step.
    void shortCodeTick();
    // slotInfoPlayerRetourPost.
    void infoAnswer(const QString &error, const QString &account, const QString &postalCode, const QString &town,
                    const QString &playerName, const QString &group);

    // How long an answer is awaited, and the pause before asking again (the
    // short-code poll) or before forgetting an unknown device. Two members
    // so that a test can shorten the pauses and still await a slow answer.
    int m_answerWaitMs = 10000;
    int m_pauseMs = 10000;

signals:
    void signalInfoPlayerHttp(QString Serial);
    void signalInfoPlayer(QString codePostale, QString ville);

private:
    void ask();
    void writeAccount(const QString &account);
    void restart();
    void end(int cycleStep);
    QString deviceAccount() const;

    ProvisioningWindow m_window;
    std::function<void()> m_stopTimer;
    int m_step = 0;
    int m_shortCodeStep = 0;
    // Lives as long as the program: how often the server did not know the device.
    int m_deletions = 0;
    QDeadlineTimer m_delay;
    bool m_answered = false;
    QString m_error;
    QString m_account;
    QString m_postalCode;
    QString m_town;
};
