/*
 * Reads the factory screen's values from the box file, the maker file and the camera file, and
 * writes back only what the screen changed. load() empties both stores and fills a UsineValues
 * from them. It also records whether the maker file holds the server and WebSocket keys. save()
 * compares the screen's values with a reference, normally what load() returned, and writes each
 * difference. The two recorded flags are set only by load(), so without a load the server rows are
 * never written.
 */
#include "usineconfig.h"

#include "datapath.h"
#include "devicesettings.h"
#include "makerconfig.h"
#include "networkfiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kBoxFile = QStringLiteral("DATA/BOX.orvik");
const QString kNull = QStringLiteral("NULL");

void log(const QString &text)
{
    qDebug().noquote() << QStringLiteral("ClassUsine-> ") + text;
}

} // namespace

// Each gate reads its code from the device settings, with a built-in fallback when the setting is
// absent. The switch covers every Gate value, so the empty return is reached only by a value
// outside the enum.
QString UsineConfig::accessCode(Gate gate)
{
    switch (gate) {
    case Gate::Account:
        return deviceSetting(QStringLiteral("CODE_USINE_COMPTE"), QStringLiteral("305927"));
    case Gate::Serial:
        return deviceSetting(QStringLiteral("CODE_USINE_SERIE"), QStringLiteral("280395"));
    case Gate::Servers:
        return deviceSetting(QStringLiteral("CODE_USINE_SERVEUR"), QStringLiteral("7508"));
    case Gate::Reset:
        return deviceSetting(QStringLiteral("CODE_USINE_RESET"), QStringLiteral("19358640"));
    }
    return QString();
}

bool UsineConfig::codeAccepted(Gate gate, const QString &typed)
{
    // The empty check refuses an empty entry even when the stored code itself is empty.
    return !typed.isEmpty() && typed == accessCode(gate);
}

UsineValues UsineConfig::load(const UsineValues &shown)
{
    UsineValues values = shown;
    // A store keeps its last table when a load fails; a deleted file must read as empty.
    m_box = ParamStore();
    m_maker = ParamStore();
    m_box.loadParams(kBoxFile, {QStringLiteral("ALL")});
    values.account = m_box.value(QStringLiteral("ACCOUNT"));
    values.serial = m_box.value(QStringLiteral("NUMEROSERIE"));

    m_maker.readParamsFromPath(makerFilePath(), {QStringLiteral("ALL")});
    const QString server = m_maker.value(QStringLiteral("NOMDEDOMAINE"));
    // The maker store answers "NULL" for a missing key; in that case the screen keeps its own text
    // and the row counts as unknown.
    m_serverKnown = server != kNull;
    if (m_serverKnown)
        values.server = server;
    const QString webSocket = m_maker.value(QStringLiteral("WEBSOCKET"));
    m_webSocketKnown = webSocket != kNull;
    if (m_webSocketKnown)
        values.webSocket = webSocket;

    if (QFileInfo::exists(dataPath(netfiles::cameraFile)))
        values.camera = netfiles::cameraAddress();

    const QString remote = m_maker.value(QStringLiteral("TELECOMMANDE"));
    // A maker file without a remote-control key shows "0".
    values.remote = remote == kNull ? QStringLiteral("0") : remote;
    values.resetArmed = false;
    return values;
}

void UsineConfig::save(const UsineValues &shown, const UsineValues &reference)
{
    if (shown.account != reference.account)
        m_box.setParamCrypt(kBoxFile, QStringLiteral("ACCOUNT"), shown.account);
    if (shown.serial != reference.serial)
        m_box.setParamCrypt(kBoxFile, QStringLiteral("NUMEROSERIE"), shown.serial);
    // load() always returns resetArmed false, so against such a reference this branch runs only
    // when the screen armed the reset.
    if (shown.resetArmed != reference.resetArmed) {
        log(QStringLiteral("RESET COMPLET: suppression de ") + kBoxFile);
        QFile::remove(dataPath(kBoxFile));
    }
    // One server text is written to all three domain keys.
    if (m_serverKnown && shown.server != reference.server) {
        for (const char *key : {"NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION"})
            writeMakerParam(QLatin1String(key), shown.server);
    }
    if (m_webSocketKnown && shown.webSocket != reference.webSocket)
        writeMakerParam(QStringLiteral("WEBSOCKET"), shown.webSocket);
    if (shown.camera != reference.camera)
        netfiles::setCameraAddress(shown.camera);
    if (shown.remote != reference.remote)
        writeMakerParam(QStringLiteral("TELECOMMANDE"), shown.remote);
}
