/*
 * Runs a transfer thread's work: one file download, one file upload, folder copies and the short
 * service requests. A download goes through startDownload, startRequestHttp, drainReply and
 * endDownload; it writes through a DownloadFile that is committed only on success. An upload goes
 * through doUploadHttp and endUpload. Each transfer kind has its own manager and single-shot
 * watchdog, and reports its status (1 running, 2 done, 3 failed) through resultReady under a flag
 * name. Service requests keep one reply and one answer buffer per Kind; servicerequests builds the
 * forms and parses the answers. Each file transfer's end also goes through setConnection, which
 * keeps the connectivity flag.
 */
#include "worker.h"

#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "durability.h"
#include "foldertransfer.h"
#include "proxy.h"
#include "seams.h"
#include "serverurls.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <climits>

namespace {

const QString kDownloadFlag = QStringLiteral("m_FLAG_FichierTelecharge");
const QString kUploadFlag = QStringLiteral("m_FLAG_FichierEnvoye");
const QString kCopyFlag = QStringLiteral("m_FLAG_Copy");
const QString kConnectFlag = QStringLiteral("m_FLAG_IndicConnect");
const QString kSpeedFlag = QStringLiteral("m_FLAG_VitesseFichier");
constexpr qint64 kDownloadBuffer = 4 * 1024 * 1024;

// Why a finished reply is not a success, or an empty text when it is one.
QString replyFailure(QNetworkReply *reply)
{
    // A transport error wins over any status. A finished reply with no HTTP status attribute at
    // all counts as success.
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // For example, 404 yields "HTTP status 404" and 302 yields "HTTP status 302". Only 200 to 299
    // pass.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return QStringLiteral("HTTP status %1").arg(status.toInt());
    return QString();
}

} // namespace

Worker::Worker(const TransferOptions &options)
    : QObject(nullptr),
      m_options(options),
      m_firstArmMs(options.firstArmMs),
      m_progressArmMs(options.progressArmMs),
      m_downloadWatchdog(new QTimer(this)),
      m_uploadWatchdog(new QTimer(this)),
      m_sourceFile(new QFile(this)),
      m_downloadManager(new QNetworkAccessManager(this)),
      m_uploadManager(new QNetworkAccessManager(this)),
      m_requestManager(new QNetworkAccessManager(this)),
      m_scentManager(new QNetworkAccessManager(this)),
      m_requestTimeoutMs(options.requestTimeoutMs)
{
    // Single-shot, so each start is a single deadline; calling start again re-arms it from zero.
    m_downloadWatchdog->setSingleShot(true);
    m_uploadWatchdog->setSingleShot(true);
    connect(m_downloadWatchdog, &QTimer::timeout, this, &Worker::downloadWatchdogExpired);
    connect(m_uploadWatchdog, &QTimer::timeout, this, &Worker::uploadWatchdogExpired);
}

Worker::~Worker() = default;

// Unlike copyFolder and MoveFolder, these report no m_FLAG_Copy status.
bool Worker::CopyFiles(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove)
{
    return FolderTransfer::files(FolderTransfer::Copy, Source, Destination, SourceFileRemove, DestinationFileRemove);
}

bool Worker::MoveFiles(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove)
{
    return FolderTransfer::files(FolderTransfer::Move, Source, Destination, SourceFileRemove, DestinationFileRemove);
}

// Bytes per second. At most one second of elapsed time keeps whole milliseconds: 1,000,000 bytes
// in 500 ms gives 2000 × 1000 = 2,000,000. Above one second, elapsed time is cut to whole seconds:
// 2,000,000 bytes in 4,500 ms gives 2,000,000 / 4 = 500,000. A zero or negative input gives 0.
int Worker::transferSpeed(qint64 totalBytes, qint64 elapsedMs)
{
    if (elapsedMs <= 0 || totalBytes <= 0)
        return 0;
    const qint64 speed = elapsedMs <= 1000 ? (totalBytes / elapsedMs) * 1000 : totalBytes / (elapsedMs / 1000);
    return int(qMin<qint64>(speed, INT_MAX));
}

void Worker::doWork(QString parameter)
{
    qDebug() << "doing work in thread " << QThread::currentThreadId();
    qDebug() << "doWork parameters: " << parameter;
}

