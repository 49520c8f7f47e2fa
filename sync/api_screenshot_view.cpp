/*
 * Runs each screenshot request as numbered steps polled by the step timer. Step 0 fixes the
 * capture path and sends the identity, and step 1 deletes old pictures and starts the tool. Step 2
 * waits for the process signals, which set m_captureDone and m_captureFailed, or for the capture
 * limit. Step 3 makes the JPEG. Step 4 delivers it, and in upload mode step 5 waits for the HTTP
 * status that slotSetHTTPStatus stores in m_flags. Steps 6 and 7 pause before End stops the timer.
 */
#include "api_screenshot_view.h"

#include "boxfile.h"
#include "classversion.h"
#include "controller.h"
#include "datapath.h"
#include "deviceidentity.h"
#include "platform.h"
#include "seams.h"
#include "settings.h"
#include "settingsfile.h"
#include "timerprocess.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

namespace {

const QString capturePicture = QStringLiteral("Screen.png");
const QString resultPicture = QStringLiteral("Screen.jpg");

// Any step the switch does not list, End included, falls to the default branch, which stops the
// step timer.
enum Step { End = 110 };

} // namespace

API_SCREENSHOT_VIEW::API_SCREENSHOT_VIEW(QObject *parent)
    : QObject(parent)
    , m_captureLimit(std::make_unique<TimerProcess>())
    , m_endPause(std::make_unique<TimerProcess>())
    , m_controller(std::make_unique<Controller>())
{
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &API_SCREENSHOT_VIEW::readResultCommandOmx);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &API_SCREENSHOT_VIEW::finished);
    // A tool that cannot start sends no finished signal: the request fails at once.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qDebug().noquote() << "ScreenShotView: outil de capture introuvable:" << m_process->program();
        m_captureFailed = true;
        m_captureDone = 1;
    });
    m_readyTimer = new QTimer(this);
    // Single shot: scrot is looked for once, two seconds after construction, and readyChanged is
    // emitted whether it was found or not.
    m_readyTimer->setInterval(2000);
    m_readyTimer->setSingleShot(true);
    connect(m_readyTimer, &QTimer::timeout, this, &API_SCREENSHOT_VIEW::readyProcess);
    m_readyTimer->start();
    m_stepTimer = new QTimer(this);
    m_stepTimer->setInterval(100);
    connect(m_stepTimer, &QTimer::timeout, this, &API_SCREENSHOT_VIEW::shotProcess);
    connect(m_controller.get(), &Controller::signalHTTPStatus, this, &API_SCREENSHOT_VIEW::slotSetHTTPStatus);

    // Only into an existing box file: one made here, before a start restores a missing one, would hide the identity.
    for (const QString &key : {boxfile::MARQUE, boxfile::MODELE}) {
        const QString value = key == boxfile::MARQUE ? classVersion::Marque() : classVersion::Model();
        if (QFileInfo::exists(dataPath(boxfile::fileName)) && getParamCrypt(key, boxfile::fileName) != value)
            writeParamCrypt(boxfile::fileName, key, value);
    }
    sendIdentity();
}

