#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QDialog;
class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

// What the letter keyboard and the numeric keypad share: sizes from the
// platform, fonts from the font ratio, the key styles and the blue backdrop.
namespace keyboardlook {

// iOS and Android: the system's soft keyboard must never open, and the
// window keeps its frame.
bool isMobile(const QString &productType);
// Width x height on mobile; elsewhere one eighth less on every side.
QSize minimumSizeFor(int width, int height, const QString &productType);
// "Arial" at ratio x factor points, truncated.
QFont font(double ratio, int factor, bool bold = false);

QString characterKeyStyle();
QString commandKeyStyle();
// An expanding key that never takes the focus from the line edit.
QPushButton *makeKey(const QString &label, bool command, const QFont &font, QWidget *parent);

struct Frames {
    QFrame *prompt = nullptr;
    QFrame *keys = nullptr;
};
// Dialog style, the backdrop picture scaled to minimum and the two frames in
// its grid (prompt in row 0, keys in rows 1-2). Also sets the minimum size,
// and the frameless flag off mobile.
Frames buildShell(QDialog *dialog, const QSize &minimum, bool mobile);

// The line edit's look, and who gets the keyboard input.
void setUpLineEdit(QLineEdit *edit, const QFont &font, bool mobile);
// Gives the line edit the keyboard input off mobile.
void focusLineEdit(QLineEdit *edit, bool mobile);

inline constexpr int startFocusDelayMs = 200;

} // namespace keyboardlook