void Worker::doInfo(QString Dir, QString DirDownload, QString Marque, QString m_Modele, QString m_Account, QString m_Serial)
{
    // m_Dir is the base of upload URLs, m_DirDownload the folder of downloads of types other than
    // 0 and 2, and m_Marque is matched by setConnection.
    m_Dir = Dir;
    m_DirDownload = DirDownload;
    m_Marque = Marque;
    this->m_Modele = m_Modele;
    this->m_Account = m_Account;
    this->m_Serial = m_Serial;
}

void Worker::dofilepath(QString parameter)
{
    m_downloadPath = parameter;
}

void Worker::dofileCAPdownload(QString parameter)
{
    m_fileCAP = parameter;
}

// ---- downloads ----

void Worker::dourltodownload(QString parameter, QString parameter2, int type)
{
    startDownload(parameter, parameter2, type, DownloadFile::Durability::SyncOnCommit);
}

void Worker::dourltodownloadDeferred(QString parameter, QString parameter2, int type)
{
    startDownload(parameter, parameter2, type, DownloadFile::Durability::CallerSyncs);
}

// m_knownFolders avoids a disk check per file. m_newFolders records only folders created here, so
// that endDownload syncs their parent chain once, after the first successful download into them.
void Worker::ensureFolder(const QString &folder)
{
    if (m_knownFolders.contains(folder))
        return;
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        m_newFolders.insert(folder);
    }
    m_knownFolders.insert(folder);
}

void Worker::startDownload(const QString &parameter, const QString &parameter2, int type,
                           DownloadFile::Durability durability)
{
    if (m_FLAG_FichierTelecharge == 1) {
        // One download at a time: the running one ends as failed before its members are reused.
        qDebug() << "dourltodownload: the previous download is still running and is ended";
        endDownload(true);
    }
    m_urlText = parameter;
    m_downloadPath = parameter2;
    qDebug() << "DOWNLOAD id thread: " << QThread::currentThreadId()
             << "Priority thread: " << QThread::currentThread()->priority();

    // Type 2 is recorded as kind 3, whose failures leave the connectivity flag untouched. Every
    // other type is recorded as kind 2.
    m_transferKind = type == 2 ? 3 : 2;
    m_url = QUrl(m_urlText);
    const QString name = downloadFileName(m_url);
    m_downloadFailed = false;
    m_storeFailure.clear();
    m_downloadType = type;
    m_downloadTotal = 0;
    m_downloadReceived = 0;

    // Folder and file names come from the server's playlists: never outside the data folder.
    const QString folder = (type == 0 || type == 2) ? parameter2 : m_DirDownload;
    // The file name must be one plain component. A name with either slash, or ".", is refused
    // before any request is sent.
    if (!korvo::isSafeRelativeName(folder) || !korvo::isSafeRelativeName(name)
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")) {
        qDebug() << "Download refused, unsafe target: folder" << folder << "file" << name;
        failBeforeRequest(kDownloadFlag, m_FLAG_FichierTelecharge);
        return;
    }
    // Folders are made once: a content sync downloads hundreds of files into a few.
    if (korvo::isSafeRelativeName(parameter2))
        ensureFolder(dataPath(parameter2));
    const QString targetFolder = dataPath(folder);
    ensureFolder(targetFolder);
    m_targetFolder = targetFolder;
    m_fullTargetPath = targetFolder + name;
    qDebug() << "Download url:" << m_urlText << "Fichier destination:" << m_fullTargetPath;
    qDebug() << "filepath: " << targetFolder;
    qDebug() << "filepathfull: " << m_fullTargetPath;

    // Written under a temporary name and renamed over the target once complete,
    // so a failed download keeps the previous good copy.
    m_targetFile = std::make_unique<DownloadFile>(m_fullTargetPath, durability);
    bool opened = m_targetFile->open();
    // A cached folder may have been removed since it was cached. The cache entry is dropped so
    // that ensureFolder recreates the folder, and the open is tried once more.
    if (!opened && m_targetFile->folderMissing()) {
        // Removed since this worker made it (an installed download folder).
        m_knownFolders.remove(targetFolder);
        ensureFolder(targetFolder);
        opened = m_targetFile->open();
    }
    if (!opened) {
        // Only the part of the error text after its last "/" is shown.
        emit Message(tr("Unable to save the file %1: %2.")
                         .arg(m_fullTargetPath, m_targetFile->errorString().section(QLatin1Char('/'), -1)));
        m_targetFile.reset();
        failBeforeRequest(kDownloadFlag, m_FLAG_FichierTelecharge);
        return;
    }

    qDebug() << "startRequestHttp-->url=" << m_url;
    startRequestHttp();
    // Started after the request is sent, so the measured time excludes folder and file setup.
    m_downloadClock.start();
}

