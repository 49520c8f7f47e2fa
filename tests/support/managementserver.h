#pragma once

#include "testhttpserver.h"

class TempDataDir;

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A management server on the loopback, as the update cycle, the provisioning
// and the self-check see it: the command script (GET_MD5 answered with the
// upper-case MD5 of a folder's PLAYER.orvik), the date-time script, the
// upload script, and the files of the device and account folders under
// "zembo/". Every request is recorded by the HTTP server.
class ManagementServer
{
public:
    ManagementServer();

    bool listen();
    TestHttpServer &http() { return m_http; }
    // The edition's domain ("http://127.0.0.1:port/") and its "zembo/" base.
    QString domain() const;
    QString serverBase() const;

    // A file under "zembo/" (path like "qo_ACME/K1/PLAYER.orvik"); served
    // from then on, replacing any earlier content.
    void setFile(const QString &path, const QByteArray &bytes);
    void removeFile(const QString &path);
    QByteArray file(const QString &path) const { return m_files.value(path); }
    // The upper-case MD5 of bytes.
    static QString md5(const QByteArray &bytes);
    // The box file of a device of this edition, paired with the account
    // (brand "TALVO", group "G1", short code "1234").
    static void storeBoxFile(const TempDataDir &dir, const QString &account, const QString &serial);

    // The device's playlist list file; an empty list still has its key.
    void setPlaylistList(const QString &account, const QString &serial, const QStringList &names);
    // A player file (enciphered, with fingerprint) of a device or playlist folder.
    void setPlayerFile(const QString &folder, const QList<QPair<QString, QString>> &rows);
    // A medium of the account and the MD5 its player file lists.
    QString setMedia(const QString &account, const QString &media, const QByteArray &bytes);

    // The next `times` downloads of path get other bytes than the stored ones.
    void corrupt(const QString &path, int times);
    // GET_MD5 of folder answers this text instead of the real MD5.
    void overrideMd5(const QString &folder, const QString &answer) { m_md5Overrides.insert(folder, answer); }

    // Requests of one path under "zembo/".
    QList<TestHttpRequest> requests(const QString &path) const;
    // Paths (under "zembo/") of every file download since the last clearRequests.
    QStringList downloads() const;
    void clearRequests() { m_http.clearRequests(); }

    // ---- Provisioning (on the same server, which tests also give as the
    // production domain) ----
    // The production file "zembo/Production/PROD.orvik" (PROD_EOM.orvik for
    // OEM numbers) holding NUM_SERIAL. Uploads into "Production/" are kept
    // and served from then on: the counter a device writes back, and its
    // report under "Production/Reports/".
    void setProductionCounter(const QString &numSerial, bool oem = false);
    // A device the server knows: its account ("" while unpaired), and what
    // the player-data page tells of it.
    struct Player {
        QString account;
        QString name;
        QString group;
        QString postalCode;
        QString town;
        QString shortCode;
    };
    // The serial-number page gives "%05d" numbers from this one on, each
    // with a short code, and registers each as an unpaired device.
    void setNextSerial(int number) { m_nextSerial = number; }
    // The next `times` serial-number requests answer this error and no number.
    void refuseSerials(int times, const QString &error = QStringLiteral("refusé"));
    // The player-data page answers for known serials, and "Player inconnu" for others.
    void setPlayer(const QString &serial, const Player &player) { m_players.insert(serial, player); }
    Player player(const QString &serial) const { return m_players.value(serial); }
    // The serial numbers the serial-number page has handed out, in order.
    QStringList issuedSerials() const { return m_issuedSerials; }
    // The pairing page pairs the serial with the account it names, unless
    // refusals are queued: each answers associationOK false with its message.
    void refuseAssociations(const QStringList &messages) { m_associationRefusals = messages; }
    // The form fields of a provisioning request, decoded.
    static QHash<QString, QString> formFields(const TestHttpRequest &request);
    static const QByteArray serialPage;      // "/Plandeck/" (query page=getSerialNumber)
    static const QByteArray playerDataPage;  // "/Plandeck/modeles/GetDataPlayer.php"
    static const QByteArray associationPage; // "/Plandeck/modeles/AssocierPlayerDepuisExterieur.php"
    // The production server's speed-test picture under "zembo/TESTVITESSE/"
    // (a PNG of `bytes` or a little more: large enough for a measured speed).
    void setSpeedTestPicture(int bytes = 600000);
    static QString speedTestPicture() { return QStringLiteral("TESTVITESSE/TALVOPaysage-TestVitesse.png"); }

private:
    TestHttpRoute answerCommand(const TestHttpRequest &request) const;
    void addProvisioningRoutes();
    TestHttpRoute answerUpload(const TestHttpRequest &request);
    TestHttpRoute answerSerial(const TestHttpRequest &request);
    TestHttpRoute answerPlayerData(const TestHttpRequest &request) const;
    TestHttpRoute answerAssociation(const TestHttpRequest &request);

    TestHttpServer m_http;
    QHash<QString, QByteArray> m_files;
    QHash<QString, int> m_corruptions;
    QHash<QString, QString> m_md5Overrides;
    int m_nextSerial = 1000;
    int m_serialRefusals = 0;
    QString m_serialRefusal;
    QHash<QString, Player> m_players;
    QStringList m_issuedSerials;
    QStringList m_associationRefusals;
};
