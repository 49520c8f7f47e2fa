/*
 * Builds a pair of network namespaces joined by a veth pair and removes them again, running the
 * iproute2 `ip` command once for each step, and launches this same test program inside one of
 * them. make() names everything after the process id and creates the first namespace, and only
 * from then on is cleanup owed. The remaining steps run in order, and the first one that fails
 * ends make() with its command line and error text. The destructor deletes both namespaces once
 * make() got that far.
 */
#include "netnspair.h"

#include <QCoreApplication>
#include <QTest>

NetnsPair::~NetnsPair()
{
    // Once the first namespace exists both are deleted, even after a partial make(); a deletion of
    // a namespace that was never made simply fails, and its result is ignored here.
    if (!m_made)
        return;
    ip({"netns", "del", second});
    ip({"netns", "del", first});
}

bool NetnsPair::ip(const QStringList &arguments, QString *error)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    // Waits up to 10 seconds; a timeout, a crash or a nonzero exit code all count as failure, and
    // stderr is read only then.
    const bool ok = ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
    return ok;
}

bool NetnsPair::make(const QString &prefix, const QStringList &firstAddresses, const QStringList &secondAddresses,
                     QString *why)
{
    // The pid tag keeps the names of test processes running at the same time apart; e.g. prefix
    // "kv" with pid 4321 gives namespaces "kv-a-4321" and "kv-b-4321" and links "kva4321" and
    // "kvb4321".
    const QString tag = QString::number(QCoreApplication::applicationPid());
    first = prefix + QStringLiteral("-a-") + tag;
    second = prefix + QStringLiteral("-b-") + tag;
    firstLink = QStringLiteral("kva") + tag;
    secondLink = QStringLiteral("kvb") + tag;
    if (!ip({"netns", "add", first}, why))
        return false;
    // Set as soon as the first namespace exists, so the destructor removes it even if a later step
    // fails; made() stays false only when this first command failed.
    m_made = true;
    // The veth is created inside the first namespace with its peer moved straight into the second,
    // so the second namespace must already exist at that step.
    QList<QStringList> steps = {
        {"netns", "add", second},
        {"-n", first, "link", "add", firstLink, "type", "veth", "peer", "name", secondLink, "netns", second},
    };
    for (const QString &address : firstAddresses)
        steps << QStringList{"-n", first, "addr", "add", address, "dev", firstLink};
    for (const QString &address : secondAddresses)
        steps << QStringList{"-n", second, "addr", "add", address, "dev", secondLink};
    steps << QStringList{"-n", first, "link", "set", firstLink, "up"} << QStringList{"-n", first, "link", "set", "lo", "up"}
          << QStringList{"-n", second, "link", "set", secondLink, "up"}
          << QStringList{"-n", second, "link", "set", "lo", "up"};
    for (const QStringList &step : qAsConst(steps)) {
        QString error;
        if (!ip(step, &error)) {
            if (why)
                *why = step.join(QLatin1Char(' ')) + QStringLiteral(": ") + error;
            return false;
        }
    }
    // Carrier comes a moment after "up": until both ends are running, the
    // command server's peer check does not count their networks as local.
    const auto running = [](const QString &space, const QString &link) {
        QProcess ip;
        ip.start(QStringLiteral("ip"), {"-n", space, "link", "show", "dev", link});
        return ip.waitForFinished(10000) && ip.readAllStandardOutput().contains("LOWER_UP");
    };
    // qWaitFor keeps processing events while it polls both ends, giving up after 30 seconds.
    if (!QTest::qWaitFor([&] { return running(first, firstLink) && running(second, secondLink); }, 30000)) {
        if (why)
            *why = QStringLiteral("the veth pair never came up");
        return false;
    }
    return true;
}

bool NetnsPair::startInside(QProcess &process, const QString &space, const QStringList &arguments)
{
    // The child inherits the whole environment plus the offscreen platform; `ip netns exec` needs
    // the same privileges as make(), and waitForStarted only shows that `ip` itself started.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("ip"),
                  QStringList{"netns", "exec", space, QCoreApplication::applicationFilePath()} + arguments);
    return process.waitForStarted(10000);
}
