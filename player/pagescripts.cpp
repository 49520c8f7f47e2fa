/*
 * Builds the script text injected into web-page slides and rewrites page addresses that depend on
 * the edition. pathFileScript uses the page's flat name to pick a script file, a program to start
 * once, or a background script built from the account folder on the link server. Both base
 * addresses come from device settings, with built-in defaults. SpecialUrls::resolve rewrites
 * addresses by edition name, filling the dock query from classVersion values and the serial number
 * of the box file, which is read only when it is still missing.
 */
#include "pagescripts.h"

#include "classversion.h"
#include "devicesettings.h"
#include "makerconfig.h"
#include "paramstore.h"
#include "playertext.h"
#include "seams.h"
#include "serverurls.h"
#include "settings.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

// A JavaScript string literal of `text` (JSON escaping, plus the two line
// separators that older script engines end a line on).
QString jsString(const QString &text)
{
    // Wrapping the text in a one-element array lets QJsonDocument do the escaping. For text ab the
    // JSON is ["ab"], and cutting the first and last characters leaves the quoted literal "ab".
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

} // namespace

QString scriptNameFromUrl(const QString &url)
{
    // The query is not part of the name (cutting first gives the same text:
    // no removed part holds a "?").
    const int query = url.indexOf(QLatin1Char('?'));
    return playertext::flatNameFromUrl(query >= 0 ? url.left(query) : url);
}

QString backgroundScript(const QString &linkBase, const QString &account,
                         const QString &picture, const QString &text)
{
    // Only the account goes through serverurls::pathSegment; picture and text are joined to the
    // folder as they are given.
    const QString folder = linkBase + QStringLiteral("/zembo/qo_") + serverurls::pathSegment(account) + QLatin1Char('/');
    return QStringLiteral("setBackgroundHtml(") + jsString(folder + picture) + QStringLiteral(") \n setBackgroundBody(")
        + jsString(folder + text) + QLatin1Char(')');
}

QString linkServerBase()
{
    return deviceBaseUrl(QStringLiteral("LINK_SERVER_URL"), buildServers::makerLinkHttps());
}

QString dockServiceBase()
{
    return deviceBaseUrl(QStringLiteral("DOCK_SERVICE_URL"), QStringLiteral("https://dock.talvo-signage.com"));
}

QString PageScripts::pathFileScript(const QString &url, const QString &imagePath, const QString &textPath)
{
    const QString name = scriptNameFromUrl(url);
    QString picture = imagePath;
    // Every "VARNELLE/" in the local path is removed, not only a leading one. For example,
    // "VARNELLE/fond.jpg" becomes "fond.jpg" inside the account folder.
    picture.remove(QStringLiteral("VARNELLE/"));
    QString text = textPath;
    text.remove(QStringLiteral("VARNELLE/"));
    if (name.isEmpty())
        return QString();
    // The name is joined into file paths below, so a name that isSafeRelativeName refuses gives no
    // script.
    if (!korvo::isSafeRelativeName(name)) {
        playertext::log(QStringLiteral("pathFileScript: nom refuse ") + name);
        return QString();
    }

    const QString folder = korvo::appDir() + QStringLiteral("/Scripts/");
    const QString js = folder + name + QStringLiteral(".txt");
    const QString exe = folder + name + QStringLiteral(".exe");
    playertext::log(QStringLiteral("pathFileScriptJs:") + js);
    playertext::log(QStringLiteral("pathFileScriptExe:") + exe);

    // A .txt script takes precedence over an .exe of the same name. An unreadable .txt gives no
    // script instead of falling back to the .exe.
    if (QFile::exists(js)) {
        playertext::log(QStringLiteral("pathFileScriptJs=") + js);
        QFile file(js);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            playertext::log(QStringLiteral("qERROR: ") + js + QStringLiteral(" read\n"));
            return QString();
        }
        const QString script = QString::fromLocal8Bit(file.readAll());
        playertext::log(QStringLiteral("lecture=") + script);
        return script;
    }
    if (QFile::exists(exe)) {
        // A single flag covers every program name, so once any program has been started, no page
        // starts another for the life of this object.
        if (!m_programStarted) {
            playertext::log(QStringLiteral("pathFileScriptExe=") + exe);
            auto *process = new QProcess(m_processParent);
            process->start(exe, QStringList());
            process->waitForStarted(1000);
            m_programStarted = true;
        }
        return QString();
    }
    if (!picture.isEmpty() || !text.isEmpty())
        return backgroundScript(linkServerBase(), m_account, picture, text);
    return QString();
}

