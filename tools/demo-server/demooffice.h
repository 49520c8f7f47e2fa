#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class TestHttpServer;
struct TestHttpRequest;
struct TestHttpRoute;

// The management server's web application as a new device meets it: hands
// out serial numbers and short codes, answers who a device belongs to, and
// takes pairing requests. A device that is given a serial is paired with the
// demo account by itself after a while, as if somebody had typed its short
// code into the web application.
class DemoOffice : public QObject
{
    Q_OBJECT
public:
    DemoOffice(const QString &account, QObject *parent = nullptr);

    // Answers the web application's pages on this server.
    void serve(TestHttpServer &http);

    // How long after its serial a device stays unpaired (the short-code
    // screen shows meanwhile); 0 pairs at once.
    int m_pairAfterMs = 15000;
    // The first serial number handed out.
    int m_firstSerial = 10001;

    QStringList serials() const { return m_issued.keys(); }
    bool isPaired(const QString &serial) const;

signals:
    // A serial number was handed out: its folder must be published.
    void serialIssued(const QString &serial);
    void paired(const QString &serial);

private:
    TestHttpRoute newSerial(const TestHttpRequest &request);
    TestHttpRoute playerData(const TestHttpRequest &request);
    TestHttpRoute association(const TestHttpRequest &request);
    void pair(const QString &serial);

    QString m_account;
    QHash<QString, QDateTime> m_issued; // serial -> when
    QHash<QString, QString> m_names;    // serial -> device name
    QStringList m_paired;
    int m_next;
};
