#pragma once

#include <QString>
#include <QStringList>

// How a transfer thread behaves. The player program and the companion service
// run the same Controller and Worker with their own set of these.
struct TransferOptions
{
    // Watchdog armed when a request is sent, and re-armed by progress.
    int firstArmMs = 30000;
    int progressArmMs = 30000;
    // The upload's own watchdog times; 0 takes the two above. Apart, a test
    // gives a stalled upload a short watchdog beside a download that must end well.
    int uploadFirstArmMs = 0;
    int uploadProgressArmMs = 0;
    // Upload progress re-arms the upload's watchdog. Each kind has its own:
    // an upload stall never ends a download, nor the other way round.
    bool uploadProgressRearms = true;
    // The proxy of the URL's host is set on the managers.
    bool useProxy = true;
    // "m_FLAG_VitesseFichier" is sent for downloads whose total exceeds this; -1 sends it always.
    qint64 speedFlagAbove = 500000;
    // Systems on which requests accept TLS 1.0 and later.
    QStringList downloadTls10Systems{QStringLiteral("raspbian"), QStringLiteral("android")};
    QStringList uploadTls10Systems{QStringLiteral("raspbian"), QStringLiteral("android")};
    // Base of type-3 uploads; empty takes the production domain + "zembo/".
    QString productionUploadBase;
    // A failed upload also sends a `Message`.
    bool uploadFailureMessage = false;
    // A server or local-service request that receives nothing for this long ends as failed.
    int requestTimeoutMs = 30000;
    // Brand (as given by signalInfo, matched anywhere in it) whose device
    // records its connectivity as "#777#" of the companion command file:
    // "3" when transfers start failing, "0" when they work again. Empty: never.
    QString connectivityFlagBrand;

    static TransferOptions player() { return TransferOptions(); }

    static TransferOptions service(const QString &updateServerBase)
    {
        TransferOptions o;
        o.firstArmMs = 500000;
        o.uploadProgressRearms = false;
        o.useProxy = false;
        o.speedFlagAbove = -1;
        o.uploadTls10Systems = QStringList{QStringLiteral("raspbian")};
        o.productionUploadBase = updateServerBase;
        o.uploadFailureMessage = true;
        o.connectivityFlagBrand = QStringLiteral("VELTRANO");
        return o;
    }
};
