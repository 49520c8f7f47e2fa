#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The Wi-Fi scan of a Raspberry Pi: lists the networks in reach with iwlist
// and publishes their names for the remote controls. One step per call; it
// answers true once the scan has ended.
class SsidScan : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &program, const QStringList &arguments)> start; // clears the kept output
        std::function<bool()> done;
        std::function<QString()> output;   // the whole output once done
    } hooks;

    explicit SsidScan(QObject *parent = nullptr);

    bool verificationListSSID();

    // The names of a scan, each once, in the order found.
    static QStringList names(const QString &output);

    int step() const { return m_step; }
    int m_limitMs = 10000;

    static QString command() { return QStringLiteral("sudo iwlist wlan0 scan | grep ESSID"); }

signals:
    void signalListSsid(QStringList List);

private:
    int m_step = 0;
    int m_retries = 0;
    QDeadlineTimer m_delay;
};

// The hand-off to the device's own Wi-Fi access point: with an address the
// device shows its web address as a QR code; without one it asks the
// companion service to open the access point, shows how to join it and,
// after the display time, asks for it to be closed again.
class AccessPointHandOff : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<QString()> address;                   // the device's IPv4 address
        std::function<void(const QString &icon, const QString &text)> showAddress; // the address button
        std::function<QString()> logHtml;
        std::function<void(const QString &html)> setLogHtml; // clears the log area first
        std::function<void(const QString &html)> logLine;
        std::function<void()> showLogArea;                  // log area shown, information panel hidden
        std::function<void(const QString &)> welcomeText;
    } hooks;

    explicit AccessPointHandOff(QObject *parent = nullptr);

    bool verificationAccessPoint();
    // Ends the hand-off at the next call without closing the access point.
    void slotNewMessage() { m_step = 10; }
    void reset() { m_step = 0; }

    int step() const { return m_step; }
    QString qrPicture() const { return m_qrPicture; }
    // The request still waiting for the companion service to be free.
    QString waitingRequest() const { return m_request; }

    int m_showMs = 120000;
    int m_showLumeoMs = 5000;
    int m_openMs = 120000;
    int m_closeMs = 15000;

    static QString setupUrl() { return QStringLiteral("http://192.168.4.1:3000"); }

private:
    QString makeQr(const QString &url);
    void request(const QString &command);
    void handRequest();
    void dropRequest(const char *why);
    void restoreLog();
    bool waited() const { return m_delay.hasExpired(); }

    int m_step = 0;
    QString m_savedLog;
    QString m_qrPicture;
    QString m_request;
    QDeadlineTimer m_delay;
};
