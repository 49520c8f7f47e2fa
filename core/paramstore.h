#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One settings file in memory: row 0 the keys, row 1 the values of the last
// successful load. The key list {"ALL"} loads every key in file order.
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
    QList<QStringList> m_table;
    QStringList m_emptyRow;
    QByteArray m_initialState; // RC4 state after the key schedule of the settings key
};
