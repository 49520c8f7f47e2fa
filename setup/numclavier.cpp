/*
 * Numeric keypad dialog. The shared keyboardlook shell holds a prompt label and a line edit in its
 * upper frame, and a four-by-four grid of digit, symbol, OK and backspace keys in the lower one.
 * Digit keys reach slotNumber through an int QSignalMapper and the four symbol keys through a
 * string one; each inserts at the line edit's cursor. setPrompt sets the prompt and starting text,
 * and getText returns the edited text once OK, or in password mode the hide timer, has accepted
 * the dialog.
 */
#include "numclavier.h"

#include "keyboardlook.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalMapper>
#include <QTimer>
#include <QVBoxLayout>

NumClavier::NumClavier(bool clearText, int width, int height, QWidget *parent)
    : QDialog(parent), m_width8(width / 8), m_height8(height / 8)
{
    const keyboardlook::Shell shell = keyboardlook::buildShell(this, width, height);
    m_mobile = shell.mobile;
    const double ratio = shell.ratio;
    const QFont keyFont = shell.keyFont;

    m_prompt = new QLabel(shell.prompt);
    m_prompt->setObjectName(QStringLiteral("labelPrompt"));
    m_prompt->setFont(keyboardlook::font(ratio, 20));
    m_prompt->setStyleSheet(QStringLiteral("color:white;"));
    m_edit = new QLineEdit(shell.prompt);
    keyboardlook::setUpLineEdit(m_edit, keyboardlook::font(ratio, 25), m_mobile);
    if (!clearText)
        m_edit->setEchoMode(QLineEdit::Password);
    auto *top = new QVBoxLayout(shell.prompt);
    top->addWidget(m_prompt);
    top->addWidget(m_edit);

    m_digitMapper = new QSignalMapper(this);
    for (int d = 0; d <= 9; ++d) {
        QPushButton *key = keyboardlook::makeKey(QString::number(d), false, keyFont, shell.keys);
        key->setObjectName(QStringLiteral("touche%1").arg(d));
        m_digitMapper->setMapping(key, d);
        connect(key, &QPushButton::clicked, m_digitMapper, qOverload<>(&QSignalMapper::map));
        m_digitKeys << key;
    }
    // qOverload picks the int or the string form of the overloaded slotNumber, one for each mapper
    // signal.
    connect(m_digitMapper, &QSignalMapper::mappedInt, this, qOverload<int>(&NumClavier::slotNumber));

    m_symbolMapper = new QSignalMapper(this);
    auto symbolKey = [&](const QString &symbol, const char *name) {
        QPushButton *key = keyboardlook::makeKey(symbol, false, keyFont, shell.keys);
        key->setObjectName(QLatin1String(name));
        m_symbolMapper->setMapping(key, symbol);
        connect(key, &QPushButton::clicked, m_symbolMapper, qOverload<>(&QSignalMapper::map));
        return key;
    };
    m_plus = symbolKey(QStringLiteral("+"), "touchePlus");
    m_star = symbolKey(QStringLiteral("*"), "toucheEtoile");
    m_hash = symbolKey(QStringLiteral("#"), "toucheDiese");
    m_dot = symbolKey(QStringLiteral("."), "touchePoint");
    connect(m_symbolMapper, &QSignalMapper::mappedString, this,
            qOverload<const QString &>(&NumClavier::slotNumber));

    m_ok = keyboardlook::makeKey(QStringLiteral("OK"), true, keyFont, shell.keys);
    m_ok->setObjectName(QStringLiteral("toucheOK"));
    m_ok->setDefault(true);
    m_backspace = keyboardlook::makeKey(QStringLiteral("<--"), false, keyFont, shell.keys);
    m_backspace->setObjectName(QStringLiteral("toucheRetour"));

    auto *grid = new QGridLayout(shell.keys);
    // The rows run 1-2-3 on top as on a phone pad, with OK beside the first row and backspace
    // beside the second.
    const QList<QList<QPushButton *>> rows = {
        {m_digitKeys[1], m_digitKeys[2], m_digitKeys[3], m_ok},
        {m_digitKeys[4], m_digitKeys[5], m_digitKeys[6], m_backspace},
        {m_digitKeys[7], m_digitKeys[8], m_digitKeys[9], m_digitKeys[0]},
        {m_plus, m_star, m_dot, m_hash},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->addWidget(rows[r][c], r, c);

    // Pressing is enough: a touch screen may never deliver the release.
    connect(m_ok, &QPushButton::pressed, this, &NumClavier::closeKeypad);
    // OK may fire twice, on press and on release; the visibility check in closeKeypad makes the
    // second call do nothing.
    connect(m_ok, &QPushButton::clicked, this, &NumClavier::closeKeypad);
    connect(m_backspace, &QPushButton::clicked, this, &NumClavier::slotBackSpace);

    keyboardlook::focusLineEdit(m_edit, m_mobile);
    m_startTimer = keyboardlook::startTimer(this);
    connect(m_startTimer, &QTimer::timeout, this, &NumClavier::slotTimerStart);

    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(hideDelayMs);
    connect(m_hideTimer, &QTimer::timeout, this, &NumClavier::closeKeypad);
    // The hide timer runs only in password mode and no key restarts it, so after hideDelayMs the
    // dialog is accepted with whatever has been typed.
    if (!clearText)
        m_hideTimer->start();
}

NumClavier::~NumClavier() = default;

void NumClavier::setPrompt(const QString &prompt, const QString &text, const QString &inputMask)
{
    m_prompt->setText(prompt);
    m_edit->setText(text);
    // The mask is set after the text, so the starting text is fitted to the mask; the cursor then
    // goes to the start, where the first key enters.
    m_edit->setInputMask(inputMask);
    m_edit->setCursorPosition(0);
}

QString NumClavier::getText() const
{
    return m_edit->text();
}

void NumClavier::slotNumber(int n)
{
    m_edit->insert(QString::number(n));
}

void NumClavier::slotNumber(const QString &n)
{
    m_edit->insert(n);
}

void NumClavier::slotBackSpace()
{
    m_edit->backspace();
}

void NumClavier::slotTimerStart()
{
    keyboardlook::focusLineEdit(m_edit, m_mobile);
}

void NumClavier::closeKeypad()
{
    // Accepting only while visible makes repeat calls harmless once the dialog has closed, whether
    // they come from the press, the release or the hide timer.
    if (isVisible())
        accept();
}