void Worker::startRequestHttp()
{
    // The proxy and TLS setting are applied to the manager and the request before the get call.
    if (m_options.useProxy)
        applyProxy(m_downloadManager, m_url);
    QNetworkRequest request(m_url);
    prepare(request, m_options.downloadTls10Systems);
    // A redirect is followed unless it leads from https to http; its own body is never stored.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    m_downloadReply = m_downloadManager->get(request);
    // Bounded buffering: the network waits for the disk instead of piling up in memory.
    m_downloadReply->setReadBufferSize(kDownloadBuffer);
    connect(m_downloadReply, &QNetworkReply::finished, this, &Worker::httpFinished);
    connect(m_downloadReply, &QIODevice::readyRead, this, &Worker::httpReadyRead);
    connect(m_downloadReply, &QNetworkReply::downloadProgress, this, &Worker::updateDataReadProgress);

    // The first arm covers the wait for the first bytes. Progress then re-arms with
    // m_progressArmMs.
    m_downloadWatchdog->start(m_firstArmMs);
    m_FLAG_FichierTelecharge = 1;
    emit resultReady(kDownloadFlag, 1);
    emit Message(QStringLiteral("Téléchargement en cours..."));
}

void Worker::httpReadyRead()
{
    if (!m_downloadReply || !m_targetFile)
        return;
    drainReply(m_downloadReply);
}

void Worker::drainReply(QNetworkReply *reply)
{
    // One reused buffer: no allocation per received piece.
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(256 * 1024);
    // m_downloadReceived counts every byte read, including those dropped after a write failure.
    // The length check in endDownload therefore measures what the network delivered.
    qint64 n;
    while ((n = reply->read(m_readBuffer.data(), m_readBuffer.size())) > 0) {
        m_downloadReceived += n;
        // After a failed write the rest is read and dropped: the download ends as failed.
        if (m_targetFile && m_storeFailure.isEmpty() && !m_targetFile->write(m_readBuffer.constData(), n))
            m_storeFailure = m_targetFile->errorString().isEmpty() ? tr("%1 not written whole").arg(m_fullTargetPath)
                                                                   : m_targetFile->errorString();
    }
}

void Worker::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    qDebug() << "updateDataReadProgress Read" << bytesRead << "of Total:" << totalBytes;
    // The total is stored even after a failure, because the speed calculation uses it.
    m_downloadTotal = totalBytes;
    if (m_downloadFailed || m_FLAG_FichierTelecharge != 1)
        return;
    m_downloadWatchdog->start(m_progressArmMs);
    emit ActivityDownload(0);
}

void Worker::httpFinished()
{
    endDownload(false);
}

void Worker::downloadWatchdogExpired()
{
    qDebug() << "download watchdog: no progress, download ended";
    endDownload(true);
}

