#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QDialog;
class QFrame;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

// What the letter keyboard and the numeric keypad share: sizes from the
// platform, fonts from the font ratio, the key styles and the blue backdrop.
namespace keyboardlook {

// iOS and Android: the system's soft keyboard must never open, and dialogs
// keep their frame.
bool isMobile(const QString &productType);
// Width x height on mobile; elsewhere one eighth less on every side.
QSize minimumSizeFor(int width, int height, const QString &productType);
// "Arial" at ratio x factor points, truncated.
QFont font(double ratio, int factor, bool bold = false);

QString characterKeyStyle();
QString commandKeyStyle();
// An expanding key that never takes the focus from the line edit.
QPushButton *makeKey(const QString &label, bool command, const QFont &font, QWidget *parent);

struct Shell {
    QFrame *prompt = nullptr;
    QFrame *keys = nullptr;
    bool mobile = false;
    double ratio = 1.0; // the font ratio at construction
    QFont keyFont;      // ratio x 30, bold
};
// For a keyboard built for a width x height screen: the minimum size, the
// frameless flag off mobile, the dialog style, the backdrop picture scaled to
// the minimum size and the two frames in its grid (prompt in row 0, keys in
// rows 1-2).
Shell buildShell(QDialog *dialog, int width, int height);

// The line edit's look, and who gets the keyboard input.
void setUpLineEdit(QLineEdit *edit, const QFont &font, bool mobile);
// Gives the line edit the keyboard input off mobile.
void focusLineEdit(QLineEdit *edit, bool mobile);

// The single-shot start-up timer (200 ms) that gives the line edit the
// keyboard input again once the dialog is up; started, owned by dialog.
QTimer *startTimer(QDialog *dialog);

} // namespace keyboardlook
