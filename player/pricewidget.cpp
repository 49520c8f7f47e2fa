/*
 * Turns the enabled WIDGETPRIX slides into price pictures and, on Raspberry 3 and 4 systems, into
 * videos with a price label burnt in. listWidgetPrix fills four parallel lists (record, slide,
 * reference, zone), and start then runs a state machine in slotTraitePrice on a 10 ms timer. The
 * machine asks for one picture per reference, downloads the pictures not yet in the text folder,
 * writes their names into the slides and restarts the playlists, then runs ffmpeg once per
 * text-and-video pair. The slots feed it shared state: slotInfoPrice sets the answer,
 * slotSetHTTPStatus the download status, and the process signals set m_ffmpegFinished and
 * m_ffmpegOk.
 */
#include "pricewidget.h"

#include "classversion.h"
#include "datapath.h"
#include "devicesettings.h"
#include "playerfileloader.h"
#include "playertext.h"
#include "seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace {

const QString kTextFolder = QStringLiteral("VARNELLE/TEXT/");
const QString kVideoFolder = QStringLiteral("VARNELLE/VIDEO");

void log(const QString &text) { playertext::log(text); }

// The numbers of a zone text "x-y-w-h"; fewer than four gives none, and so
// does a percentage outside 0-100 (logged).
QList<int> zoneNumbers(const QString &zone)
{
    // A part that is not a number reads as 0. Parts after the fourth are kept but not
    // range-checked, so "10-20-50-25" gives 10, 20, 50 and 25.
    const QStringList parts = zone.split(QLatin1Char('-'));
    if (parts.size() < 4)
        return {};
    QList<int> numbers;
    for (const QString &part : parts)
        numbers.append(part.toInt());
    for (int i = 0; i < 4; ++i) {
        if (numbers.at(i) < 0 || numbers.at(i) > 100) {
            log(QStringLiteral("Zone refusee: ") + zone);
            return {};
        }
    }
    return numbers;
}

QString percentOf(int percent, int pixels)
{
    // The product is widened to 64 bits before dividing, and the division truncates: 33 percent of
    // 1080 is 35640 / 100, which gives "356".
    return QString::number(qint64(percent) * pixels / 100);
}

// File name of a picture address; empty unless it can be joined under a folder.
QString safeFileName(const QString &address)
{
    const QString name = QUrl(address).fileName();
    if (name == QLatin1String(".") || name == QLatin1String("..") || !korvo::isSafeRelativeName(name))
        return QString();
    return name;
}

} // namespace

PriceWidget::PriceWidget(PlayerFileLoader *loader, QObject *parent)
    : QObject(parent)
    , m_loader(loader)
    , m_timer(new QTimer(this))
    , m_ffmpeg(new QProcess(this))
    , m_playerSize([] { return QSize(1920, 1080); })
{
    // Every wait in slotTraitePrice is counted in ticks of this timer, so m_waitTicks ticks last
    // about m_waitTicks × 10 ms.
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &PriceWidget::slotTraitePrice);
    // With merged channels, ffmpeg's log, which it writes to stderr, reaches
    // readResultCommandFFmpeg.
    m_ffmpeg->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_ffmpeg, &QProcess::readyReadStandardOutput, this, &PriceWidget::readResultCommandFFmpeg);
    connect(m_ffmpeg, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &PriceWidget::finishedFFmeg);
    // An ffmpeg that cannot be started never finishes: the step ends as a failure.
    connect(m_ffmpeg, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            log(QStringLiteral("_cmdFFmpeg->FailedToStart: ") + m_ffmpeg->errorString());
            m_ffmpegOk = false;
            m_ffmpegFinished = true;
        }
    });
}

PriceWidget::~PriceWidget()
{
    // Disconnecting first keeps the slots from running on an object being destroyed while the
    // running process is killed.
    m_ffmpeg->disconnect(this);
    if (m_ffmpeg->state() != QProcess::NotRunning) {
        m_ffmpeg->kill();
        m_ffmpeg->waitForFinished(3000);
    }
}

QString PriceWidget::zoneWidth(const QString &zone, int playerWidth)
{
    const QList<int> n = zoneNumbers(zone);
    return n.isEmpty() ? QString() : percentOf(n.at(2), playerWidth);
}

QString PriceWidget::zoneHeight(const QString &zone, int playerHeight)
{
    const QList<int> n = zoneNumbers(zone);
    return n.isEmpty() ? QString() : percentOf(n.at(3), playerHeight);
}

