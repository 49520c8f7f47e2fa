/*
 * Watches a folder for JSON ticket files and shows the last one as properties. A 300 ms timer,
 * started by setJsonpath, runs a three-step cycle in GuideStart: list the *.json files by name,
 * read and publish the last one, then delete every listed file. publish parses the ticket,
 * switches the translation to the ticket's language and writes every field. It builds the QR
 * picture through a local API_FLASH.
 */
#include "api_solvane.h"

#include "api_flash.h"
#include "classversion.h"
#include "seams.h"
#include "solvaneticket.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QTimer>
#include <QTranslator>

namespace {
// Any other step value falls to the default case and goes back to List.
enum Step { List = 0, Read = 1, Delete = 100 };
}

API_SOLVANE::API_SOLVANE(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_translator(new QTranslator(this))
{
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &API_SOLVANE::GuideStart);
}

API_SOLVANE::~API_SOLVANE()
{
    // A translator is installed only while m_translation is non-empty, so it is removed only then.
    if (!m_translation.isEmpty())
        QCoreApplication::removeTranslator(m_translator);
}

void API_SOLVANE::setCustomerId(const QString &value) { m_customerId = value; emit customerIdChanged(); }
void API_SOLVANE::setCardType(const QString &value) { m_cardType = value; emit cardTypeChanged(); }
void API_SOLVANE::setCardNumber(const QString &value) { m_cardNumber = value; emit cardNumberChanged(); }
void API_SOLVANE::setEndDate(const QString &value) { m_endDate = value; emit endDateChanged(); }
void API_SOLVANE::setArticles(const QString &value) { m_articles = value; emit articlesChanged(); }
void API_SOLVANE::setTitreTotal(const QString &value) { m_titreTotal = value; emit titreTotalChanged(); }
void API_SOLVANE::setTotal(const QString &value) { m_total = value; emit totalChanged(); }
void API_SOLVANE::setTitreEconomics(const QString &value) { m_titreEconomics = value; emit titreEconomicsChanged(); }
void API_SOLVANE::setEconomics(const QString &value) { m_economics = value; emit economicsChanged(); }
void API_SOLVANE::setTitreTotalClub(const QString &value) { m_titreTotalClub = value; emit titreTotalClubChanged(); }
void API_SOLVANE::setTotalClub(const QString &value) { m_totalClub = value; emit totalClubChanged(); }

void API_SOLVANE::setJsonpath(const QString &value)
{
    m_jsonpath = value;
    emit jsonPathChanged();
    // An empty or "NULL" path does not start the timer. With an empty path, GuideStart returns at
    // once.
    if (!value.isEmpty() && value != QLatin1String("NULL"))
        m_timer->start();
}

void API_SOLVANE::setTicketMode(const QString &value)
{
    m_ticketMode = value;
    qDebug().noquote() << "API_SOLVANE->m_ticketMode: " + value;
    emit ticketModeChanged();
}

void API_SOLVANE::setPathLogo(const QString &value)
{
    m_pathLogo = value;
    qDebug().noquote() << "API_SOLVANE->setPathLogo: " + value;
    emit pathLogoChanged();
}

void API_SOLVANE::setPathQrCode(const QString &value)
{
    m_pathQrCode = value;
    qDebug().noquote() << "API_SOLVANE->setPathQrCode: " + value;
    emit pathQrCodeChanged();
}

QString API_SOLVANE::ticketPath(const QString &name) const
{
    // The folder setting is meant to end with a separator; join it either way.
    return QDir(m_jsonpath).filePath(name);
}

void API_SOLVANE::GuideStart()
{
    if (m_jsonpath.isEmpty())
        return;

    switch (m_step) {
    case List:
        // The sort ignores case, so with "a.json" and "B.json" the last one, "B.json", is the one
        // read.
        m_files = QDir(m_jsonpath).entryList({QStringLiteral("*.json")}, QDir::Files,
                                              QDir::Name | QDir::IgnoreCase);
        // With no files, the step stays on List and the folder is listed again on the next tick.
        if (!m_files.isEmpty())
            m_step = Read;
        break;
    case Read: {
        // Only the last listed file is shown. The Delete step removes the others unread.
        const QString path = ticketPath(m_files.last());
        qDebug().noquote() << "API_SOLVANE->Interprétation du fichier json: " + path;
        QFile file(path);
        if (!file.exists()) {
            // Taken away by another party since the listing: list again.
            qDebug().noquote() << "API_SOLVANE->ticket file gone before reading, skipped: " + path;
            m_step = List;
            break;
        }
        // A file that cannot be opened keeps the step on Read, so it is tried again on the next
        // tick.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qDebug().noquote() << "API_SOLVANE->qERROR: " + path + " read\n";
            break;
        }
        const QString text = QString::fromLocal8Bit(file.readAll());
        file.close();
        qDebug().noquote() << "Recept Post Json:" + maskTicketText(text);
        publish(text);
        m_step = Delete;
        break;
    }
    case Delete:
        // Removes only the names listed in the List step. A file that arrived since then stays
        // until the next listing.
        for (const QString &name : qAsConst(m_files)) {
            const QString path = ticketPath(name);
            // The exists check keeps a file that is already gone from being reported as a failed
            // removal.
            if (QFile::exists(path) && !QFile::remove(path))
                qDebug().noquote() << "API_SOLVANE->qERROR: " + path + " remove\n";
        }
        m_files.clear();
        m_step = List;
        break;
    default:
        m_step = List;
        break;
    }
}

