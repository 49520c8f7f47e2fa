#pragma once

#include <QString>
#include <QStringList>

// The words of the service's command file, "#200#" of "DATA/WARDEL.txt". A
// text is matched case-sensitively against the words in a fixed order, each
// either as the whole text or anywhere inside it; the first match wins.
// Whatever matches no word is a shell command line.
class CommandVocabulary
{
public:
    enum Word {
        ResearchSyst,     // system-update search
        BackupSyst,       // backup restore
        Update,           // start the main machine again
        Backup,           // backup restore
        Reboot,
        StartVpn,
        StartTeamViewer,
        StopTeamViewer,
        StartScreenshot,  // handed to the player's own command file
        ActiveDebug,
        RecupDebug,       // upload of one day's debug file of the player
        HdmiError,        // the player reported a fatal display error
        StartAccessPoint, // the Wi-Fi hand-off's words: nothing to do here
        StopAccessPoint,
        Maj,              // install from the remote command file's link
        CommandLine,
    };

    struct Match
    {
        Word word = CommandLine;
        // The event lines the command writes, in order (may be none).
        QStringList events;
    };

    static Match find(const QString &command);

    // The date of a RECUPDEBUG command ("RECUPDEBUG-" removed) when it is a
    // "yy-MM-dd" date, else "" (it then names no file).
    static QString debugDate(const QString &command);
};
