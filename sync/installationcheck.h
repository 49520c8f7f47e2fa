#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The installation self-check that the update cycle runs before a device is
// paired or starts its work: address, data folder, test download and its
// speed, camera, HDMI-CEC (Linux) or tray icon and window height (Windows),
// and the command channel. Each result is a coloured line in the window's
// log area and in the list handed to the remote controls. One step per
// call; true once the check is over.
class InstallationCheck : public QObject
{
    Q_OBJECT
public:
    enum Kind { Heading, Passed, Medium, Failed };

    struct Hooks {
        std::function<bool()> listSsid;                 // the Wi-Fi scan; true once ended
        std::function<bool()> accessPoint;              // the access-point hand-off; true once ended
        std::function<void()> resetAccessPoint;
        std::function<QString()> address;               // the device's IPv4 address
        std::function<void(const QString &html)> logLine;
        std::function<void()> failedShown;              // log area shown, information panel hidden
        std::function<void(const QString &)> networkIcon;
        std::function<void(const QString &)> internetIcon;
        std::function<void(const QString &)> speedIcon; // text; the icon takes its full size
        std::function<void(bool)> speedAnimation;
        std::function<void(const QString &)> cameraIcon;
        std::function<void(const QString &)> cecIcon;
        std::function<void(const QString &url, const QString &destination)> download; // type 0
        std::function<int()> downloadFlag;              // 1 busy, 2 done, 3 failed
        std::function<int()> downloadSpeed;             // bytes per second
        std::function<void(int)> setNetworkIndicator;
        std::function<void()> connectWebSocket;
        std::function<bool()> cameraOk;
        std::function<void(const QString &program, const QStringList &arguments)> startCec; // clears its output
        std::function<bool()> cecDone;
        std::function<QString()> cecOutput;
        std::function<void()> stopLoading;              // loading animation, its label and the welcome label
        std::function<int()> windowHeight;
        std::function<void(const QString &)> notConnectedBox;
        std::function<void()> readDateTime;
        std::function<void(int)> setCycleStep;
        std::function<void(const QString &)> systemCommand;
        std::function<void()> stopCompanionOnWindows;   // taskkill of the companion service
        std::function<void()> quit;
    } hooks;

    explicit InstallationCheck(QObject *parent = nullptr);

    bool verificationInstallation();

    // The coloured line of a kind, as the log area and the list show it.
    static QString line(Kind kind, const QString &text);
    // The speed lines: the band of a measured speed in bytes per second.
    static QString speedBand(int bytesPerSecond, Kind *kind);

    int step() const { return m_step; }
    int retries() const { return m_retries; }
    const QStringList &results() const { return m_results; }

    // Waits; tests shorten them.
    int m_retryMs = 10000;
    int m_cecMs = 10000;
    int m_stopMs = 5000;
    int m_downloadLimitCalls = 300;

    static QString speedTestPath() { return QStringLiteral("zembo/TESTVITESSE/TALVOPaysage-TestVitesse.png"); }
    static QString cecCommand() { return QStringLiteral("echo 'scan' | cec-client -s -d 1"); }

signals:
    void signalMessageBluetooth(QStringList Message);

private:
    void addLine(Kind kind, const QString &text, bool toList = true);
    void log(const QString &text);
    void checkAddress();
    void checkFolder();
    void startSpeedTest();
    void waitDownload();
    void reportSpeed();
    void startProbe();
    void endProbe();
    bool notConnected();
    bool waited() const { return m_delay.hasExpired(); }

    int m_step = 0;
    int m_retries = 0;
    int m_waitCalls = 0;
    QStringList m_results;
    QDeadlineTimer m_delay;
};
