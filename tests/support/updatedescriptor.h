/*
 * Builds a two-row key and value table whose first pair is MINDEX with the serial count. Each
 * serial at index i then adds seven keys suffixed with i + 1; serials {"A","B"} give MINDEX,
 * MSERIAL1 … MLINK1, MSERIAL2 … MLINK2, with values 2, A, … .
 */
#pragma once

#include <QList>
#include <QStringList>

// The table of an update server's descriptor ("update.qo"), one entry per
// serial ("ALL" for every device), ready for the settings-table writer.
inline QList<QStringList> updateDescriptor(const QStringList &serials, const QString &version,
                                           const QString &checksum, const QString &link,
                                           const QString &infoLink = QString())
{
    QList<QStringList> table{{QStringLiteral("MINDEX")}, {QString::number(serials.size())}};
    const QStringList keys{QStringLiteral("MSERIAL"), QStringLiteral("MVERSION"), QStringLiteral("MBRAND"),
                           QStringLiteral("MCS"), QStringLiteral("MLINKINFO"), QStringLiteral("MLINKINFOTXT"),
                           QStringLiteral("MLINK")};
    for (int i = 0; i < serials.size(); ++i) {
        const QString n = QString::number(i + 1);
        // The values pair with the keys by position; the brand is fixed and the info text is
        // always empty.
        const QStringList values{serials.at(i), version, QStringLiteral("TALVO"), checksum, infoLink, QString(), link};
        for (int k = 0; k < keys.size(); ++k) {
            table[0] << keys.at(k) + n;
            table[1] << values.at(k);
        }
    }
    return table;
}
