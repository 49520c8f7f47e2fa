/*
 * Runs the demo: copies the account folder into a working directory, makes its video with ffmpeg
 * when needed, starts the management server and the command channel, then writes the device's
 * configuration and a ready file. Each change under the served folder restarts a single-shot
 * settle timer, and when it fires the description is reloaded and republished; a serial handed out
 * by the office publishes at once. When a republication changes any published file, an enciphered
 * CMD 1 goes out on the command channel. A one-minute timer drops the requests the HTTP test
 * server records.
 */
#include "demoserver.h"

#include "channelcodec.h"
#include "foldertransfer.h"
#include "settingsfile.h"
#include "settingsfixture.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrlQuery>

namespace {

// Runs ffmpeg to make one file: written to a temporary name, renamed once whole.
bool runFfmpeg(const QStringList &arguments, const QString &target, QString *error)
{
    // A half-made file never sits under the target name, so an interrupted run leaves no target
    // and the file is made again next time.
    const QString partial = target + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QProcess ffmpeg;
    // Merged so that the error text ffmpeg prints on stderr ends up in the error message.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-y")}
                     + arguments + QStringList{partial});
    // Waits up to two minutes; ffmpeg failing to start, a timeout and a nonzero or crashed exit
    // all fail, and the partial file is removed.
    if (!ffmpeg.waitForStarted() || !ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg could not make %1: %2").arg(target, QString::fromLocal8Bit(ffmpeg.readAll()).trimmed());
        QFile::remove(partial);
        return false;
    }
    // QFile::rename does not overwrite an existing file, hence the removal first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        *error = QStringLiteral("cannot rename %1").arg(partial);
        return false;
    }
    return true;
}

} // namespace

DemoServer::DemoServer(QObject *parent)
    : QObject(parent)
{
    // Restarted on every change, so a burst of edits publishes once, m_settleMs after the last of
    // them.
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &DemoServer::publish);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(m_settleMs); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(m_settleMs); });
    connect(&m_channel, &TestWebSocketServer::clientConnected, this, &DemoServer::onClient);
    // The requests the test server records (with their bodies, which the forms
    // need) are not used here; a long run must not keep them.
    m_forget.setInterval(60000);
    connect(&m_forget, &QTimer::timeout, this, [this] { m_server.clearRequests(); });
}

QString DemoServer::accountFolder() const
{
    return m_options.workDir + QStringLiteral("/account");
}

bool DemoServer::start(const Options &options, QString *error)
{
    m_options = options;
    // Made absolute before anything derives paths from it, accountFolder included.
    m_options.workDir = QDir(options.workDir).absolutePath();
    if (!prepareAccount(error))
        return false;
    m_server.setSpeedTestPicture();
    // Created only after the account loads, since it needs the account name; publish dereferences
    // m_office, so publish must not run before this line.
    m_office = new DemoOffice(m_server, m_account.account(), this);
    m_office->m_pairAfterMs = options.pairAfterMs;
    connect(m_office, &DemoOffice::serialIssued, this, &DemoServer::publish);
    if (!m_server.listen() || !m_channel.listen()) {
        *error = QStringLiteral("cannot listen on 127.0.0.1");
        return false;
    }
    // First publication: m_published is still empty, so nothing is removed and no CMD is sent.
    publish();
    watchAccount();
    m_forget.start();
    qInfo().noquote() << QStringLiteral("demo-server: management server %1, command channel %2, account %3 from %4")
                             .arg(domain(), webSocketUrl(), m_account.account(), accountFolder());
    // Written last, once both servers listen, so the ready file exists only when its ports are
    // live.
    return writeDeviceFiles(error) && writeReadyFile(error);
}

bool DemoServer::prepareAccount(QString *error)
{
    // The served copy starts from the repository's folder at every start;
    // changes made to it while the server runs are published.
    QDir(accountFolder()).removeRecursively();
    if (!FolderTransfer::tree(FolderTransfer::Copy, QDir(m_options.accountSource).absolutePath() + QLatin1Char('/'),
                              accountFolder() + QLatin1Char('/'), false, true)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(m_options.accountSource, accountFolder());
        return false;
    }
    // The video is copied in after loading, which is why load accepts it missing.
    return m_account.load(accountFolder(), error) && makeVideo(error);
}

bool DemoServer::makeVideo(QString *error)
{
    if (m_account.videoFile().isEmpty())
        return true;
    // Made once and kept beside the served copy, which is renewed at every start.
    const QString made = m_options.workDir + QStringLiteral("/made/") + m_account.videoFile();
    if (!QFileInfo::exists(made)) {
        qInfo().noquote() << QStringLiteral("demo-server: making the demo video %1 with ffmpeg").arg(made);
        const QString seconds = QString::number(m_account.videoSeconds());
        // A synthetic test pattern and a 440 Hz tone of the same length, encoded as H.264 and AAC
        // in an MP4 whose index sits at the front.
        if (!runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=1280x720:rate=25:duration=") + seconds, QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:duration=") + seconds, QStringLiteral("-c:v"),
                        QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                        QStringLiteral("aac"), QStringLiteral("-shortest"), QStringLiteral("-movflags"),
                        QStringLiteral("+faststart"), QStringLiteral("-f"), QStringLiteral("mp4")},
                       made, error))
            return false;
    }
    const QString served = accountFolder() + QLatin1Char('/') + m_account.videoFile();
    QDir().mkpath(QFileInfo(served).absolutePath());
    // A served file already present, e.g. one copied from the source folder, is kept instead of
    // being replaced by the made one.
    if (!QFileInfo::exists(served) && !QFile::copy(made, served)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(made, served);
        return false;
    }
    return true;
}