QString PriceWidget::overlayName(const QString &video, const QString &textPicture)
{
    const QFileInfo v(video);
    // "clip.mp4" with "p12.png" gives "clip_PRIX_p12.mp4". A video without a suffix gets ".mp4".
    const QString suffix = v.suffix().isEmpty() ? QStringLiteral("mp4") : v.suffix();
    return v.completeBaseName() + QStringLiteral("_PRIX_") + QFileInfo(textPicture).completeBaseName()
        + QLatin1Char('.') + suffix;
}

bool PriceWidget::moveFileToFolder(const QString &source, const QString &folder)
{
    if (!QFile::exists(source)) {
        log(QStringLiteral("Erreur: Le fichier source n'existe pas"));
        return false;
    }
    QDir().mkpath(folder);
    const QString destination = QDir(folder).filePath(QFileInfo(source).fileName());
    // QFile::rename does not overwrite, so an existing destination is removed first.
    if (QFile::exists(destination) && !QFile::remove(destination)) {
        log(QStringLiteral("Erreur: Impossible de supprimer le fichier de destination"));
        return false;
    }
    if (!QFile::rename(source, destination)) {
        log(QStringLiteral("Erreur: Impossible de déplacer le fichier"));
        return false;
    }
    log(QStringLiteral("Le fichier a été déplacé avec succès vers") + folder);
    return true;
}

QString PriceWidget::zoneOf(int player, int slide) const
{
    // The player index must be valid here. A zone number outside 1-4, or one beyond the record's
    // CONFIGECRAN list, falls back to the full screen.
    const PlayerRecord &record = m_loader->records().at(player);
    const int number = record.NUMEROECRAN.value(slide).toInt();
    if (number >= 1 && number <= 4 && number <= record.CONFIGECRAN.size())
        return record.CONFIGECRAN.at(number - 1);
    return QStringLiteral("0-0-100-100");
}

bool PriceWidget::listWidgetPrix()
{
    // Entry k of each list describes the same slide. A slide without a SLIDEENABLE value counts as
    // enabled.
    m_players.clear();
    m_slides.clear();
    m_references.clear();
    m_zones.clear();
    const QList<PlayerRecord> &records = m_loader->records();
    for (int i = 0; i < records.size(); ++i) {
        const PlayerRecord &record = records.at(i);
        for (int j = 0; j < record.SLIDETYPE.size(); ++j) {
            if (record.SLIDEENABLE.value(j) == QLatin1String("OFF")
                || record.SLIDETYPE.at(j) != QLatin1String("WIDGETPRIX"))
                continue;
            log(QStringLiteral("indice i=%1 indice j=%2").arg(i).arg(j));
            m_players.append(i);
            m_slides.append(j);
            m_references.append(record.WIDGETTEXTDEFIL.value(j));
            m_zones.append(zoneOf(i, j));
        }
    }
    return !m_players.isEmpty();
}

void PriceWidget::start()
{
    // Step 0 runs at once, and that step is what starts the timer.
    setStep(0);
    slotTraitePrice();
}

void PriceWidget::setStep(int step)
{
    m_step = step;
    // Only a change of step is logged, so the waiting steps 2, 13 and 202 do not log on every
    // tick.
    if (step != m_lastLoggedStep) {
        m_lastLoggedStep = step;
        log(QStringLiteral("indicePrice=") + QString::number(step));
    }
}

void PriceWidget::stop()
{
    m_timer->stop();
    setStep(0);
}

void PriceWidget::slotInfoPrice(QString error, QString UrlImage)
{
    log(QStringLiteral("slotInfoPrice: -> erreur: %1, Events: %2").arg(error, UrlImage));
    // An empty address is ignored, so step 2 keeps waiting until its timeout.
    if (!UrlImage.isEmpty())
        m_answer = UrlImage;
}

void PriceWidget::slotSetHTTPStatus(QString str, int status)
{
    log(QStringLiteral("slotSetHTTPStatusPlayeur:%1").arg(str));
    log(QStringLiteral("StatusPlayeur:") + QString::number(status));
    // Only the downloaded-file flag counts. Step 13 stops waiting when it reads 2 or 3.
    if (str == QLatin1String("m_FLAG_FichierTelecharge"))
        m_downloadStatus = status;
}

