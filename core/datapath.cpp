/*
 * Resolves names against the device's data folder. A folder forced through the seams wins;
 * otherwise the product type picks a platform rule, some of which create brand and model
 * subfolders. dataPath prefixes that folder, uses the application folder instead for names holding
 * "MAKER.orvik" on Windows, and turns any "../" into a single step up. downloadFileName derives a
 * stored name from a URL.
 */
#include "datapath.h"

#include "classversion.h"
#include "seams.h"
#include "startupvalues.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Creates each level below base that does not exist yet; returns base + levels.
QString ensureLevels(const QString &base, const QStringList &levels)
{
    QString folder = base;
    if (!folder.endsWith('/'))
        folder += '/';
    QDir dir;
    // mkpath makes the whole base chain, while the levels below use mkdir one at a time, each
    // needing its parent present.
    if (!dir.exists(folder))
        dir.mkpath(folder);
    for (const QString &level : levels) {
        folder += level + '/';
        if (!dir.exists(folder))
            dir.mkdir(folder);
    }
    return folder;
}

QString dataFolder()
{
    const QString forced = korvo::seams().dataDir;
    if (!forced.isEmpty()) {
        // Returned as given: no trailing "/" is added, unlike the folders built by ensureLevels.
        QDir().mkpath(forced);
        return forced;
    }

    const QString type = korvo::productType();
    const QString brand = classVersion::Marque();
    const QString model = classVersion::Model();

    if (type == QLatin1String("android")) {
        return ensureLevels(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), {brand, model});
    }
    if (type == QLatin1String("raspbian") || type == QLatin1String("ubuntu")) {
        const int screen = StartupValues::screenNumber;
        // Screens 0 and 1 share the base folder; screen 3 gives "/home/ZEMBO3/".
        if (screen == 0 || screen == 1)
            return korvo::systemPath(QStringLiteral("/home/ZEMBO/"));
        return korvo::systemPath(QStringLiteral("/home/ZEMBO%1/").arg(screen));
    }
    if (type == QLatin1String("dedevuvuz-stft-hawk"))
        return korvo::systemPath(QStringLiteral("/mnt/hos-data/ZEMBO/"));
    if (type == QLatin1String("windows")) {
        const bool solvane = classVersion::NomCompteAssociation() == QLatin1String("34130_SOLVANE");
        const QString root = korvo::systemPath(solvane ? QStringLiteral("C:/") : QStringLiteral("C:/ProgramData/"));
        QString folder = root;
        QDir dir;
        // The root is not created here, only the two levels below it.
        for (const QString &level : {brand, model}) {
            folder += level + '/';
            if (!dir.exists(folder))
                dir.mkdir(folder);
        }
        return folder;
    }
    return ensureLevels(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), {brand, model});
}

} // namespace

QString dataPath(const QString &name)
{
    QString folder = dataFolder();
    if (korvo::productType() == QLatin1String("windows") && name.contains(QLatin1String("MAKER.orvik")))
        folder = korvo::appDir() + '/';

    if (!name.contains(QLatin1String("../")))
        return folder + name;

    // Up one level, however many "../" the name holds.
    QStringList parts = folder.split('/');
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    if (!parts.isEmpty())
        parts.removeLast();
    QString rest = name;
    rest.remove(QStringLiteral("../"));
    return parts.join('/') + '/' + rest;
}

QString downloadFileName(const QUrl &url)
{
    const QString name = url.fileName(QUrl::FullyDecoded);
    // A path such as "/files/" has no file name, so the download is stored as "index.html".
    return name.isEmpty() ? QStringLiteral("index.html") : name;
}
