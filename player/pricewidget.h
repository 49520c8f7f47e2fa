#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class PlayerFileLoader;
class QTimer;

// Price slides ("WIDGETPRIX"): asks the management server for one price
// picture per slide in the size of the slide's zone, downloads the missing
// ones into "VARNELLE/TEXT/", makes each the slide's text picture and has
// playing restart. On the Raspberry Pi platforms, whose video player draws
// over the screen, it then burns every slide's text picture into a copy of
// the slide's video with ffmpeg. A step machine on its own 10 ms timer.
class PriceWidget : public QObject
{
    Q_OBJECT
public:
    explicit PriceWidget(PlayerFileLoader *loader, QObject *parent = nullptr);
    ~PriceWidget() override;

    // Collects the price slides of the loaded players; true when there is one.
    bool listWidgetPrix();
    // Step 0 and a first tick at once (after the player files were loaded).
    void start();

    // The player's size in pixels, for the zone sizes.
    void setPlayerSize(std::function<QSize()> size) { m_playerSize = std::move(size); }
    void setSerialNumber(const QString &serial) { m_serialNumber = serial; }
    // Ticks to wait for an answer or a download (1000 ticks: about 10 s).
    void setWaitTicks(int ticks) { m_waitTicks = ticks; }

    QTimer *timer() const { return m_timer; }
    QProcess *ffmpegProcess() const { return m_ffmpeg; }
    int step() const { return m_step; }
    QStringList zones() const { return m_zones; }
    QStringList textNames() const { return m_textNames; }

    // "x-y-w-h" in percent to the width and height in pixels ("" when the
    // text has fewer than four numbers).
    static QString zoneWidth(const QString &zone, int playerWidth);
    static QString zoneHeight(const QString &zone, int playerHeight);
    // Name of the overlaid copy of a video: file-name parts only.
    static QString overlayName(const QString &video, const QString &textPicture);
    // Moves a file into a folder (same file name), replacing what is there.
    static bool moveFileToFolder(const QString &source, const QString &folder);

signals:
    void signalNewPrice(QString provRef, QString provWidth, QString provHeight, QString serialNumber);
    void signalurltodownload(QString url, QString path, int type);
    // The slides' pictures or videos changed: playing starts again from player 0.
    void restartPlaylists();

public slots:
    void slotTraitePrice();
    void slotInfoPrice(QString error, QString UrlImage);
    void slotSetHTTPStatus(QString str, int status);
    void finishedFFmeg(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandFFmpeg();

private:
    struct Overlay
    {
        int player;
        int slide;
        QString text;  // relative to "VARNELLE/"
        QString video; // relative to "VARNELLE/"
    };

    void setStep(int step);
    void stop();
    QString zoneOf(int player, int slide) const;
    void queueOverlays();
    void startOverlay();
    void endOverlay();

    PlayerFileLoader *m_loader;
    QTimer *m_timer;
    QProcess *m_ffmpeg;
    std::function<QSize()> m_playerSize;
    QString m_serialNumber;
    int m_waitTicks = 1000;

    QList<int> m_players;
    QList<int> m_slides;
    QStringList m_references;
    QStringList m_zones;
    QStringList m_addresses;
    QStringList m_textNames;
    QStringList m_downloads;
    QList<Overlay> m_overlays;
    int m_overlaid = 0;

    int m_step = 0;
    int m_lastLoggedStep = -1;
    int m_wait = 0;
    QString m_answer;
    int m_downloadStatus = 0;
    bool m_ffmpegFinished = false;
    bool m_ffmpegOk = false;
    QString m_outputName;
};
