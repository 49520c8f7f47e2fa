#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One settings file in memory: row 0 the keys, row 1 the values of the last
// successful load (a failed load keeps the previous table). The key list
// {"ALL"} loads every key in file order; other lists are found by text search
// (a missing key gives "" in readParams' list and "NULL" from value()).
// Loads fail (empty list / false, "qERROR: <path> read") when the file cannot
// be opened, and, with `check`, when it holds no matching fingerprint.
class ParamStore
{
public:
    ParamStore();
    ~ParamStore();

    QStringList readParams(const QString &fileName, const QStringList &keys, bool check = false);
    bool readParamsFromPath(const QString &path, const QStringList &keys, bool check = false);
    bool loadParams(const QString &fileName, const QStringList &keys, bool check = false);

    // Whole-key lookup in the loaded table; "NULL" when absent.
    QString value(const QString &key) const;
    const QList<QStringList> &table() const { return m_table; }

    bool setParamCrypt(const QString &fileName, const QString &key, const QString &value);

    QString encrypt(const QString &text) const;
    QString decrypt(const QString &hexText) const;

private:
    bool load(const QString &path, const QStringList &keys, bool check, QStringList *result);
    static void parseAll(const QString &text, QStringList *keys, QStringList *values);
    static void parseKeys(const QString &text, const QStringList &keys, QStringList *loadedKeys,
                          QStringList *loadedValues, QStringList *values);

    QList<QStringList> m_table;
    QStringList m_emptyRow;
    QByteArray m_initialState; // RC4 state after the key schedule of the settings key
};
