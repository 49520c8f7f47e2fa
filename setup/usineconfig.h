#pragma once

#include "paramstore.h"

#include <QString>

// The values of the factory set-up screen that a save may write.
struct UsineValues {
    QString account;
    QString serial;
    QString server;
    QString webSocket;
    QString camera;
    QString remote;
    bool resetArmed = false;
};

// What the factory screen reads from the box file, the maker file and the
// camera file, and how a save writes back only what changed.
class UsineConfig
{
public:
    // The four access codes of the screen (device settings).
    enum class Gate { Account, Serial, Servers, Reset };
    static QString accessCode(Gate gate);
    // True when `typed` is the gate's code. Neither text is logged.
    static bool codeAccepted(Gate gate, const QString &typed);

    // Loads both settings files. `shown` holds the texts the screen shows
    // now: the camera address and the server rows keep theirs when the
    // files hold none.
    UsineValues load(const UsineValues &shown);

    // The box file's agency code, "NULL" when absent (after load()).
    QString agencyCode() const { return m_box.value(QStringLiteral("CODE AGENCE")); }
    // False when the maker file has no NOMDEDOMAINE / WEBSOCKET key: the
    // row is hidden and never written.
    bool serverKnown() const { return m_serverKnown; }
    bool webSocketKnown() const { return m_webSocketKnown; }

    // Writes the values of `shown` that differ from `reference`, in order:
    // account, serial number, reset (the box file deleted), servers,
    // WebSocket server, camera address, remote-control code.
    void save(const UsineValues &shown, const UsineValues &reference);

private:
    ParamStore m_box;
    ParamStore m_maker;
    bool m_serverKnown = false;
    bool m_webSocketKnown = false;
};