// The download flag is 1 only while a download runs. A second call, from the watchdog or from a
// late finished, returns here without effect.
void Worker::endDownload(bool timedOut)
{
    qDebug() << "httpFinished: ";
    if (m_FLAG_FichierTelecharge != 1)
        return;

    // Clears m_downloadReply and stops the watchdog. A timed-out reply is aborted after being
    // disconnected, so its own finished does not re-enter.
    QNetworkReply *reply = release(m_downloadReply, m_downloadWatchdog, timedOut);
    QString failure;
    if (reply) {
        if (timedOut) {
            failure = tr("no data for %1 s").arg(m_progressArmMs / 1000.0);
        } else {
            // Bytes still buffered are stored before the reply's outcome is judged.
            drainReply(reply);
            failure = replyFailure(reply);
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!length.isValid())
                m_downloadTotal = -1; // the last progress repeats the count, but no size was announced
            // A compressed reply is not checked against Content-Length, because the decoded count
            // differs from the announced size. For example, 1000 announced and 600 received gives
            // "600 of 1000 bytes received".
            if (failure.isEmpty() && length.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
                && length.toLongLong() != m_downloadReceived)
                failure = tr("%1 of %2 bytes received").arg(m_downloadReceived).arg(length.toLongLong());
        }
    } else {
        failure = tr("no reply");
    }

    // With an unknown total (-1), the speed is 0. With the player default of 500000, no speed is
    // sent for such a download either; the service's -1 always sends it.
    const int speed = transferSpeed(m_downloadTotal, m_downloadClock.isValid() ? m_downloadClock.elapsed() : 0);
    qDebug() << "Vitesse du fichier: " << speed / 1000 << "(Ko/s)";
    qDebug() << "m_FLAG_FichierTelecharge=" << m_FLAG_FichierTelecharge;
    if (m_options.speedFlagAbove < 0 || m_downloadTotal > m_options.speedFlagAbove)
        emit resultReady(kSpeedFlag, speed);

    const bool answered = failure.isEmpty(); // a file that cannot be stored is no network failure
    // A short write (full disk) is no error to the file: the commit alone would keep the shorter file.
    if (failure.isEmpty() && m_targetFile && !m_storeFailure.isEmpty())
        failure = m_storeFailure;
    if (failure.isEmpty() && m_targetFile && !m_targetFile->commit())
        failure = m_targetFile->errorString();
    // The folder is removed from m_newFolders only on success, so a failed first download leaves
    // the sync for a later one.
    if (m_targetFile && failure.isEmpty() && m_newFolders.remove(m_targetFolder)) {
        // A folder made for this download is reachable after a power cut only
        // once the folders above it are synced too (a deferred set is synced
        // whole by its caller).
        const QString parent = QFileInfo(QDir::cleanPath(m_targetFolder)).path();
        if (m_targetFile->durability() == DownloadFile::Durability::SyncOnCommit
            && !korvo::durability::syncFolderChain(parent, dataPath(QString())))
            failure = tr("%1 not synced").arg(parent);
    }
    m_targetFile.reset(); // drops the temporary file of a failed download

    if (!failure.isEmpty()) {
        const QString text = failure.section(QLatin1Char('/'), -1);
        emit Message(tr("Download failed: %1.").arg(text));
        // Kind-3 downloads never mark connectivity as failing. Other kinds mark it failing only
        // when the network part itself failed.
        if (m_transferKind != 3)
            setConnection(answered);
        qDebug() << "Download failed Command: " << text;
        m_downloadFailed = true;
        m_FLAG_FichierTelecharge = 3;
        emit resultReady(kDownloadFlag, 3);
    } else {
        setConnection(true);
        m_FLAG_FichierTelecharge = 2;
        emit resultReady(kDownloadFlag, 2);
        qDebug() << "HttpFinished worker";
    }
    if (reply)
        reply->deleteLater();
}

// ---- uploads ----

void Worker::dourltoUpload(QString NameFileCloud, QString path, QString State, int type, int typePath)
{
    doUploadHttp(NameFileCloud, path, State, type, typePath);
}

void Worker::dourltoUpload(QString NameFileCloud, QString path, QString State, int type)
{
    doUploadHttp(NameFileCloud, path, State, type, 0);
}

