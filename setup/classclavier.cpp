/*
 * Builds the on-screen keyboard dialog on the shell that keyboardlook provides. The prompt area
 * holds the label, the line edit, and the OK, ESC, backspace and show/hide keys. The key area
 * holds the letter rows plus shift, space and page. Letter and symbol keys insert their current
 * caption, passed through ClavierPages::insertedText, into the line edit. Page and shift change
 * ClavierPages' state, and showLabels then recaptions every key. OK accepts; ESC restores the text
 * given to setPrompt and rejects. After exec, getText therefore gives either the edited text or
 * the original.
 */
#include "classclavier.h"

#include "keyboardlook.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalMapper>
#include <QTimer>
#include <QVBoxLayout>

ClassClavier::ClassClavier(int width, int height, QWidget *parent, bool clearText)
    : QDialog(parent), m_width8(width / 8), m_height8(height / 8)
{
    const keyboardlook::Shell shell = keyboardlook::buildShell(this, width, height);
    m_mobile = shell.mobile;
    const double ratio = shell.ratio;
    const QFont keyFont = shell.keyFont;

    m_prompt = new QLabel(tr("Nom :"), shell.prompt);
    m_prompt->setObjectName(QStringLiteral("labelPrompt"));
    m_prompt->setFont(keyboardlook::font(ratio, 10));
    m_edit = new QLineEdit(QStringLiteral("edit ici"), shell.prompt);
    keyboardlook::setUpLineEdit(m_edit, keyboardlook::font(ratio, 20), m_mobile);

    // A local helper that names each command key; the letter keys below get numbered names
    // instead.
    auto makeKey = [&](const QString &label, bool command, QWidget *parent, const char *name) {
        QPushButton *key = keyboardlook::makeKey(label, command, keyFont, parent);
        key->setObjectName(QLatin1String(name));
        return key;
    };
    m_ok = makeKey(QStringLiteral("OK"), true, shell.prompt, "toucheOK");
    m_ok->setCheckable(true);
    m_esc = makeKey(QStringLiteral("ESC"), true, shell.prompt, "toucheESC");
    m_backspace = makeKey(QStringLiteral("<--"), false, shell.prompt, "toucheRetour");
    m_showHide = makeKey(QString(), false, shell.prompt, "toucheVoir");
    m_showHide->setCheckable(true);
    m_showHide->setIconSize(QSize(50, 50));
    m_showHide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *top = new QGridLayout(shell.prompt);
    top->addWidget(m_prompt, 0, 0, 1, 4);
    top->addWidget(m_ok, 0, 4);
    top->addWidget(m_esc, 0, 5);
    top->addWidget(m_edit, 1, 0, 1, 4);
    top->addWidget(m_showHide, 1, 3, Qt::AlignRight);
    top->addWidget(m_backspace, 1, 4);
    for (int c = 0; c < 6; ++c)
        top->setColumnStretch(c, 1);

    m_mapper = new QSignalMapper(this);
    // Keys 0-25 reach slotLetter(int) through the mapper with their index. Keys from 26 up use the
    // sender-based overload, which reads the caption of whichever key was clicked.
    for (int i = 0; i < ClavierPages::KeyCount; ++i) {
        QPushButton *key = keyboardlook::makeKey(m_pages.label(i), false, keyFont, shell.keys);
        key->setObjectName(QStringLiteral("touche%1").arg(i));
        m_letterKeys << key;
        if (i < 26) {
            m_mapper->setMapping(key, i);
            connect(key, &QPushButton::clicked, m_mapper, qOverload<>(&QSignalMapper::map));
        } else {
            connect(key, &QPushButton::clicked, this, qOverload<>(&ClassClavier::slotLetter));
        }
    }
    // Both paths read the key's caption at click time, so what gets typed is the caption that page
    // or shift put there.
    connect(m_mapper, &QSignalMapper::mappedInt, this, qOverload<int>(&ClassClavier::slotLetter));

    m_space = makeKey(QStringLiteral("espace"), true, shell.keys, "toucheEspace");
    m_page = makeKey(m_pages.pageLabel(), true, shell.keys, "touchePage");
    m_shift = makeKey(m_pages.shiftLabel(), true, shell.keys, "toucheMajus");

    auto *keys = new QVBoxLayout(shell.keys);
    // Each letter picks its key by its offset from 'a', so key i is always the i-th letter
    // wherever it sits. For example, 'z' in row 0 uses key 25.
    const QString rows[3] = {QStringLiteral("azertyuiop"), QStringLiteral("qsdfghjklm"), QStringLiteral("wxcvbn")};
    for (int r = 0; r < 3; ++r) {
        auto *row = new QHBoxLayout;
        // The short third row is centred between two stretches and ends with the dot and comma
        // keys.
        if (r == 2)
            row->addStretch();
        for (QChar c : rows[r])
            row->addWidget(m_letterKeys.at(c.unicode() - 'a'));
        if (r == 2) {
            row->addWidget(m_letterKeys.at(ClavierPages::DotKey));
            row->addWidget(m_letterKeys.at(ClavierPages::CommaKey));
            row->addStretch();
        }
        keys->addLayout(row);
    }
    auto *bottom = new QGridLayout;
    bottom->addWidget(m_shift, 0, 0);
    bottom->addWidget(m_space, 0, 1, 1, 5);
    bottom->addWidget(m_page, 0, 6);
    for (int c = 0; c < 7; ++c)
        bottom->setColumnStretch(c, 1);
    keys->addLayout(bottom);

    connect(m_space, &QPushButton::clicked, this, &ClassClavier::slotSpace);
    connect(m_backspace, &QPushButton::clicked, this, &ClassClavier::slotBackSpace);
    connect(m_page, &QPushButton::clicked, this, &ClassClavier::slotNumber);
    connect(m_shift, &QPushButton::clicked, this, &ClassClavier::slotMajus);
    connect(m_ok, &QPushButton::clicked, this, &ClassClavier::slotValider);
    connect(m_esc, &QPushButton::clicked, this, &ClassClavier::slotAnnuler);
    connect(m_showHide, &QPushButton::toggled, this, &ClassClavier::slotVoirPassword);

    // In the clear case the key is never checked, so toggled never fires. The slot is called
    // directly to set the echo mode and the icon.
    if (clearText) {
        m_showHide->hide();
        slotVoirPassword(false);
    } else {
        m_showHide->setChecked(true);
        slotVoirPassword(true);
    }

    keyboardlook::focusLineEdit(m_edit, m_mobile);
    // Each timeout of the start timer gives the line edit focus again through slotTimerStart.
    m_startTimer = keyboardlook::startTimer(this);
    connect(m_startTimer, &QTimer::timeout, this, &ClassClavier::slotTimerStart);
}

