#pragma once

#include <QString>

class QNetworkAccessManager;

// The proxy for a request to `host`: "host:port", or "" for a direct
// connection. With "DATA/proxy-vqz.pac" present its FindProxyForURL decides;
// otherwise only the fixed proxies of one account and platform apply.
// Safe to call from any thread: each evaluation has its own script engine, and
// the answers kept per host (scripts that do not read the clock) are locked.
QString proxyForUrl(const QString &host);

// The first entry of a PAC answer ("PROXY h:p; DIRECT" gives "h:p"); "" for
// DIRECT or anything that is not a proxy entry.
QString proxyFromPacAnswer(const QString &answer);

// Asks proxyForUrl for `host` and sets the answer on the manager; a direct
// answer (or one whose port does not parse) puts back the default proxy, so a
// long-lived manager never keeps the previous host's proxy.
void applyProxy(QNetworkAccessManager *manager, const QString &host);