QStringList SpecialUrls::resolve(const QStringList &urls)
{
    const QString edition = classVersion::VersionName();
    // For QEXA, every address holding the agenda page is replaced as a whole, so any query it
    // already had is dropped and the agency code is appended.
    if (edition == QLatin1String("QEXA")) {
        const QString agenda = linkServerBase() + QStringLiteral("/Plandeck/?page=afficherAgendaQexa");
        if (playertext::isNone(agencyCode))
            return urls;
        QStringList result = urls;
        for (QString &url : result) {
            if (url.contains(agenda))
                url = agenda + QStringLiteral("&idCentre=") + agencyCode;
        }
        return result;
    }
    if (edition == QLatin1String("QUIVANE")) {
        QStringList result;
        for (const QString &url : urls)
            result.append(dockAddress(url));
        return result;
    }
    return urls;
}

QString SpecialUrls::dockAddress(const QString &url)
{
    // Group and player names that classVersion lacks are read from MAKER.txt and stored back, so
    // later calls skip the read.
    if (playertext::isNone(classVersion::NomGroupe()))
        classVersion::setNomGroupe(getParam(QStringLiteral("NOMGROUPE"), QStringLiteral("MAKER.txt")));
    if (playertext::isNone(classVersion::NomPlayer()))
        classVersion::setNomPlayer(getParam(QStringLiteral("NOMPLAYER"), QStringLiteral("MAKER.txt")));
    if (playertext::isNone(serialNumber)) {
        // The box file is written when the device is paired; read it afresh.
        ParamStore box;
        if (box.loadParams(QStringLiteral("DATA/BOX.orvik"), QStringList{QStringLiteral("ALL")}))
            serialNumber = box.value(QStringLiteral("NUMEROSERIE"));
    }

    const QString dock = dockServiceBase();
    const QString account = classVersion::NomCompteAssociation();
    const QString group = classVersion::NomGroupe();
    const QString code = classVersion::Code();
    const QString player = classVersion::NomPlayer();
    if (!url.contains(dock + QStringLiteral("/dock")) || playertext::isNone(account) || playertext::isNone(group) || playertext::isNone(code)
        || playertext::isNone(player) || serialNumber.isEmpty())
        return url;

    // The player name is split on "-". "D4-L" gives dock "D4" with place "left", and "D4-R" gives
    // "right". A second part holding both letters counts as left. A name without "-" keeps the
    // whole name and the place "default".
    const QStringList parts = player.split(QLatin1Char('-'));
    QString dockName = player;
    QString place = QStringLiteral("default");
    if (parts.size() >= 2) {
        dockName = parts.at(0);
        if (parts.at(1).contains(QLatin1Char('l'), Qt::CaseInsensitive))
            place = QStringLiteral("left");
        else if (parts.at(1).contains(QLatin1Char('r'), Qt::CaseInsensitive))
            place = QStringLiteral("right");
    }
    using serverurls::pathSegment;
    // Group and dock name are joined with "_" before pathSegment, so together they form the one
    // dock value.
    return dock + QStringLiteral("/dock?compte=") + pathSegment(account) + QStringLiteral("&numero=")
        + pathSegment(serialNumber) + QStringLiteral("&dock=") + pathSegment(group + QLatin1Char('_') + dockName)
        + QStringLiteral("&code=") + pathSegment(code) + QStringLiteral("&place=") + place;
}