ClassClavier::~ClassClavier() = default;

void ClassClavier::setPrompt(const QString &prompt, const QString &text)
{
    m_prompt->setText(prompt);
    m_edit->setText(text);
    // Kept for slotAnnuler, which puts it back on ESC.
    m_startText = text;
}

QString ClassClavier::getText() const
{
    return m_edit->text();
}

void ClassClavier::showLabels()
{
    for (int i = 0; i < ClavierPages::KeyCount; ++i)
        m_letterKeys.at(i)->setText(m_pages.label(i));
    m_page->setText(m_pages.pageLabel());
    m_shift->setText(m_pages.shiftLabel());
}

void ClassClavier::slotLetter()
{
    // sender() is null on a direct call, and then nothing is inserted.
    if (auto *key = qobject_cast<QPushButton *>(sender()))
        m_edit->insert(ClavierPages::insertedText(key->text()));
}

void ClassClavier::slotLetter(int index)
{
    // value() returns null for an index outside the list, so a bad index types nothing.
    if (QPushButton *key = m_letterKeys.value(index))
        m_edit->insert(ClavierPages::insertedText(key->text()));
}

void ClassClavier::slotSpace() { m_edit->insert(QStringLiteral(" ")); }
void ClassClavier::slotBackSpace() { m_edit->backspace(); }

void ClassClavier::slotNumber()
{
    // Page and shift only change ClavierPages' state. The captions must be redrawn, because the
    // typed text is read from them.
    m_pages.pressPage();
    showLabels();
}

void ClassClavier::slotMajus()
{
    m_pages.pressShift();
    showLabels();
}

void ClassClavier::slotTimerStart()
{
    keyboardlook::focusLineEdit(m_edit, m_mobile);
}

void ClassClavier::slotValider()
{
    accept();
}

void ClassClavier::slotAnnuler()
{
    // Restoring the starting text before reject means getText gives back what setPrompt set.
    m_edit->setText(m_startText);
    reject();
}

void ClassClavier::slotVoirPassword(bool checked)
{
    // Checked means masked; the icon changes with the state.
    m_edit->setEchoMode(checked ? QLineEdit::Password : QLineEdit::Normal);
    m_showHide->setIcon(QIcon(checked ? QStringLiteral(":/images/PasswordOFF.png")
                                      : QStringLiteral(":/images/PasswordON.png")));
}

void ClassClavier::keyPressEvent(QKeyEvent *event)
{
    // From a physical keyboard, Escape, Return and Enter all accept and keep the typed text. Every
    // key event is accepted, so none reaches the parent.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    default:
        break;
    }
    event->accept();
}