void Worker::doUploadHttp(const QString &NameFileCloud, const QString &path, const QString &State, int type, int typePath)
{
    // A running upload is ended as failed first. Its members, including m_sourceFile, are then
    // reused.
    if (m_FLAG_FichierEnvoye == 1) {
        qDebug() << "doUploadHttp: the previous upload is still running and is ended";
        endUpload(true);
    }
    const QString source = typePath == 0 ? dataPath(path) : path;
    const QString deviceFolder = QStringLiteral("qo_") + m_Account + QLatin1Char('/') + m_Serial;
    const QString time = korvo::now().toString(QStringLiteral("hhmmss"));
    qDebug() << "UPLOAD id thread " << QThread::currentThreadId()
             << "Priority thread: " << QThread::currentThread()->priority();
    qDebug() << "DOUPLOADHttp path:" << source << "FileCloud:" << NameFileCloud;
    emit Message(QStringLiteral("Envoi au serveur en cours..."));
    m_transferKind = 1;

    // Only names relative to the data folder are checked; an absolute path given with typePath 1
    // is used as it is.
    if (typePath == 0 && !korvo::isSafeRelativeName(path)) {
        qDebug() << "Upload refused, unsafe source name:" << path;
        failBeforeRequest(kUploadFlag, m_FLAG_FichierEnvoye);
        return;
    }

    // The folder is the text before the last "/": removing each copy of the last part would turn "x/y/y" into "x//".
    const QString lastPart = NameFileCloud.section(QLatin1Char('/'), -1);
    // For example, "x/y/y" gives lastPart "y" and folder "x/y/". A name without "/" gives an empty
    // folder.
    const QString folder = NameFileCloud.left(NameFileCloud.size() - lastPart.size());
    QString cloudName;
    QString url;
    // Type 0 stores a text report under Reports/, named from brand, model, account, serial, the
    // current time and State. Type 1 keeps the full name under qo_<account>/<serial>/. Other types
    // keep only the last part in its folder, with type 3 sent to the production base.
    if (type == 0) {
        cloudName = m_Marque + QLatin1Char('-') + m_Modele + QLatin1Char('-') + m_Account + QLatin1Char('-') + m_Serial
            + QLatin1Char('-') + korvo::now().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_")) + State
            + QStringLiteral(".txt");
        qDebug() << "TmpNameFileCloud: " << cloudName;
        url = m_Dir + QStringLiteral("upload.php?Upload_Path=Reports/&Time=") + time;
    } else if (type == 1) {
        cloudName = NameFileCloud;
        url = m_Dir + QStringLiteral("upload.php?Upload_Path=")
            + serverurls::queryFolder(deviceFolder + QLatin1Char('/')) + QStringLiteral("&Time=") + time;
    } else {
        cloudName = lastPart;
        QString base = m_Dir;
        if (type == 3) {
            base = m_options.productionUploadBase.isEmpty()
                ? classVersion::NomDeDomaineProduction() + QStringLiteral("zembo/")
                : m_options.productionUploadBase;
        }
        url = base + QStringLiteral("upload.php?Upload_Path=") + serverurls::queryFolder(folder)
            + QStringLiteral("&Time=") + time;
    }

    // The file object is shared across uploads, so any previous file is closed before the new name
    // is set.
    m_sourceFile->close();
    m_sourceFile->setFileName(source);
    if (!m_sourceFile->open(QIODevice::ReadOnly)) {
        qDebug() << "qERROR: " << source << " read\n";
        failBeforeRequest(kUploadFlag, m_FLAG_FichierEnvoye);
        return;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + cloudName.toUtf8() + "\"");
    part.setHeader(QNetworkRequest::ContentLengthHeader, m_sourceFile->size());
    part.setBodyDevice(m_sourceFile);
    multiPart->append(part);

    qDebug() << "TempUrl: " << url;
    // The check value is the first four upper-case hex digits of the SHA-1 of the URL built so
    // far. It is computed before &CHK is appended.
    const QByteArray check =
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper().left(4);
    url += QStringLiteral("&CHK=") + QString::fromLatin1(check);

    const QUrl target(url);
    if (m_options.useProxy)
        applyProxy(m_uploadManager, target);
    QNetworkRequest request(target);
    prepare(request, m_options.uploadTls10Systems);

    m_uploadReply = m_uploadManager->post(request, multiPart);
    // The multipart is parented to the reply and freed with it. m_sourceFile stays open as the
    // body device until endUpload closes it.
    multiPart->setParent(m_uploadReply);
    m_FLAG_FichierEnvoye = 1;
    m_uploadWatchdog->start(uploadFirstArm());
    emit resultReady(kUploadFlag, 1);
    connect(m_uploadReply, &QNetworkReply::uploadProgress, this, &Worker::upLoadDataReadProgress);
    connect(m_uploadReply, &QNetworkReply::finished, this, &Worker::uploadFinishedHttp);
}

void Worker::upLoadDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    qDebug() << "upLoadDataReadProgress Read" << bytesRead << "of Total:" << totalBytes;
    // With the service options, progress does not re-arm. An upload then has only its first arm,
    // 500000 ms unless uploadFirstArmMs is set.
    if (m_options.uploadProgressRearms && m_FLAG_FichierEnvoye == 1)
        m_uploadWatchdog->start(uploadProgressArm());
}

void Worker::uploadFinishedHttp()
{
    endUpload(false);
}

void Worker::uploadWatchdogExpired()
{
    qDebug() << "upload watchdog: no progress, upload ended";
    endUpload(true);
}

