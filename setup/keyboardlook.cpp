/*
 * Builds the look that the letter keyboard and the numeric keypad share. buildShell gives the
 * caller's dialog its minimum size and style, plus a picture label holding two frames, and the
 * caller fills those frames with keys from makeKey and a line edit prepared by setUpLineEdit. Keys
 * never take the focus, so typing lands in the line edit. Off mobile, focusLineEdit gives the line
 * edit the input at once and again when the startTimer timeout fires; on mobile the line edit
 * refuses focus altogether.
 */
#include "keyboardlook.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "seams.h"
#include "startupvalues.h"

namespace keyboardlook {

namespace {

// A dialog hands its focus widget a "tab" focus-in when it is shown, and a
// line edit then selects all its text, so the first key would replace the
// caller's starting text instead of adding to it. The line edit gets a plain
// focus-in instead; the cursor stays where the keyboard put it.
class NoSelectOnShow : public QObject
{
public:
    using QObject::QObject;

protected:
    // The replacement event carries Qt::OtherFocusReason, so when it comes back through this
    // filter it falls to the final return and reaches the line edit, while returning true drops
    // the original tab focus-in.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(watched, &plain);
                return true;
            }
        }
        return false;
    }
};

} // namespace

bool isMobile(const QString &productType)
{
    return productType == QLatin1String("ios") || productType == QLatin1String("android");
}

QSize minimumSizeFor(int width, int height, const QString &productType)
{
    if (isMobile(productType))
        return QSize(width, height);
    // Each side loses a whole-number eighth: 800 x 480 loses 2 x 100 and 2 x 60, giving 600 x 360.
    return QSize(width - 2 * (width / 8), height - 2 * (height / 8));
}

QFont font(double ratio, int factor, bool bold)
{
    // The point size is truncated and kept at least 1, as QFont takes no point size below 1; a
    // ratio of 0.02 with factor 30 gives 0.6, hence 1.
    return QFont(QStringLiteral("Arial"), qMax(1, int(ratio * factor)), bold ? QFont::Bold : QFont::Normal);
}

static QString keyStyle(const char *border)
{
    return QStringLiteral(
               "QPushButton{background-color:hsva(200,150,40,80%);color:white;border-radius:5px;"
               "border:1px outset %1;}"
               "QPushButton:pressed,QPushButton:hover{background-color:hsva(200,150,140,80%);}"
               "QPushButton:checked{background-color:rgba(0,160,60,90%);}"
               "QPushButton:disabled{background-color:rgba(128,128,128,80%);}")
        .arg(QLatin1String(border));
}

QString characterKeyStyle() { return keyStyle("rgba(0,128,255,80%)"); }
QString commandKeyStyle() { return keyStyle("white"); }

QPushButton *makeKey(const QString &label, bool command, const QFont &font, QWidget *parent)
{
    auto *key = new QPushButton(label, parent);
    key->setFont(font);
    key->setStyleSheet(command ? commandKeyStyle() : characterKeyStyle());
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // With no focus and autoDefault off, a key never becomes the dialog's default button; only a
    // button given setDefault, such as the keypad's OK, answers Enter.
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    return key;
}

Shell buildShell(QDialog *dialog, int width, int height)
{
    const QString product = korvo::productType();
    Shell shell;
    shell.mobile = isMobile(product);
    // The ratio is read once, so a later change to StartupValues::fontRatio does not resize the
    // fonts of an open keyboard.
    shell.ratio = StartupValues::fontRatio;
    shell.keyFont = font(shell.ratio, 30, true);

    const QSize minimum = minimumSizeFor(width, height, product);
    dialog->setMinimumSize(minimum);
    if (!shell.mobile)
        dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,100%);"));
    dialog->setFocusPolicy(Qt::NoFocus);

    auto *outer = new QHBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *backdrop = new QLabel(dialog);
    backdrop->setObjectName(QStringLiteral("labelFond"));
    const QPixmap blue(QStringLiteral(":/images/MessageBlue.png"));
    // A missing or unreadable resource leaves the backdrop without a picture; the frames and grid
    // are built either way.
    if (!blue.isNull())
        backdrop->setPixmap(blue.scaled(minimum, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    outer->addWidget(backdrop);

    const QString frameStyle = QStringLiteral("background-color: rgba(0,0,0,0%);color:rgba(255,255,255,100%);");
    shell.prompt = new QFrame(backdrop);
    shell.prompt->setFrameShape(QFrame::StyledPanel);
    shell.prompt->setStyleSheet(frameStyle);
    shell.keys = new QFrame(backdrop);
    shell.keys->setFrameShape(QFrame::StyledPanel);
    shell.keys->setFrameShadow(QFrame::Sunken);
    shell.keys->setStyleSheet(frameStyle);

    auto *grid = new QGridLayout(backdrop);
    grid->addWidget(shell.prompt, 0, 0);
    grid->addWidget(shell.keys, 1, 0, 2, 1);
    return shell;
}

QTimer *startTimer(QDialog *dialog)
{
    auto *timer = new QTimer(dialog);
    timer->setSingleShot(true);
    timer->setInterval(200);
    timer->start();
    return timer;
}

void setUpLineEdit(QLineEdit *edit, const QFont &font, bool mobile)
{
    edit->setObjectName(QStringLiteral("ligneEdition"));
    edit->setFont(font);
    edit->setStyleSheet(QStringLiteral("border: 2px solid gray;border-radius: 5px;"));
    edit->installEventFilter(new NoSelectOnShow(edit));
    // On mobile the line edit never takes the focus, so only the on-screen keys put text into it.
    if (mobile)
        edit->setFocusPolicy(Qt::NoFocus);
}

void focusLineEdit(QLineEdit *edit, bool mobile)
{
    if (!mobile)
        edit->setFocus();
}

} // namespace keyboardlook
