#include "commandvocabulary.h"

#include <QRegularExpression>

namespace {

struct Rule
{
    const char *text;
    bool whole; // the whole text, else anywhere inside it
    CommandVocabulary::Word word;
    const char *events; // "|"-separated, "" for none
};

// Order matters: "BACKUPSYST" also contains "BACKUP", and every text that
// contains "MAJ" would otherwise be an update.
const Rule kRules[] = {
    {"RESEARCHSYST", true, CommandVocabulary::ResearchSyst, "Déclenchement manuel recherche MAJ"},
    {"BACKUPSYST", false, CommandVocabulary::BackupSyst, "Déclenchement manuel BACKUPSYST"},
    {"UPDATE", true, CommandVocabulary::Update, "Déclenchement manuel recherche MAJ"},
    {"BACKUP", false, CommandVocabulary::Backup, "Déclenchement manuel recherche MAJ"},
    {"REBOOT", false, CommandVocabulary::Reboot, "Déclenchement manuel REBOOT|REDEMARRAGE BOITIER"},
    // The set-up screens ask for a restart in lower case.
    {"reboot", true, CommandVocabulary::Reboot, "Déclenchement manuel REBOOT|REDEMARRAGE BOITIER"},
    {"STARTVPN", false, CommandVocabulary::StartVpn, "Déclenchement manuel STARTVPN"},
    {"STARTTEAMVIEWER", false, CommandVocabulary::StartTeamViewer, "Déclenchement manuel STARTTEAMVIEWER"},
    {"STOPTEAMVIEWER", false, CommandVocabulary::StopTeamViewer, "Déclenchement manuel STOPTEAMVIEWER"},
    {"STARTSCREENSHOT", false, CommandVocabulary::StartScreenshot, "Déclenchement du screenshot"},
    {"ACTIVEDEBUG", false, CommandVocabulary::ActiveDebug, "Déclenchement manuel ACTIVEDEBUG"},
    {"RECUPDEBUG", false, CommandVocabulary::RecupDebug, ""},
    {"ERRORMESSAGE: Fatal Error HDMI", false, CommandVocabulary::HdmiError, ""},
    {"START ACCESSPOINT", false, CommandVocabulary::StartAccessPoint, ""},
    {"STOP ACCESSPOINT", false, CommandVocabulary::StopAccessPoint, ""},
    {"MAJ", false, CommandVocabulary::Maj, ""},
};

} // namespace

CommandVocabulary::Match CommandVocabulary::find(const QString &command)
{
    Match match;
    for (const Rule &rule : kRules) {
        const QString text = QString::fromUtf8(rule.text);
        if (rule.whole ? command != text : !command.contains(text))
            continue;
        match.word = rule.word;
        match.events = QString::fromUtf8(rule.events).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (rule.word == HdmiError)
            match.events << QStringLiteral("Fatal Error HDMI KORVO-->") + command;
        return match;
    }
    match.events << QStringLiteral("COMMANDLINE-->") + command;
    return match;
}

QString CommandVocabulary::debugDate(const QString &command)
{
    static const QRegularExpression date(QStringLiteral("^[0-9]{2}-[0-9]{2}-[0-9]{2}$"));
    const QString text = QString(command).remove(QStringLiteral("RECUPDEBUG-"));
    return date.match(text).hasMatch() ? text : QString();
}