API_SCREENSHOT_VIEW::~API_SCREENSHOT_VIEW()
{
    // Disconnecting first keeps finished and errorOccurred from reaching this object while it is
    // being destroyed.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

// The upload folder follows the box file as it stands now.
void API_SCREENSHOT_VIEW::sendIdentity()
{
    DeviceIdentity::read().sendTo(*m_controller);
}

void API_SCREENSHOT_VIEW::readyProcess()
{
    if (QFileInfo::exists(korvo::systemPath(QStringLiteral("/usr/bin/scrot"))))
        m_ready = true;
    emit readyChanged();
}

void API_SCREENSHOT_VIEW::setScreenSize(int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

bool API_SCREENSHOT_VIEW::isRunning() const
{
    return m_stepTimer->isActive();
}

void API_SCREENSHOT_VIEW::startScreenShot(int mode)
{
    // A call during a running request restarts it at step 0 on the next tick. Step 1 then resets
    // the capture state for the new request.
    m_step = 0;
    m_stepTimer->start();
    m_mode = mode;
    qDebug().noquote() << "*****startScreenShot*****";
}

QString API_SCREENSHOT_VIEW::sdcardPicture() const
{
    return korvo::systemPath(QStringLiteral("/sdcard/Pictures/screen.jpg"));
}

void API_SCREENSHOT_VIEW::shotProcess()
{
    if (m_step != m_previousStep) {
        qDebug().noquote() << QStringLiteral("indiceScreenShot:%1").arg(m_step);
        m_previousStep = m_step;
    }
    switch (m_step) {
    case 0:
        m_filename = dataPath(capturePicture);
        sendIdentity();
        setStep(1);
        break;
    case 1:
        // The pictures of an earlier request go first: whatever is delivered
        // below was made by this capture.
        QFile::remove(dataPath(capturePicture));
        QFile::remove(dataPath(resultPicture));
        m_captureDone = 0;
        m_captureFailed = false;
        m_fromSdcard = false;
        m_saveFailures = 0;
        shot();
        // The limit starts after shot() returns, which for a desktop tool may already have blocked
        // for up to five seconds.
        m_captureLimit->Start(m_captureLimitMs);
        setStep(2);
        break;
    case 2:
        if (m_captureDone) {
            if (m_captureFailed) {
                qDebug().noquote() << "ScreenShotView: échec de la capture";
                setStep(End);
            } else {
                setStep(3);
            }
        } else if (m_captureLimit->isValid() == 1) {
            qDebug().noquote() << "ScreenShotView: capture trop longue, arrêtée";
            // Left running, it would block every later capture.
            m_process->kill();
            m_process->waitForFinished(1000);
            setStep(End);
        }
        break;
    case 3:
        // A readable PNG that is saved goes to step 4, and an unreadable one goes to step 6 with
        // nothing delivered. A failed save stays on this step and retries each tick until
        // m_saveTries failures, three by default, end the request. With no PNG, a picture at the
        // sd-card path is used as it is, without halving.
        if (QFileInfo::exists(dataPath(capturePicture))) {
            QImage picture;
            if (!picture.load(dataPath(capturePicture))) {
                qDebug().noquote() << "qERROR: " << dataPath(capturePicture) << " read\n";
                setStep(6);
            } else if (savePicture(picture)) {
                setStep(4);
            } else if (++m_saveFailures >= m_saveTries) {
                qDebug().noquote() << "ScreenShotView: enregistrement impossible, abandon";
                setStep(End);
            }
        } else if (QFileInfo::exists(sdcardPicture())) {
            m_fromSdcard = true;
            setStep(4);
        } else {
            setStep(6);
        }
        break;
    case 4:
        if (m_mode == 1) {
            emit signalFileImage(m_fromSdcard ? sdcardPicture() : dataPath(resultPicture));
            setStep(6);
        } else {
            // The flag at 1 marks the upload as pending. Step 5 waits until slotSetHTTPStatus,
            // through m_flags, moves it to 2 or 3.
            emit m_controller->signalurltoUpload(resultPicture, resultPicture, QString(), 1, 0);
            m_flags.m_FLAG_FichierEnvoye = 1;
            setStep(5);
        }
        break;
    case 5:
        qDebug().noquote() << "m_FLAG_FichierEnvoye=" << m_flags.m_FLAG_FichierEnvoye;
        // At 2 the request goes through the end pause, and at 3 it ends at once. Any other value
        // is checked again on the next tick.
        if (m_flags.m_FLAG_FichierEnvoye == 2)
            setStep(6);
        else if (m_flags.m_FLAG_FichierEnvoye == 3)
            setStep(End);
        break;
    case 6:
        // The step timer keeps running through the pause, so isRunning stays true for m_endPauseMs
        // after delivery.
        m_endPause->Start(m_endPauseMs);
        setStep(7);
        break;
    case 7:
        if (m_endPause->isValid() == 1)
            setStep(End);
        break;
    default:
        m_stepTimer->stop();
        break;
    }
}

// Half the capture's width and height, as a JPEG written whole.
bool API_SCREENSHOT_VIEW::savePicture(const QImage &picture)
{
    // Example: 1920 by 1080 becomes 960 by 540. Odd sizes round down, and a one-pixel side becomes
    // zero, which gives a null image and a failed save.
    const QImage half = picture.scaled(picture.width() / 2, picture.height() / 2, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (half.isNull() || !half.save(&buffer, "JPG"))
        return false;
    return korvo::settingsfile::writeFileAtomically(dataPath(resultPicture), bytes);
}

void API_SCREENSHOT_VIEW::shot()
{
    const QString file = m_filename;
    // m_filename stays empty until step 0 sets it, so a call before any request starts nothing.
    if (file.isEmpty())
        return;
    const QString system = classVersion::System();
    QString program;
    QStringList arguments;
    const char *logPrefix = nullptr;
    // Each desktop platform runs its own tool, which writes a PNG to the same path. Android asks
    // for the picture by signal and counts the capture as done at once. An unknown system starts
    // nothing and leaves step 2 to the capture limit.
    if (isRaspberryKind(system)) {
        program = QStringLiteral("raspi2png");
        arguments = QStringList{QStringLiteral("--pngname"), file, QStringLiteral("--compression"), QStringLiteral("2")};
        logPrefix = "ScreenShotView: raspi2png ";
    } else if (system == QLatin1String("ubuntu") || system == QLatin1String("dedevuvuz-stft-hawk")) {
        program = QStringLiteral("scrot");
        arguments = QStringList{QStringLiteral("--overwrite"), file};
        logPrefix = "ScreenShotView: scrot ";
    } else if (system == QLatin1String("windows")) {
        program = korvo::appDir() + QStringLiteral("/nircmd.exe");
        arguments = QStringList{QStringLiteral("savescreenshot"), file};
        logPrefix = "ScreenShotView: nircmd.exe ";
    } else if (system == QLatin1String("android")) {
        qDebug().noquote() << "ScreenShotView: Demande de screenshot à zembo";
        emit signalScreenShot(file);
        m_captureDone = 1;
        return;
    } else {
        return;
    }
    // A tool still running from an earlier capture is not started again; this request then waits
    // for that run's finished signal.
    if (m_process->state() != QProcess::NotRunning)
        return;
    m_output.clear();
    m_outputSeen = false;
    m_process->start(program, arguments);
    qDebug().noquote() << QLatin1String(logPrefix) << arguments;
    m_process->waitForStarted(5000);
}

void API_SCREENSHOT_VIEW::readResultCommandOmx()
{
    // Each chunk replaces the earlier one; it is only logged, and the step machine never reads it.
    m_output = QString::fromLocal8Bit(m_process->readAllStandardOutput());
    m_outputSeen = true;
    qDebug().noquote() << "ScreenShotView->readyOut: " << m_output;
}

void API_SCREENSHOT_VIEW::finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qDebug().noquote() << "ScreenShotView->Finished : " << exitCode;
    // A tool that failed may have left nothing, or half a picture.
    if (exitCode != 0 || exitStatus != QProcess::NormalExit)
        m_captureFailed = true;
    // Done is set on every outcome, so step 2 moves on at its next tick.
    m_captureDone = 1;
}

void API_SCREENSHOT_VIEW::slotSetHTTPStatus(QString str, int status)
{
    qDebug().noquote() << QStringLiteral("API_SCREENSHOT_VIEW::slotSetHTTPStatus:%1").arg(str);
    qDebug().noquote() << "API_SCREENSHOT_VIEW::Status:" << status;
    m_flags.set(str, status);
}