void API_SOLVANE::useLanguage(const QString &language)
{
    // A ticket that names no language keeps the texts of the one installed.
    if (language.isEmpty())
        return;
    // Only a language of the known list picks a file; the ticket's text never
    // becomes part of a path. Any other ticket shows the French texts.
    const QString name = ticketTranslationName(language);
    // Processing continues. An empty name differs from an installed translation, so that
    // translation is removed and the French texts return.
    if (name.isEmpty())
        qDebug().noquote() << "API_SOLVANE->Language not translated, French texts kept:" << language.left(16);
    if (name == m_translation)
        return;

    if (!m_translation.isEmpty()) {
        QCoreApplication::removeTranslator(m_translator);
        m_translation.clear();
    }
    if (!name.isEmpty()) {
        const QString file = korvo::appDir() + QStringLiteral("/DATA/") + name + QStringLiteral(".qm");
        qDebug().noquote() << "API_SOLVANE->Language:" << file;
        // m_translation is set only when both load and install succeed, so every later removal
        // matches an installed translator.
        if (m_translator->load(file) && QCoreApplication::installTranslator(m_translator))
            m_translation = name;
        else
            qDebug().noquote() << "API_SOLVANE->qERROR: " + file + " read\n";
    }
    // Retranslating refreshes the QML texts. It is done only when this object belongs to a QML
    // engine.
    if (QQmlEngine *engine = qmlEngine(this))
        engine->retranslate();
}

void API_SOLVANE::publish(const QString &text)
{
    QString error;
    const SolvaneTicket ticket = parseSolvaneTicket(text, &error);
    if (!ticket.parsed)
        qDebug().noquote() << "API_SOLVANE->ticket is not valid JSON, shown empty:" << error;

    useLanguage(ticket.language);

    // Every field is written for every ticket, so nothing of the previous
    // customer's ticket stays on screen.
    setCustomerId(ticket.customerId);
    qDebug().noquote() << "CustomerLogo:" << ticket.logoPath;
    qDebug().noquote() << "CustomerId:" << maskIdentifier(ticket.customerId);

    const SolvaneFields fields = composeSolvaneFields(ticket, m_ticketMode);
    m_ready = fields.ready;
    emit readyChanged();

    // An empty logo path publishes an empty pathLogo rather than a URL built from nothing.
    setPathLogo(ticket.logoPath.isEmpty() ? QString() : ticketFileUrl(ticket.logoPath, classVersion::System()));
    setCardNumber(ticket.cardNumber);
    setCardType(ticket.cardType);
    setEndDate(ticket.endDate);
    qDebug().noquote() << "compoArticles:" << fields.articles;
    setArticles(fields.articles);
    setTitreEconomics(fields.titreEconomics);
    setEconomics(fields.economics);
    setTitreTotal(fields.titreTotal);
    setTotal(fields.total);
    setTitreTotalClub(fields.titreTotalClub);
    setTotalClub(fields.totalClub);

    QString qrCode;
    if (!ticket.qrUrl.isEmpty()) {
        // setUrlFlash is synchronous, so Qrcode can be read right away. The local object goes away
        // at the end of this block, but the picture stays on disk.
        API_FLASH flash(this);
        flash.setUrlFlash(ticket.qrUrl);
        if (!flash.Qrcode().isEmpty())
            qrCode = ticketFileUrl(flash.Qrcode(), classVersion::System());
        qDebug().noquote() << "m_cheminImageQrcode=" << qrCode;
    }
    // Always written, and empty when the ticket has no QR URL or the picture failed. An earlier
    // ticket's QR code therefore never stays on screen.
    setPathQrCode(qrCode);
}
