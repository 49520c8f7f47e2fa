/*
 * Runs a small state machine, one step per call of getProxyPacFromRegistry, to fetch the PAC
 * script named in the Windows Internet settings and store a normalised copy. The download is
 * requested through signalurltodownload. The owner reports its outcome with setDownloadStatus, and
 * step 3 waits on that flag.
 */
#include "pacfetcher.h"

#include "classversion.h"
#include "datapath.h"
#include "settingsfile.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QUrl>

// The default reader queries the Windows registry; the second constructor lets any function supply
// the script address.
PacFetcher::PacFetcher(QObject *parent)
    : PacFetcher(&PacFetcher::readWindowsRegistry, parent)
{
}

PacFetcher::PacFetcher(RegistryReader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{
}

QString PacFetcher::readWindowsRegistry()
{
    QSettings settings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
                       QSettings::NativeFormat);
    return settings.value(QStringLiteral("AutoConfigURL")).toString();
}

bool PacFetcher::getProxyPacFromRegistry()
{
    switch (m_step) {
    case 0:
        if (classVersion::System() == QLatin1String("windows")) {
            // The old copy is removed first, so a failed or empty fetch leaves no PAC file rather
            // than an outdated one.
            QFile::remove(dataPath(QStringLiteral("DATA/proxy-vqz.pac")));
            m_step = 1;
        } else {
            m_step = 100;
        }
        return false;
    case 1: {
        const QString address = m_reader ? m_reader() : QString();
        qDebug().noquote() << "PROXY-->RegistreKey=" << address;
        if (!address.isEmpty()) {
            m_address = address;
            m_folder = QStringLiteral("DATA/");
            m_step = 2;
        } else {
            m_step = 100;
        }
        return false;
    }
    case 2:
        m_downloadFlag = 1;
        m_step = 3;
        emit signalurltodownload(m_address, m_folder, 0);
        return false;
    // Flag 1, or any value other than 2 and 3, keeps the machine at step 3. A failed download (3)
    // ends the run without writing a copy.
    case 3:
        if (m_downloadFlag == 2)
            m_step = 4;
        else if (m_downloadFlag == 3)
            m_step = 110;
        return false;
    case 4: {
        const QString path = dataPath(m_folder) + downloadFileName(QUrl(m_address));
        qDebug().noquote() << "PROXY-->Traitement du fichier " << path;
        normalisePacFile(path);
        m_step = 100;
        return false;
    }
    // Steps 100 and 110 land here: the machine returns to 0 and reports true. On Windows a full
    // fetch takes at least six calls (steps 0, 1, 2, 3, 4, then this one); elsewhere it takes two.
    default:
        m_step = 0;
        return true;
    }
}

QString PacFetcher::declareProxyVariable(const QString &text)
{
    if (text.contains(QLatin1String("var proxy")) || text.contains(QLatin1String("var  proxy")))
        return text;
    // Only an assignment that starts a statement: not "myproxy =", not "proxy ==",
    // not a property "x.proxy =".
    static const QRegularExpression assignment(QStringLiteral("(^|[;{}\\n])([ \\t]*)proxy([ \\t]*)=(?!=)"),
                                               QRegularExpression::MultilineOption);
    QString result = text;
    // The captures keep the delimiter and the spacing: "{ proxy = x" becomes "{ var proxy = x".
    result.replace(assignment, QStringLiteral("\\1\\2var proxy\\3="));
    return result;
}

void PacFetcher::normalisePacFile(const QString &path)
{
    qDebug().noquote() << "PROXY-->FileName:" << path;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        korvo::settingsfile::logReadError(path);
        return;
    }
    // The script is read as UTF-8 and written in the local 8-bit encoding. A read failure leaves
    // the target as it was.
    const QString text = declareProxyVariable(QString::fromUtf8(source.readAll()));
    source.close();

    const QString target = dataPath(QStringLiteral("DATA/proxy-vqz.pac"));
    if (!korvo::settingsfile::writeFileAtomically(target, text.toLocal8Bit()))
        korvo::settingsfile::logWriteError(target);
}
