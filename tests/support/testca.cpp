/*
 * Creates a throw-away certificate authority and a server certificate by running the openssl
 * command line three times in a temporary folder: a self-signed CA, a server key with its signing
 * request, and the CA signing that request using the extension file. The resulting files are
 * loaded as Qt SSL objects. Any step that fails leaves its reason in m_error, which isValid()
 * checks. TLS servers then use serverConfiguration(), and clients trust the authority through
 * trustInDefaultConfiguration().
 */
#include "testca.h"

#include <QFile>
#include <QProcess>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TestCa::TestCa(const QString &name)
{
    // Every early return leaves m_error set, so isValid() reports false.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QFile ext(path(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the extension file");
        return;
    }
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();

    // The && chain stops at the first failing command, whose run() call has already set m_error;
    // both certificates are valid for 2 days.
    const bool made =
        run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(QStringLiteral("ca.key")),
             QStringLiteral("-out"), path(QStringLiteral("ca.pem")), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
        && run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), path(QStringLiteral("server.key")),
                QStringLiteral("-out"), path(QStringLiteral("server.csr")),
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")})
        && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path(QStringLiteral("server.csr")),
                QStringLiteral("-CA"), path(QStringLiteral("ca.pem")), QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path(QStringLiteral("server.pem")),
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), path(QStringLiteral("server.ext"))});
    if (!made)
        return;

    // A clean openssl exit does not prove the files parse, so each loaded object is checked for
    // null.
    m_ca = QSslCertificate(readAll(path(QStringLiteral("ca.pem"))), QSsl::Pem);
    m_serverCertificate = QSslCertificate(readAll(path(QStringLiteral("server.pem"))), QSsl::Pem);
    m_serverKey = QSslKey(readAll(path(QStringLiteral("server.key"))), QSsl::Rsa, QSsl::Pem);
    if (m_ca.isNull() || m_serverCertificate.isNull() || m_serverKey.isNull())
        m_error = QStringLiteral("openssl output could not be read");
}

bool TestCa::run(const QStringList &arguments)
{
    QProcess openssl;
    // Merged channels put whatever openssl wrote to either stream into the error message.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2")
                      .arg(arguments.value(0), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

QSslConfiguration TestCa::serverConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_serverCertificate);
    config.setPrivateKey(m_serverKey);
    // VerifyNone means the server never asks clients for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

QSslConfiguration TestCa::trustInDefaultConfiguration() const
{
    // Changes the process-wide default; passing the returned value to setDefaultConfiguration
    // undoes it.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration config = before;
    config.addCaCertificate(m_ca);
    QSslConfiguration::setDefaultConfiguration(config);
    return before;
}
