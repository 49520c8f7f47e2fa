#pragma once

#include <QObject>
#include <functional>

// Fetches the proxy auto-configuration script that the user's Internet
// settings name (Windows only) into "DATA/proxy-vqz.pac", one step per call.
// The owner forwards the download request to its transfer thread and reports
// the download status back with setDownloadStatus.
class PacFetcher : public QObject
{
    Q_OBJECT
public:
    using RegistryReader = std::function<QString()>;

    explicit PacFetcher(QObject *parent = nullptr);
    PacFetcher(RegistryReader reader, QObject *parent = nullptr);

    // False while the fetch runs, true once it is done (and ready again).
    bool getProxyPacFromRegistry();
    // Writes the PAC copy from a downloaded script, declaring an undeclared
    // `proxy` variable so that the script evaluates.
    void normalisePacFile(const QString &path);

    // The download flag: 1 running, 2 done, 3 failed.
    void setDownloadStatus(int flag) { m_downloadFlag = flag; }
    int step() const { return m_step; }

    // The text with statement-level assignments to `proxy` turned into declarations.
    static QString declareProxyVariable(const QString &text);

signals:
    void signalurltodownload(const QString &url, const QString &folder, int type);

private:
    static QString readWindowsRegistry();

    RegistryReader m_reader;
    int m_step = 0;
    int m_downloadFlag = 0;
    QString m_address;
    QString m_folder;
};