bool DemoServer::writeDeviceFiles(QString *error) const
{
    if (m_options.deviceDataDir.isEmpty())
        return true;
    const QString dir = QDir(m_options.deviceDataDir).absolutePath() + QLatin1Char('/');
    QDir().mkpath(dir + QStringLiteral("DATA"));
    // Every server of the device is this one; the association account stays
    // the edition's (none), so a new device pairs through its short code.
    const QByteArray maker = encipheredSettings({
        {QStringLiteral("MARQUE"), QStringLiteral("TALVO")},
        {QStringLiteral("MODEL"), QStringLiteral("Korvo")},
        {QStringLiteral("VERSIONNAME"), QStringLiteral("TALVO")},
        {QStringLiteral("NOMDEDOMAINE"), domain()},
        {QStringLiteral("NOMDEDOMAINEDATETIME"), domain()},
        {QStringLiteral("NOMDEDOMAINEPRODUCTION"), domain()},
        {QStringLiteral("WEBSOCKET"), webSocketUrl()},
    });
    // The pairing view names the web application: here, this server.
    const QByteArray settings = QStringLiteral("URL_GESTION_WEB=\"%1\"\r\n").arg(domain()).toLatin1();
    if (!korvo::settingsfile::writeFileAtomically(dir + QStringLiteral("MAKER.orvik"), maker)
        || !korvo::settingsfile::writeFileAtomically(dir + QStringLiteral("DATA/SETTINGS.txt"), settings)) {
        *error = QStringLiteral("cannot write the device's files into %1").arg(dir);
        return false;
    }
    return true;
}

bool DemoServer::writeReadyFile(QString *error) const
{
    if (m_options.readyFile.isEmpty())
        return true;
    // httpPort is parsed out of the domain URL; QUrl::port gives -1 when the URL names no port.
    const QJsonObject ready{
        {QStringLiteral("http"), domain()},
        {QStringLiteral("httpPort"), QUrl(domain()).port()},
        {QStringLiteral("websocket"), webSocketUrl()},
        {QStringLiteral("websocketPort"), m_channel.port()},
        {QStringLiteral("account"), m_account.account()},
        {QStringLiteral("accountFolder"), accountFolder()},
    };
    if (!korvo::settingsfile::writeFileAtomically(m_options.readyFile, QJsonDocument(ready).toJson())) {
        *error = QStringLiteral("cannot write %1").arg(m_options.readyFile);
        return false;
    }
    return true;
}

void DemoServer::watchAccount()
{
    // Every path is dropped and the tree read again, so entries added since the last call are
    // watched too; the empty checks skip removePaths on empty lists.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    QStringList paths{accountFolder()};
    // Each file and subfolder is watched besides the root, since directoryChanged reports only
    // entries added or removed, not edits inside a file.
    QDirIterator it(accountFolder(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    m_watcher.addPaths(paths);
}

void DemoServer::publish()
{
    QString error;
    // A fresh object, because a failed load leaves its object partly changed; m_account is
    // replaced only on success.
    DemoAccount reloaded;
    if (!reloaded.load(accountFolder(), &error)) {
        // A half-edited description keeps the last good one on the air.
        qWarning().noquote() << QStringLiteral("demo-server: %1; the published content stays").arg(error);
        // Watched again even on failure, so the edit that repairs the description triggers another
        // attempt.
        watchAccount();
        return;
    }
    m_account = reloaded;
    const QHash<QString, QString> published = m_account.publish(m_server, m_office->serials(), 1, m_published);
    // No check is asked after the first publication, when m_published is still empty.
    const bool changed = !m_published.isEmpty() && published != m_published;
    m_published = published;
    watchAccount();
    if (changed) {
        qInfo().noquote() << QStringLiteral("demo-server: the published files changed (%1 files)").arg(published.size());
        askForCheck();
    }
}

void DemoServer::askForCheck()
{
    const ChannelCodec codec(ChannelCodec::DefaultKey.toLatin1(), ChannelCodec::DefaultIv.toLatin1());
    const QJsonObject message = ChannelCodec::message(QStringLiteral("CMD"), {{QStringLiteral("CMD"), 1}});
    // Incoming frames carry the plain Base64 text, without the percent-encoding of outgoing ones.
    const QString text = QString::fromLatin1(QByteArray::fromPercentEncoding(codec.encode(message)));
    m_channel.sendText(text);
    qInfo().noquote() << QStringLiteral("demo-server: CMD 1 sent to %1 device(s)").arg(m_channel.clientCount());
}

void DemoServer::onClient(const QUrl &requestUrl)
{
    const ChannelCodec codec(ChannelCodec::DefaultKey.toLatin1(), ChannelCodec::DefaultIv.toLatin1());
    // The token is an enciphered message whose data object carries NUMEROSERIE and NOMCOMPTE; a
    // missing token, or one whose data holds no serial, is only logged and the connection is left
    // open.
    const QString token = QUrlQuery(requestUrl).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const QJsonObject auth = codec.decode(token).value(QStringLiteral("data")).toObject();
    const QString serial = auth.value(QStringLiteral("NUMEROSERIE")).toString();
    if (serial.isEmpty()) {
        qInfo().noquote() << QStringLiteral("demo-server: command channel opened by a client without a device token");
        return;
    }
    qInfo().noquote() << QStringLiteral("demo-server: command channel opened by the device %1 of the account %2")
                             .arg(serial, auth.value(QStringLiteral("NOMCOMPTE")).toString());
}