void PriceWidget::finishedFFmeg(int exitCode, QProcess::ExitStatus exitStatus)
{
    log(QStringLiteral("_cmdFFmpeg->finishedFFmeg: ") + QString::number(exitCode) + QLatin1Char('/')
        + QString::number(int(exitStatus)));
    // A crash or a non-zero exit code both count as a failure.
    m_ffmpegOk = exitStatus == QProcess::NormalExit && exitCode == 0;
    m_ffmpegFinished = true;
}

void PriceWidget::readResultCommandFFmpeg()
{
    log(QStringLiteral("_cmdFFmpeg->readResultCommandFFmpeg: ") + QString::fromLocal8Bit(m_ffmpeg->readAll()));
}

void PriceWidget::queueOverlays()
{
    m_overlays.clear();
    m_overlaid = 0;
    const QList<PlayerRecord> &records = m_loader->records();
    for (int i = 0; i < records.size(); ++i) {
        const PlayerRecord &record = records.at(i);
        for (int j = 0; j < record.SLIDENAMETXT.size(); ++j) {
            const QString text = record.SLIDENAMETXT.at(j);
            const QString video = record.SLIDENAMEVIDEO.value(j);
            if (playertext::isNone(text) || playertext::isNone(video))
                continue;
            // Only a pair whose two files are here: a picture without its
            // video, or the reverse, has nothing to burn in.
            const QString textPath = QStringLiteral("VARNELLE/") + text;
            const QString videoPath = QStringLiteral("VARNELLE/") + video;
            if (!korvo::isSafeRelativeName(textPath) || !korvo::isSafeRelativeName(videoPath)
                || !QFile::exists(dataPath(textPath)) || !QFile::exists(dataPath(videoPath))) {
                log(QStringLiteral("Incrustation ignoree: ") + text + QLatin1Char(' ') + video);
                continue;
            }
            m_overlays.append({i, j, text, video});
        }
    }
}

