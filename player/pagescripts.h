#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// File name of a web page's scripts in the "Scripts" folder, made from its
// address ("https://www.host/a/b.html?x=1" gives "host-a-bhtml").
QString scriptNameFromUrl(const QString &url);

// The two-line page script that sets the page and body backgrounds from the
// account's folder on the link server. The addresses go in as string
// literals, so no character of a file name can change the script.
QString backgroundScript(const QString &linkBase, const QString &account,
                         const QString &picture, const QString &text);

// The page script of a web-page slide: a ".txt" script of the "Scripts"
// folder beside the program, else a ".exe" of that folder (started once in
// the life of the owner, the page then gets no script), else the background
// script when the slide names a picture or a text picture.
class PageScripts
{
public:
    // `processParent` owns the script program that may be started.
    explicit PageScripts(QObject *processParent) : m_processParent(processParent) {}

    void setAccount(const QString &account) { m_account = account; }
    QString pathFileScript(const QString &url, const QString &imagePath, const QString &textPath);
    bool scriptProgramStarted() const { return m_programStarted; }

private:
    QObject *m_processParent;
    QString m_account;
    bool m_programStarted = false;
};

// Base address of the maker's link server (https, no trailing "/"): a device setting.
QString linkServerBase();
// Base address of the dock service (no trailing "/"): a device setting.
QString dockServiceBase();

// Replaces the edition-specific page addresses: the agenda page of "QEXA"
// gets the agency code, the dock page of "QUIVANE" the device's dock query.
class SpecialUrls
{
public:
    QString agencyCode = QStringLiteral("NULL"); // CODE AGENCE of the box file
    QString serialNumber = QStringLiteral("NULL"); // the player's NUMEROSERIE; re-read when missing

    QStringList resolve(const QStringList &urls);

private:
    QString dockAddress(const QString &url);
};
