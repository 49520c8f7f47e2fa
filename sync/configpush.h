#pragma once

#include "serverexchange.h"

#include <QList>
#include <QString>

#include <functional>

struct TransferFlags;

// The configuration push, once at start-up on a 200 ms timer: when the MD5
// of any configuration file differs from the one recorded in "CHEKSUM.orvik",
// every file of the list is sent into the device folder, one after the
// other. A file's sum is recorded once the server has it, so a file that
// could not be sent is sent again at the next start. The push then hands
// over to the update cycle.
class ConfigPush
{
public:
    struct Actions {
        std::function<void(const serverexchange::UploadTarget &)> upload;
        std::function<void()> finished;
    };

    ConfigPush(TransferFlags &flags, Actions actions);

    void tick();

    // One configuration file: the path the server names it by, and where it is read.
    struct File {
        QString devicePath;
        QString localPath;
        int index = 0;    // its CHECKSUM_ key
        QString checksum; // as compared at step 1
    };
    // The files of this platform, in their order.
    static QList<File> configurationFiles();

    // 0, 1, 100, 101, 110.
    int indice_EnvoiConfig = 0;
    QList<File> m_files;
    // Tries to create the checksum file before the push is given up.
    int m_createTries = 5;

    static const QString checksumFile;

    // The bytes that leave the device for a configuration file: Wi-Fi pass
    // phrases masked, everything else as stored.
    static QByteArray maskedForServer(const QString &devicePath, const QByteArray &content);

private:
    bool createChecksumFile();
    bool anyChanged();
    void sendFirst();
    void finish();

    TransferFlags &m_flags;
    Actions m_actions;
    int m_createFailures = 0;
};