void Worker::endUpload(bool timedOut)
{
    qDebug() << "uploadFinishedHttp";
    if (m_FLAG_FichierEnvoye != 1)
        return;

    QNetworkReply *reply = release(m_uploadReply, m_uploadWatchdog, timedOut);
    // A missing reply keeps this failure text; otherwise it is replaced by the time-out text or
    // the reply's outcome.
    QString failure = tr("no reply");
    if (reply)
        failure = timedOut ? tr("no progress for %1 s").arg(uploadProgressArm() / 1000.0) : replyFailure(reply);
    m_sourceFile->close();

    if (!failure.isEmpty()) {
        qDebug() << "error uploadFinishedHttp :" << failure;
        if (m_options.uploadFailureMessage) {
            emit Message(korvo::now().toString(QStringLiteral("hh:mm:ss-->")) + tr("Erreur de UpLoad du fichier")
                         + QStringLiteral(": ") + failure);
        }
        // Unlike downloads, every failed upload marks connectivity as failing, whatever caused the
        // failure.
        setConnection(false);
        m_FLAG_FichierEnvoye = 3;
        emit resultReady(kUploadFlag, 3);
    } else {
        setConnection(true);
        m_FLAG_FichierEnvoye = 2;
        emit resultReady(kUploadFlag, 2);
    }
    if (reply)
        reply->deleteLater();
}

// ---- shared pieces ----

int Worker::uploadFirstArm() const
{
    return m_options.uploadFirstArmMs > 0 ? m_options.uploadFirstArmMs : m_firstArmMs;
}

int Worker::uploadProgressArm() const
{
    return m_options.uploadProgressArmMs > 0 ? m_options.uploadProgressArmMs : m_progressArmMs;
}

QNetworkReply *Worker::release(QNetworkReply *&slot, QTimer *watchdog, bool timedOut)
{
    // The slot is cleared first, so the ended reply can never be taken for the current one.
    QNetworkReply *reply = slot;
    slot = nullptr;
    watchdog->stop();
    if (reply) {
        disconnect(reply, nullptr, this, nullptr); // a late finished changes nothing
        if (timedOut)
            reply->abort();
    }
    return reply;
}

// Emits 1 and then 3 so that listeners see the same start-and-end sequence as for a sent request.
void Worker::failBeforeRequest(const QString &name, int &status)
{
    status = 1;
    emit resultReady(name, 1);
    status = 3;
    emit resultReady(name, 3);
    // Comparing addresses tells which status was passed. Only the download one sets
    // m_downloadFailed.
    if (&status == &m_FLAG_FichierTelecharge)
        m_downloadFailed = true;
}

void Worker::setConnection(bool reached)
{
    const QString &brand = m_options.connectivityFlagBrand;
    // For a matching brand, a value is emitted only when the state differs from the last one
    // recorded. For example, fail, fail, succeed emits "3", nothing, "0". m_FLAG_IndicConnect is
    // updated and reported for every brand.
    if (!brand.isEmpty() && m_Marque.contains(brand)) {
        // Only the first ended transfer and each change between working and failing.
        if (!reached && m_FLAG_IndicConnect != 1)
            emit ConnectivityFlag(QStringLiteral("3"));
        else if (reached && m_FLAG_IndicConnect != 2)
            emit ConnectivityFlag(QStringLiteral("0"));
    }
    m_FLAG_IndicConnect = reached ? 2 : 1;
    emit resultReady(kConnectFlag, m_FLAG_IndicConnect);
}

void Worker::prepare(QNetworkRequest &request, const QStringList &tls10Systems) const
{
    if (tls10Systems.contains(classVersion::System())) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.setProtocol(QSsl::TlsV1_0OrLater);
        request.setSslConfiguration(tls);
    }
}

void Worker::applyProxy(QNetworkAccessManager *manager, const QUrl &url)
{
    ::applyProxy(manager, url.host());
}

// ---- folders ----

bool Worker::copyFolder(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove)
{
    return folderTransfer(FolderTransfer::Copy, Source, Destination, SourceFileRemove, DestinationFileRemove);
}

bool Worker::MoveFolder(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove)
{
    return folderTransfer(FolderTransfer::Move, Source, Destination, SourceFileRemove, DestinationFileRemove);
}

