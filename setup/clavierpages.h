#pragma once

#include <QString>
#include <QStringList>

// The labels of the letter keyboard: 26 letter keys in alphabetical order
// (indices 0-25), then the "." and "," keys (26, 27), the page key and the
// shift key. The keys keep their places; the page and shift keys only
// relabel them (letters, digits and symbols, accents and currency signs).
class ClavierPages
{
public:
    static constexpr int KeyCount = 28;
    static constexpr int DotKey = 26;
    static constexpr int CommaKey = 27;

    ClavierPages();

    QString label(int index) const { return m_labels.value(index); }
    QString pageLabel() const { return m_page; }
    QString shiftLabel() const { return m_shift; }

    void pressPage();
    void pressShift();

    // What a key inserts: its label, with the doubled ampersand (a literal
    // "&" on a button) made single.
    static QString insertedText(const QString &label);

private:
    void showLetters(bool upper);
    void showSymbols(bool accents);

    QStringList m_labels;
    QString m_page;
    QString m_shift;
};
