#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// A throw-away certificate authority made with `openssl` when the test runs,
// and a server certificate it signs for 127.0.0.1 and localhost.
class TestCa
{
public:
    explicit TestCa(const QString &name = QStringLiteral("Korvo Test CA"));

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QSslCertificate caCertificate() const { return m_ca; }
    QSslCertificate serverCertificate() const { return m_serverCertificate; }
    QSslKey serverKey() const { return m_serverKey; }
    // For TLS servers: the server certificate, its key and no client certificate.
    QSslConfiguration serverConfiguration() const;

    // Makes every later TLS client of this process trust the CA; the returned
    // configuration is the one that was the default before.
    QSslConfiguration trustInDefaultConfiguration() const;

private:
    bool run(const QStringList &arguments);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_error;
    QSslCertificate m_ca;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
};