bool Worker::folderTransfer(int mode, const QString &Source, const QString &Destination,
                            bool SourceFileRemove, bool DestinationFileRemove)
{
    // The same start step is handed to FolderTransfer::tree as its callback.
    const auto started = [this] {
        m_FLAG_Copy = 1;
        emit resultReady(kCopyFlag, 1);
    };
    started();
    bool ok = true;
    // When source and destination are the same, nothing is moved and the transfer ends as done
    // (2).
    if (Source != Destination) {
        ok = FolderTransfer::tree(FolderTransfer::Mode(mode), Source, Destination, SourceFileRemove,
                                  DestinationFileRemove, started);
    }
    // One end for the whole tree: an inner 2 would read as done while the copy runs; a failed file ends in 3, not 2.
    m_FLAG_Copy = ok ? 2 : 3;
    emit resultReady(kCopyFlag, m_FLAG_Copy);
    return ok;
}

// ---- management-server and local-service requests ----

void Worker::doAssociationPlayerHttp(QString Compte, QString Login, QString Groupe, QString Serial,
                                     QString CodeMacAddress, QString Name)
{
    sendRequest(servicerequests::Association,
                servicerequests::association(Compte, Login, Groupe, Serial, CodeMacAddress, Name),
                &Worker::onPostAnswer, &Worker::onPostFinish);
    // Emitted right after sending, as an in-progress state. The real result follows from
    // onPostFinish.
    emit signalReadyAssociation(false, QStringLiteral("ASSOCIATION EN COURS"));
}

void Worker::doInfoPlayerHttp(QString Serial)
{
    sendRequest(servicerequests::InfoPlayer, servicerequests::infoPlayer(Serial), &Worker::onInfoPlayerPostAnswer,
                &Worker::onInfoPlayerPostFinish);
}

void Worker::doInfoEvents(QString Id)
{
    sendRequest(servicerequests::InfoEvents, servicerequests::infoEvents(Id), &Worker::onInfoEventsPostAnswer,
                &Worker::onInfoEventsPostFinish);
}

void Worker::doNewSerial(QString TypeSerial, QString macAddress)
{
    sendRequest(servicerequests::NewSerial, servicerequests::newSerial(TypeSerial, macAddress),
                &Worker::onNewSerialPostAnswer, &Worker::onNewSerialPostFinish);
}

void Worker::doPrice(QString provRef, QString provWidth, QString provHeight, QString serialNumber)
{
    sendRequest(servicerequests::Price, servicerequests::price(provRef, provWidth, provHeight, serialNumber),
                &Worker::onNewPricePostAnswer, &Worker::onNewPricePostFinish);
}

void Worker::doOlfactif(QString intensity)
{
    sendRequest(servicerequests::Olfactif, servicerequests::olfactif(intensity), &Worker::onNewOlfactif,
                &Worker::onNewOlfactifFinish);
}

void Worker::doStatusOlfactif()
{
    sendRequest(servicerequests::StatusOlfactif, servicerequests::statusOlfactif(), &Worker::onStatusOlfactif,
                &Worker::onStatusOlfactifFinish);
}

void Worker::doNfcTicket(QString compte, QString serial)
{
    sendRequest(servicerequests::NfcTicket, servicerequests::nfcTicket(compte, serial), &Worker::onNfcTicket,
                &Worker::onNfcTicketPostFinish);
}

void Worker::doBarCode(QString id, QString name)
{
    // Kept so that parse can return it with the exit-by-QR result. A later barCode call overwrites
    // it.
    m_barCodeName = name;
    sendRequest(servicerequests::BarCode, servicerequests::barCode(id, name), &Worker::onBarCode,
                &Worker::onBarCodePostFinish);
}

void Worker::onPostFinish()
{
    const servicerequests::Answer a = endRequest(servicerequests::Association);
    emit signalReadyAssociation(a.associated, a.error);
}

void Worker::onInfoPlayerPostFinish()
{
    const servicerequests::Answer a = endRequest(servicerequests::InfoPlayer);
    emit signalReadyInfoPlayer(a.error, a.value(0), a.value(1), a.value(2), a.value(3), a.value(4));
}

void Worker::onNewSerialPostFinish()
{
    const servicerequests::Answer a = endRequest(servicerequests::NewSerial);
    emit signalReadyInfoSerial(a.error, a.value(0), a.value(1));
}

void Worker::onNewPricePostFinish()
{
    const servicerequests::Answer a = endRequest(servicerequests::Price);
    emit signalReadyPrice(a.error, a.value(0));
}

