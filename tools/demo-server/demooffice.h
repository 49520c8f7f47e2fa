#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class ManagementServer;

// The web application's side of provisioning, on the management server's
// own serial-number, player-data and pairing pages: hands out serial numbers
// from a first one on, and pairs each new device with the demo account by
// itself after a while, as if somebody had typed its short code into the web
// application. A device paired through the pairing page keeps what it sent.
class DemoOffice : public QObject
{
    Q_OBJECT
public:
    DemoOffice(ManagementServer &server, const QString &account, QObject *parent = nullptr);

    // How long after its serial a device stays unpaired (the short-code
    // screen shows meanwhile); 0 pairs at the next turn of the event loop.
    int m_pairAfterMs = 15000;

    QStringList serials() const { return m_serials; }

signals:
    // A serial number was handed out: its folder must be published.
    void serialIssued(const QString &serial);

private:
    void lookForNewSerials();
    void pair(const QString &serial);

    ManagementServer &m_server;
    QString m_account;
    QStringList m_serials;
};
