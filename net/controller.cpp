/*
 * Runs transfer work on its own thread. The constructor creates a Worker, moves it to workerThread
 * and connects each request signal to a Worker slot. It also connects each Worker result signal to
 * a signal or slot of this object, then starts the thread. The two objects live in different
 * threads, so every connection is queued. Requests run in the transfer thread, and results are
 * delivered in the thread that owns this Controller. Destruction stops the thread's event loop and
 * waits for it.
 */
#include "controller.h"

#include "worker.h"

#include "companioncommand.h"
#include "settings.h"

#include <QDebug>

Controller::Controller(const TransferOptions &options)
    : QObject(nullptr)
{
    // The Worker has no parent, because moveToThread refuses objects that have one. Its lifetime
    // is tied to the thread by the next connection.
    auto *worker = new Worker(options);
    worker->moveToThread(&workerThread);
    // deleteLater on finished destroys the Worker in its own thread after its event loop ends,
    // during the destructor's wait.
    connect(&workerThread, &QThread::finished, worker, &QObject::deleteLater);

    // Queued connections copy their arguments, so the QString parameters of these signals travel
    // safely between threads.
    connect(this, &Controller::operate, worker, &Worker::doWork);

    connect(worker, &Worker::resultReady, this, &Controller::signalHTTPStatus);
    connect(worker, &Worker::signalReadyAssociation, this, &Controller::signalAssociationStatus);
    connect(worker, &Worker::signalReadyInfoPlayer, this, &Controller::signalInfoPlayerStatus);
    connect(worker, &Worker::signalReadyInfoEvents, this, &Controller::signalInfoEventsStatus);
    connect(worker, &Worker::signalReadyInfoSerial, this, &Controller::signalInfoSerial);
    connect(worker, &Worker::signalReadyPrice, this, &Controller::signalInfoPrice);
    connect(worker, &Worker::Message, this, &Controller::signalMessage);
    connect(worker, &Worker::ActivityDownload, this, &Controller::signalActivityDownload);
    connect(worker, &Worker::ConnectivityFlag, this, &Controller::writeConnectivityFlag);
    connect(worker, &Worker::signalReadyStatusOlfactif, this, &Controller::signalInfoStatusOlfactif);
    connect(worker, &Worker::signalReadyStatusQrcode, this, &Controller::signalInfoStatusQrcode);

    connect(this, &Controller::signalurltodownload, worker, &Worker::dourltodownload);
    connect(this, &Controller::signalurltodownloadDeferred, worker, &Worker::dourltodownloadDeferred);
    connect(this, &Controller::signalInfo, worker, &Worker::doInfo);
    // signalurltoUpload and dourltoUpload are both overloaded, so qOverload picks the matching
    // five-argument pair here and the four-argument pair below.
    connect(this, qOverload<QString, QString, QString, int, int>(&Controller::signalurltoUpload), worker,
            qOverload<QString, QString, QString, int, int>(&Worker::dourltoUpload));
    connect(this, qOverload<QString, QString, QString, int>(&Controller::signalurltoUpload), worker,
            qOverload<QString, QString, QString, int>(&Worker::dourltoUpload));
    connect(this, &Controller::signalfilepath, worker, &Worker::dofilepath);
    connect(this, &Controller::signalfileCAPdownload, worker, &Worker::dofileCAPdownload);
    connect(this, &Controller::signalcopyFolder, worker, &Worker::copyFolder);
    connect(this, &Controller::signalMoveFolder, worker, &Worker::MoveFolder);
    connect(this, &Controller::signalAssociationPlayerHttp, worker, &Worker::doAssociationPlayerHttp);
    connect(this, &Controller::signalInfoPlayerHttp, worker, &Worker::doInfoPlayerHttp);
    connect(this, &Controller::signalInfoEvents, worker, &Worker::doInfoEvents);
    connect(this, &Controller::signalNewSerial, worker, &Worker::doNewSerial);
    connect(this, &Controller::signalNewPrice, worker, &Worker::doPrice);
    connect(this, &Controller::signalNewOlfactif, worker, &Worker::doOlfactif);
    connect(this, &Controller::signalStatusOlfactif, worker, &Worker::doStatusOlfactif);
    connect(this, &Controller::signalNewNfcTicket, worker, &Worker::doNfcTicket);
    connect(this, &Controller::signalNewBarCode, worker, &Worker::doBarCode);
    connect(this, &Controller::signalRequestTimeout, worker, &Worker::setRequestTimeout);

    // The thread starts only after everything is wired. Signals emitted earlier would still wait
    // in the Worker's queue until its loop runs.
    workerThread.start(QThread::LowestPriority);
}

void Controller::writeConnectivityFlag(const QString &value)
{
    qDebug() << "#777#" << value;
    // This slot belongs to the Controller, so it runs in the owner's thread rather than the
    // transfer thread.
    companion::setConnectivityFlag(value);
}

Controller::~Controller()
{
    // wait blocks until the current Worker slot returns, so a long transfer in progress delays
    // destruction.
    workerThread.quit();
    workerThread.wait();
}
