#pragma once

#include "playerrecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ParamStore;
class QTimer;

// Reads the player files of the playlist folders under "VARNELLE/DATA/" into
// player records, keeps the event list and the high-priority and ticket
// players, and arms timerAFFICH. The player object owns one and forwards to
// it; the screen is reached only through the signals, so this runs headless.
class PlayerFileLoader : public QObject
{
    Q_OBJECT
public:
    explicit PlayerFileLoader(QObject *parent = nullptr);

    // NUMEROSERIE of the box file: the display name of the top file when it
    // has none. "NULL" until set.
    void setSerialNumber(const QString &serial) { m_serialNumber = serial; }

    const QList<PlayerRecord> &records() const { return m_records; }
    const QList<EventEntry> &listeIndiceEvenement() const { return m_listeIndiceEvenement; }
    int indiceBoucleHaute() const { return m_indiceBoucleHaute; }
    int indicePlaylistTicket() const { return m_indicePlaylistTicket; }
    int freq() const { return m_Freq; } // high-priority period in ms
    bool modeTicket() const { return m_modeTicket; }
    QString jsonPath() const { return m_jsonPath; }     // folder of the ticket files, for the screen
    QString ticketMode() const { return m_ticketMode; } // "34130_SOLVANE" or ""
    QString marque() const { return m_marque; }
    QString interaction() const { return m_interaction; } // INTERACTION of the last file loaded
    // Single shot; its timeout plays the high-priority player.
    QTimer *timerAFFICH() const { return m_timerAFFICH; }

    // Empties the records and the event list, forgets the high-priority and
    // ticket players and stops timerAFFICH (start of a reload).
    void clear();

    // Sets one slide's entry of a per-slide list of a loaded record (the
    // price widget's pictures and videos); a short list is padded with empty
    // entries up to the slide count. False when there is no such slide.
    bool setSlideValue(int player, int slide, QStringList PlayerRecord::*list, const QString &value);

public slots:
    // Loads one player file (path relative to the data folder) and adds a
    // record or merges a "Fusion" file into player 0.
    void loadPlayerFile(QString Path);
    // Scans the data folder afresh, loads every player file, asks for player
    // 0 to be shown and walks the priorities.
    void listPlayerFiles();
    // Reads the ticket path file once and sets ticket mode.
    void getPathTicket();

signals:
    void signalPlaylistName(QStringList NomPlaylist, QStringList NomPriorite,
                            QList<QStringList> listAffiches);
    // A "Texte" or "Musique" player was loaded: the screen's zones go single-player.
    void signalShowSinglePlayeur();
    // Some slide is a price picture: the price widget starts.
    void signalStartPrice();
    // Records exist after a scan: player 0 goes on the screen (emitted before
    // the priority walk).
    void signalShowFirstPlayer();

private:
    PlayerRecord readRecord(const ParamStore &store, const QString &path,
                            bool asFusion) const;
    QString displayName(const QString &value, const QString &path) const;
    void mergeIntoFirst(const PlayerRecord &fusion);
    void emitPlaylistName();
    void priorityWalk();

    QList<PlayerRecord> m_records;
    QList<EventEntry> m_listeIndiceEvenement;
    int m_indiceBoucleHaute = -1;
    int m_indicePlaylistTicket = -1;
    int m_Freq = 0;
    bool m_modeTicket = false;
    QString m_jsonPath;
    QString m_ticketMode;
    QString m_marque;
    QString m_interaction;
    QString m_serialNumber = QStringLiteral("NULL");
    QTimer *m_timerAFFICH;
};

// Period of the high-priority player in ms from FREQUENCE ("hh:mm" or
// "hh:mm:ss"); anything else, and anything below 10 s, gives 10000.
int highPriorityPeriodMs(const QString &frequence);
