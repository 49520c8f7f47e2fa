#pragma once

#include "demoaccount.h"
#include "demooffice.h"
#include "managementserver.h"
#include "testwebsocketserver.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>

// The demo management server: the demo account published over HTTP on
// 127.0.0.1 (player files, media, MD5 answers, clock, uploads, serial
// numbers, player data, pairing, the speed-test picture) and the command
// channel, which asks every connected device to check its content (CMD 1)
// whenever the demo content changes.
class DemoServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString accountSource; // the demo account folder of the repository
        QString workDir;       // served copy of the account, the made video, the ready file
        QString deviceDataDir; // when set: the device's maker and settings files are written there
        QString readyFile;     // when set: written once both ports listen
        int pairAfterMs = 15000;
    };

    explicit DemoServer(QObject *parent = nullptr);

    bool start(const Options &options, QString *error);

    QString domain() const { return m_server.domain(); }
    QString webSocketUrl() const { return m_channel.baseUrl(); }
    // The folder whose files are served; a change in it is published.
    QString accountFolder() const;

    // Milliseconds a change must rest before it is published.
    int m_settleMs = 1000;

private:
    bool prepareAccount(QString *error);
    bool makeVideo(QString *error);
    bool writeDeviceFiles(QString *error) const;
    bool writeReadyFile(QString *error) const;
    void watchAccount();
    void publish();
    void askForCheck();
    void onClient(const QUrl &requestUrl);

    Options m_options;
    ManagementServer m_server;
    TestWebSocketServer m_channel;
    DemoAccount m_account;
    DemoOffice *m_office = nullptr;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_forget;
    QHash<QString, QString> m_published;
};