void PriceWidget::startOverlay()
{
    // Only called from step 201 once m_overlays is known to be non-empty.
    const Overlay &o = m_overlays.first();
    m_ffmpegFinished = false;
    m_ffmpegOk = false;
    // The downloaded video stays as the server sent it (its MD5 is checked
    // at every update); the slide gets a copy with the label burnt in.
    m_outputName = overlayName(o.video, o.text);
    const QString output = dataPath(QStringLiteral("TEMP/") + m_outputName);
    QDir().mkpath(QFileInfo(output).absolutePath());
    QFile::remove(output);
    m_ffmpeg->start(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-i"), dataPath(QStringLiteral("VARNELLE/") + o.video), QStringLiteral("-i"),
                     dataPath(QStringLiteral("VARNELLE/") + o.text), QStringLiteral("-filter_complex"),
                     QStringLiteral("[0:v][1:v] overlay=0:0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                     QStringLiteral("-c:a"), QStringLiteral("copy"), output});
    // ffmpeg never waits on a question.
    m_ffmpeg->closeWriteChannel();
}

void PriceWidget::endOverlay()
{
    // The entry is taken off even when ffmpeg failed, so one bad pair never blocks the ones after
    // it.
    const Overlay o = m_overlays.takeFirst();
    const QString output = dataPath(QStringLiteral("TEMP/") + m_outputName);
    if (!m_ffmpegOk) {
        // A run that failed half-way leaves a broken file: the slide keeps its video.
        log(QStringLiteral("Erreur: ffmpeg ") + o.video);
        QFile::remove(output);
        return;
    }
    // The slide's new path is relative to VARNELLE, the same place kVideoFolder points to.
    if (moveFileToFolder(output, dataPath(kVideoFolder))) {
        m_loader->setSlideValue(o.player, o.slide, &PlayerRecord::SLIDENAMEVIDEO,
                                QStringLiteral("VIDEO/") + m_outputName);
        ++m_overlaid;
    }
}

void PriceWidget::slotTraitePrice()
{
    // Steps 0 resets, steps 1-2 ask for one price at a time, steps 10-13 download, steps 100-101
    // write the names, and steps 200-202 burn in the overlays.
    switch (m_step) {
    case 0:
        m_timer->start();
        // An ffmpeg left running from an earlier pass is killed before the lists are cleared.
        if (m_ffmpeg->state() != QProcess::NotRunning) {
            m_ffmpeg->kill();
            m_ffmpeg->waitForFinished(3000);
        }
        m_addresses.clear();
        m_downloads.clear();
        m_textNames.clear();
        m_overlays.clear();
        setStep(1);
        break;
    case 1:
        // References are consumed from the front; once none are left, the downloads begin.
        if (m_references.isEmpty()) {
            setStep(10);
            break;
        }
        m_answer.clear();
        {
            const QSize size = m_playerSize();
            // The zone at the front of the list belongs to the reference being asked, so the
            // signal carries that zone's size in pixels.
            const QString zone = m_zones.value(0);
            emit signalNewPrice(deviceSetting(QStringLiteral("PRICE_PRODUCT_REFERENCE"), QString()),
                                zoneWidth(zone, size.width()), zoneHeight(zone, size.height()), m_serialNumber);
        }
        m_wait = 0;
        setStep(2);
        break;
    case 2: {
        ++m_wait;
        const bool answered = !m_answer.isEmpty();
        // A reference that is never answered still moves on after m_waitTicks ticks.
        if (!answered && m_wait <= m_waitTicks)
            break;
        const QString name = answered ? safeFileName(m_answer) : QString();
        if (answered && name.isEmpty())
            log(QStringLiteral("Adresse d'image refusee: ") + m_answer);
        // A timeout or a refused address appends empty entries, so m_textNames stays aligned with
        // m_players and m_slides.
        m_addresses.append(name.isEmpty() ? QString() : m_answer);
        m_textNames.append(name.isEmpty() ? QString() : QStringLiteral("TEXT/") + name);
        m_references.removeFirst();
        if (!m_zones.isEmpty())
            m_zones.removeFirst();
        setStep(1);
        break;
    }
    case 10: {
        // Only files whose names are not already in the text folder are fetched.
        const QStringList files = QDir(dataPath(kTextFolder)).entryList(QDir::Files);
        const QSet<QString> present(files.cbegin(), files.cend());
        for (const QString &address : qAsConst(m_addresses)) {
            if (address.isEmpty() || present.contains(safeFileName(address)))
                continue;
            log(QStringLiteral("Le fichier") + address);
            m_downloads.append(address);
        }
        // Two slides showing the same picture make a single download.
        m_downloads.removeDuplicates();
        setStep(11);
        break;
    }
    case 11:
        setStep(m_downloads.isEmpty() ? 100 : 12);
        break;
    case 12:
        emit signalurltodownload(classVersion::NomDeDomaine() + m_downloads.first(), kTextFolder, 0);
        // The status goes back to 1 before each download, so a 2 or 3 left from the previous file
        // cannot end this wait.
        m_downloadStatus = 1;
        m_wait = 0;
        setStep(13);
        break;
    case 13:
        ++m_wait;
        // A failed or timed-out download is not retried; the next one starts.
        if (m_downloadStatus == 2 || m_downloadStatus == 3 || m_wait > m_waitTicks) {
            m_downloads.removeFirst();
            setStep(11);
        }
        break;
    case 100:
        // Empty only when no reference was asked at all.
        if (m_textNames.isEmpty()) {
            stop();
            break;
        }
        // An unanswered reference writes an empty name into its slide.
        for (int k = 0; k < m_players.size() && k < m_slides.size() && k < m_textNames.size(); ++k)
            m_loader->setSlideValue(m_players.at(k), m_slides.at(k), &PlayerRecord::SLIDENAMETXT, m_textNames.at(k));
        if (!m_loader->records().isEmpty())
            emit restartPlaylists();
        setStep(101);
        break;
    case 101:
        // Overlays run only on these two systems; on any other, processing ends here.
        if (classVersion::System() == QLatin1String("raspberry4")
            || classVersion::System() == QLatin1String("raspberry3"))
            setStep(200);
        else
            stop();
        break;
    case 200:
        queueOverlays();
        setStep(201);
        break;
    case 201:
        if (m_overlays.isEmpty()) {
            // The slides now name the overlaid copies: show them.
            if (m_overlaid > 0)
                emit restartPlaylists();
            stop();
            break;
        }
        startOverlay();
        setStep(202);
        break;
    case 202:
        // Set by finishedFFmeg or by the failed-start handler; until then the step keeps waiting.
        if (m_ffmpegFinished) {
            endOverlay();
            setStep(201);
        }
        break;
    default:
        // An unknown step ends processing rather than looping.
        stop();
        break;
    }
}
