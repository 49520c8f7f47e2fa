#pragma once

#include "provisioning.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

// Where two editions on Windows find the device's group: the machine's
// group-policy store ("DNName") and the enrolment keys ("UPN" values). Each
// reader gives what it found; off Windows they find nothing and the person
// at the screen types the group.
struct GroupRegistry
{
    using Entries = QList<QPair<QString, QString>>; // key name, value
    std::function<QString()> domainName;
    std::function<Entries()> enrolments;

    // The Windows registry, or the stand-in of the other systems.
    static GroupRegistry system();

    // The six characters after the first "CN=", or an empty text.
    static QString groupFromDomainName(const QString &dnName);
    // The first three characters of the text before the "@" of the last
    // "UPN" key whose value holds one, or an empty text.
    static QString groupFromEnrolments(const Entries &entries);
};

// Pairs the device with the edition's association account, one step per
// tick of the window's pairing timer: a group (from the registry or typed),
// a device name (by edition, or typed), the association request, then the
// answer. A refusal shows the server's message for 30 s and asks again; a
// success keeps the group and name in the box file and starts the update
// cycle again at its identity step.
class PairingGuide : public QObject
{
    Q_OBJECT
public:
    PairingGuide(ProvisioningWindow window, std::function<void()> stopTimer, QObject *parent = nullptr);

    void setRegistry(GroupRegistry registry) { m_registry = std::move(registry); }

    // GuideAppairageV2: one step.
    void tick();
    // slotAssociationRetourPost.
    void associationAnswer(bool ok, const QString &message);

    int m_refusalBoxSeconds = 30;

    static QString pendingMessage() { return QStringLiteral("ASSOCIATION EN COURS"); }

signals:
    void signalAssociationPlayerHttp(QString Compte, QString Login, QString Groupe, QString Serial,
                                     QString CodeMacAddress, QString Name);

private:
    void start();
    QString registryGroup(const QString &account) const;
    QString deviceName(const QString &account, const QString &serial);
    void success();
    void logLine(const QString &html) const;
    QString ask(const QString &prompt, const QString &start) const;

    ProvisioningWindow m_window;
    std::function<void()> m_stopTimer;
    GroupRegistry m_registry;
    int m_step = 0;
    QString m_group;
    QString m_name;
    bool m_associated = false;
    QString m_message;
};