void Worker::onInfoEventsPostFinish()
{
    const servicerequests::Answer a = endRequest(servicerequests::InfoEvents);
    emit signalReadyInfoEvents(a.error, a.value(0));
}

void Worker::onBarCodePostFinish()
{
    qDebug() << "onBarCodePostFinish ";
    const servicerequests::Answer a = endRequest(servicerequests::BarCode);
    emit signalReadyStatusQrcode(a.error, a.value(0));
}

void Worker::onStatusOlfactifFinish()
{
    const servicerequests::Answer a = endRequest(servicerequests::StatusOlfactif);
    emit signalReadyStatusOlfactif(a.error, a.value(0), a.value(1), a.value(2), a.value(3), a.value(4));
}

void Worker::sendRequest(servicerequests::Kind kind, const servicerequests::Form &form, ReplySlot answer,
                         ReplySlot end)
{
    if (QNetworkReply *previous = m_requestReplies[kind]) {
        // One reply per kind: the older request is given up, so its late end cannot take the new one's place.
        qDebug() << "Request replaced before its answer:" << previous->url().path();
        m_requestReplies[kind] = nullptr;
        disconnect(previous, nullptr, this, nullptr);
        // Disconnected before the abort, so the canceled reply's finished reaches no slot. This is
        // also why endRequest can treat a cancel as a time-out.
        previous->abort();
        previous->deleteLater();
    }
    // Bytes left from an earlier request of this kind are dropped before the new reply can add to
    // them.
    m_requestAnswers[kind].clear();

    // The local scent service has its own manager. Forms marked not prepared skip the proxy and
    // the TLS range.
    QNetworkAccessManager *manager = form.localService ? m_scentManager : m_requestManager;
    QNetworkRequest request(form.url);
    if (form.prepared) {
        if (m_options.useProxy)
            applyProxy(manager, form.url);
        // Service requests use the download list of TLS 1.0 systems.
        prepare(request, m_options.downloadTls10Systems);
    }
    request.setTransferTimeout(m_requestTimeoutMs);
    for (const auto &header : form.headers)
        request.setRawHeader(header.first, header.second);
    qDebug() << qPrintable(form.logLine);

    QNetworkReply *reply;
    // Parts, when present, are sent as multipart/form-data and take precedence over the method and
    // the body.
    if (!form.parts.isEmpty()) {
        auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &field : form.parts) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + field.first + "\"");
            part.setBody(field.second);
            multiPart->append(part);
        }
        reply = manager->post(request, multiPart);
        multiPart->setParent(reply);
    } else if (form.method == "GET") {
        reply = manager->get(request);
    } else {
        reply = manager->post(request, form.body);
    }
    m_requestReplies[kind] = reply;
    // Received data goes to the kind's answer slot, and the end to its finish slot.
    connect(reply, &QIODevice::readyRead, this, answer);
    connect(reply, &QNetworkReply::finished, this, end);
}

void Worker::collectAnswer(servicerequests::Kind kind)
{
    if (QNetworkReply *reply = m_requestReplies[kind])
        m_requestAnswers[kind] += reply->readAll();
}

servicerequests::Answer Worker::endRequest(servicerequests::Kind kind)
{
    QNetworkReply *reply = m_requestReplies[kind];
    // An end without a current reply of this kind yields a failed answer with empty values.
    if (!reply)
        return servicerequests::failed(kind, tr("no reply"));
    // Must run while the reply is still in its slot, because collectAnswer reads through
    // m_requestReplies.
    collectAnswer(kind);
    m_requestReplies[kind] = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    const QByteArray body = m_requestAnswers[kind];
    m_requestAnswers[kind].clear();

    // Only the transfer time-out cancels a reply that is still ours.
    QString failure = reply->error() == QNetworkReply::OperationCanceledError
        ? tr("no answer within %1 s").arg(m_requestTimeoutMs / 1000.0)
        : replyFailure(reply).section(QLatin1Char('/'), -1);
    if (!failure.isEmpty()) {
        qDebug() << servicerequests::failedLog(kind) << failure;
        return servicerequests::failed(kind, failure);
    }
    // The device serial names the player-information object, and the stored bar-code name is
    // returned with the QR result.
    const servicerequests::Answer answer = servicerequests::parse(kind, body, m_Serial, m_barCodeName);
    qDebug() << servicerequests::finishedLog(kind);
    return answer;
}
