/*
 * Keeps the label text of an on-screen keyboard with a letters page and two symbol pages. Each
 * symbol page refills the 26 letter keys in kLetterRows order and also switches the dot and comma
 * keys. m_page holds the page key's caption, naming the page the next press shows: letters, then
 * digit symbols, then accented symbols, then letters again. m_shift names the case the next shift
 * press gives; a shift press always returns to letters.
 */
#include "clavierpages.h"

namespace {

// The keys in the order they are laid out, row by row.
const char kLetterRows[] = "azertyuiopqsdfghjklmwxcvbn";

// Entries follow kLetterRows positions, not alphabet order. "&&" is reduced to one & by
// insertedText.
const char *const kDigitsPage[26] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "-", "/", ":", ";", "~", "|", "^", "@", "\u00a7", "&&",
    "_", "#", "?", "!", "'", "\"",
};
const char *const kAccentsPage[26] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "-", "/", "\u00e9", "\u00e8", "\u00e7", "\u00e0", "\u00f9", "\u00b5", "\u00a4", "\u20ac",
    "_", "#", "\u00a3", "!", "\u00b0", "\"",
};

const QString kPageDigits = QStringLiteral("123");
const QString kPageAccents = QString::fromUtf8("\u00e0\u00e9\u00f9");
const QString kShiftUpper = QStringLiteral("ABC");
const QString kShiftLower = QStringLiteral("abc");

} // namespace

ClavierPages::ClavierPages()
{
    // All KeyCount slots must exist before the pages write into them by index.
    for (int i = 0; i < KeyCount; ++i)
        m_labels << QString();
    m_page = kPageDigits;
    m_shift = kShiftUpper;
    showLetters(false);
}

void ClavierPages::showLetters(bool upper)
{
    for (int i = 0; i < 26; ++i) {
        // Letter slots are in alphabet order: slot i holds 'a' + i.
        const QChar c = QLatin1Char(char('a' + i));
        m_labels[i] = upper ? c.toUpper() : c;
    }
    m_labels[DotKey] = QStringLiteral(".");
    m_labels[CommaKey] = QStringLiteral(",");
}

void ClavierPages::showSymbols(bool accents)
{
    const char *const *page = accents ? kAccentsPage : kDigitsPage;
    for (int pos = 0; pos < 26; ++pos)
        m_labels[kLetterRows[pos] - 'a'] = QString::fromUtf8(page[pos]);
    m_labels[DotKey] = QStringLiteral("\\");
    m_labels[CommaKey] = QStringLiteral("*");
}

void ClavierPages::pressPage()
{
    if (m_page == kPageDigits) {
        showSymbols(false);
        m_page = kPageAccents;
    } else if (m_page == kPageAccents) {
        showSymbols(true);
        // Leaving the accents page, the key is captioned with the current shift text, "ABC" or
        // "abc".
        m_page = m_shift;
    } else {
        m_page = kPageDigits;
        // m_shift equal to "abc" means the last shift press chose upper case, so letters come back
        // upper case.
        showLetters(m_shift == kShiftLower);
    }
}

void ClavierPages::pressShift()
{
    m_page = kPageDigits;
    if (m_shift == kShiftLower) {
        showLetters(false);
        m_shift = kShiftUpper;
    } else {
        showLetters(true);
        m_shift = kShiftLower;
    }
}

QString ClavierPages::insertedText(const QString &label)
{
    // Only the doubled ampersand is rewritten; every other label is inserted as shown.
    QString text = label;
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
