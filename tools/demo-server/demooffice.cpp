/*
 * Plays the web application's part in provisioning. After each request for the serial page it
 * waits one event-loop turn, picks up the serials issued since its last look, announces each one,
 * and pairs it with the account once m_pairAfterMs has passed.
 */
#include "demooffice.h"

#include "managementserver.h"

#include <QDebug>
#include <QTimer>

namespace {
const int kFirstSerial = 10001;
}

DemoOffice::DemoOffice(ManagementServer &server, const QString &account, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_account(account)
{
    m_server.setNextSerial(kFirstSerial);
    // Looked at once the page has answered: it registers the serial then.
    connect(&m_server.http(), &TestHttpServer::requestReceived, this, [this](const TestHttpRequest &request) {
        if (request.path == ManagementServer::serialPage)
            QMetaObject::invokeMethod(this, &DemoOffice::lookForNewSerials, Qt::QueuedConnection);
    });
}

void DemoOffice::lookForNewSerials()
{
    const QStringList issued = m_server.issuedSerials();
    // Relies on issuedSerials only growing at its end, so the entries past the count already seen
    // are the new ones.
    for (const QString &serial : issued.mid(m_serials.size())) {
        m_serials << serial;
        qInfo().noquote() << QStringLiteral("demo-server: serial %1 (short code %2) handed out")
                                 .arg(serial, m_server.player(serial).shortCode);
        emit serialIssued(serial);
        QTimer::singleShot(m_pairAfterMs, this, [this, serial] { pair(serial); });
    }
}

void DemoOffice::pair(const QString &serial)
{
    ManagementServer::Player player = m_server.player(serial);
    // A device that already has an account, e.g. paired through the pairing page, keeps it.
    if (!player.account.isEmpty())
        return;
    player.account = m_account;
    player.name = QStringLiteral("Ecran-") + serial;
    player.group = m_account;
    player.postalCode = QStringLiteral("75001");
    player.town = QStringLiteral("Paris");
    m_server.setPlayer(serial, player);
    qInfo().noquote() << QStringLiteral("demo-server: device %1 paired with the account %2").arg(serial, m_account);
}
