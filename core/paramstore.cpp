/*
 * Keeps one settings file in memory as two parallel rows, keys and values, read from files
 * deciphered with the settings key. All three read methods go through load, which reads,
 * deciphers, optionally checks the fingerprint and parses, and only then replaces the table.
 * Enciphered writes hand both rows to rewriteEnciphered.
 */
#include "paramstore.h"

#include "datapath.h"
#include "settings.h"
#include "settingscipher.h"
#include "settingsfile.h"

using namespace korvo::settingsfile;

namespace {

const QString kValueOpening = QStringLiteral("=\"");

QString withoutLineEnds(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

// The key schedule runs once, here. Every later cipher is built from this stored state, so each
// operation starts from the same point. The two empty rows let value() and table() work before any
// load.
ParamStore::ParamStore()
    : m_initialState(SettingsCipher::keySchedule(QByteArray::fromHex(settingsKey().toLatin1())))
{
    m_table << m_emptyRow << m_emptyRow;
}

ParamStore::~ParamStore() = default;

QStringList ParamStore::readParams(const QString &fileName, const QStringList &keys, bool check)
{
    QStringList result;
    load(dataPath(fileName), keys, check, &result);
    return result;
}

bool ParamStore::readParamsFromPath(const QString &path, const QStringList &keys, bool check)
{
    return load(path, keys, check, nullptr);
}

bool ParamStore::loadParams(const QString &fileName, const QStringList &keys, bool check)
{
    return load(dataPath(fileName), keys, check, nullptr);
}

bool ParamStore::load(const QString &path, const QStringList &keys, bool check, QStringList *result)
{
    QByteArray bytes;
    // A failed read or fingerprint check returns before the table is touched, so the previous load
    // stays in place.
    if (!readFile(path, &bytes))
        return false;
    const QString text = storedText(bytes, SettingsCipher::fromState(m_initialState));
    if (check && !fingerprintMatches(text)) {
        log(QStringLiteral("FileError: ") + path);
        return false;
    }

    QStringList loadedKeys;
    QStringList loadedValues;
    QStringList values;
    if (!keys.isEmpty() && keys.first() == QLatin1String("ALL"))
        parseAll(text, &loadedKeys, &loadedValues);
    else
        parseKeys(text, keys, &loadedKeys, &loadedValues, &values);

    m_table = QList<QStringList>() << m_emptyRow << m_emptyRow;
    m_table[0] = loadedKeys;
    m_table[1] = loadedValues;
    if (result)
        *result = keys.value(0) == QLatin1String("ALL") ? loadedValues : values;
    return true;
}

void ParamStore::parseAll(const QString &text, QStringList *keys, QStringList *values)
{
    // Trace for A="1"\nB="2"\n: the first "=\"" is at 1, giving key "A". The value runs from 3 to
    // the line feed at 5, and chopping the closing quote gives "1". The next "=\"" after 5 is at
    // 7, and the text between, "\nB", loses its line end to give "B". This repeats until no "=\""
    // follows.
    int opening = text.indexOf(kValueOpening);
    if (opening < 0)
        return;
    keys->append(withoutLineEnds(text.left(opening)));
    int rest = opening + 2;
    for (;;) {
        const int lineFeed = text.indexOf(QLatin1Char('\n'), rest);
        QString value = withoutLineEnds(lineFeed < 0 ? text.mid(rest) : text.mid(rest, lineFeed - rest));
        // Line ends are removed before the chop, so on CR LF files the chop still drops the
        // closing quote.
        value.chop(1);
        values->append(value);
        if (lineFeed < 0)
            return;
        opening = text.indexOf(kValueOpening, lineFeed);
        if (opening < 0)
            return;
        keys->append(withoutLineEnds(text.mid(lineFeed, opening - lineFeed)));
        rest = opening + 2;
    }
}

void ParamStore::parseKeys(const QString &text, const QStringList &keys, QStringList *loadedKeys,
                           QStringList *loadedValues, QStringList *values)
{
    for (const QString &key : keys) {
        const int pos = findKey(text, key, KeyMatch::Anywhere);
        // A missing key keeps its place in the returned list as "" but is left out of the table,
        // so value() answers "NULL" for it.
        if (pos < 0) {
            values->append(QString());
            continue;
        }
        const QString value = valueAt(text, pos, key.size());
        loadedKeys->append(key);
        loadedValues->append(value);
        values->append(value);
    }
}

QString ParamStore::value(const QString &key) const
{
    const int index = m_table.value(0).indexOf(key);
    if (index < 0 || index >= m_table.value(1).size())
        return QStringLiteral("NULL");
    return m_table.at(1).at(index);
}

bool ParamStore::setParamCrypt(const QString &fileName, const QString &key, const QString &value)
{
    const SettingsCipher cipher = SettingsCipher::fromState(m_initialState);
    CryptWrite options;
    options.logKey = true;
    options.lineFeedBeforeFingerprint = true;
    // Both rows are handed to the rewrite by pointer, so it works on this store's own loaded
    // table.
    options.keys = &m_table[0];
    options.values = &m_table[1];
    return rewriteEnciphered(fileName, key, value, cipher, options);
}

QString ParamStore::encrypt(const QString &text) const
{
    return SettingsCipher::fromState(m_initialState).encrypt(text);
}

QString ParamStore::decrypt(const QString &hexText) const
{
    return SettingsCipher::fromState(m_initialState).decrypt(hexText);
}
