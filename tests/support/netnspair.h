#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Two network namespaces joined by a veth pair, made with iproute2 for one
// test and removed with it. Needs root: make() says why it could not.
class NetnsPair
{
public:
    NetnsPair() = default;
    NetnsPair(const NetnsPair &) = delete;
    NetnsPair &operator=(const NetnsPair &) = delete;
    ~NetnsPair();

    // Namespaces "<prefix>-a-<pid>" and "<prefix>-b-<pid>", their veth ends
    // and loopbacks up, and the addresses (with prefix length) on each end.
    bool make(const QString &prefix, const QStringList &firstAddresses, const QStringList &secondAddresses,
              QString *why);

    // False when not even the first namespace could be made: no root here.
    bool made() const { return m_made; }

    // One `ip` command; false (and its error text) when it fails.
    static bool ip(const QStringList &arguments, QString *error = nullptr);

    // Starts this test program inside `space` with `arguments`, without a
    // display (Xvfb's socket may not be reachable from there).
    static bool startInside(QProcess &process, const QString &space, const QStringList &arguments);

    QString first, second;         // namespace names
    QString firstLink, secondLink; // veth ends, one in each

private:
    bool m_made = false;
};
