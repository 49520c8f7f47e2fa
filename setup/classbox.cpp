/*
 * Builds and runs the modal message box. The constructor sizes the box from boxPanel, or from
 * boxGeometry for the band kinds 4 and 7. It picks an icon and a button set by kind, lays them
 * over a rounded background picture, and arms the start-up lock and auto-close timers. Buttons,
 * keys and the auto-close timer all end in finish, which records the result code, stops the
 * auto-close timer and closes the box. Key presses go through BoxKeyGate, whose locked windows end
 * when single-shot timers call the enable slots. showMessageBox wraps construction, exec and the
 * reading of the result.
 */
#include "classbox.h"

#include "classversion.h"
#include "keyboardlook.h"
#include "seams.h"

#include <QBitmap>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

const char *const kTransparentStyle = "color:transparent;background-color:transparent;border: none;border-radius:none;";

// Returns a null pixmap when the file does not load or either side is not positive, so callers can
// test isNull. Otherwise the picture is stretched to exactly w x h, ignoring its aspect ratio.
QPixmap scaledPicture(const QString &path, int w, int h)
{
    QPixmap picture(path);
    if (picture.isNull() || w <= 0 || h <= 0)
        return QPixmap();
    return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A null picture leaves the label empty, but it is still created and placed in the grid.
QLabel *pictureLabel(const QPixmap &picture, const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    if (!picture.isNull())
        label->setPixmap(picture);
    label->setStyleSheet(QLatin1String(kTransparentStyle));
    return label;
}

} // namespace

ClassBox::ClassBox(const QString &text, int kind, int width, int height, const QString &picturePath,
                   int lockAtStart, int autoCloseSeconds, QWidget *parent)
    : QDialog(parent), m_keys(lockAtStart)
{
    // The panel is stored before any widget is built, because makeButton reads m_panelWidth to
    // size the button icons.
    const BoxPanel p = boxPanel(width, height);
    m_panelWidth = p.width;
    m_panelHeight = p.height;
    m_panelX = p.x;
    m_panelY = p.y;
    setGeometry(m_panelX, m_panelY, m_panelWidth, m_panelHeight);

    // The point size is a sixtieth of the panel width, and at least 1: a 570-pixel panel gives 9.
    QFont font(QStringLiteral("ARIAL"), qMax(1, m_panelWidth / 60), QFont::Normal, false);

    if (!keyboardlook::isMobile(korvo::productType()))
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    // Icon, and the band geometry of kinds 4 and 7.
    const int iconSide = int(0.1 * m_panelWidth);
    QPixmap icon;
    switch (kind) {
    case 1: icon = scaledPicture(QStringLiteral(":/img/information.png"), iconSide, iconSide); break;
    case 2:
    case 5: icon = scaledPicture(QStringLiteral(":/img/interrogation.png"), iconSide, iconSide); break;
    case 3: icon = scaledPicture(QStringLiteral(":/img/warning.png"), iconSide, iconSide); break;
    case 4:
        // Kind 4 replaces the centred geometry with a full-width band. It starts a third of the
        // way down and is height/2.5 tall: for a height of 600 that is y 200 and 240 high. The
        // icon side is still taken from the centred panel width.
        setGeometry(boxGeometry(kind, width, height));
        icon = scaledPicture(QStringLiteral(":/img/erreur.png"), iconSide, iconSide);
        break;
    case 6:
        // Kind 6 shows a wide picture, 40 % by 16 % of the panel width, instead of a square icon.
        icon = scaledPicture(QStringLiteral(":/img/interrogationUpdate.png"), int(0.4 * m_panelWidth),
                             int(0.16 * m_panelWidth));
        break;
    case 7:
        setGeometry(boxGeometry(kind, width, height));
        // Kind 7 shows the caller's picture, sized from the caller's area rather than from the
        // panel.
        icon = scaledPicture(picturePath, width / 5, height / 10);
        break;
    case 8:
    case 9: icon = scaledPicture(QStringLiteral(":/img/informationBox.png"), iconSide, iconSide); break;
    default: break;
    }
    // The label is created for every kind; kinds with no icon get an empty label.
    QLabel *iconLabel = pictureLabel(icon, "labelIcone", this);

    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("labelFond"));
    m_background->setAttribute(Qt::WA_TranslucentBackground);
    m_background->setStyleSheet(QStringLiteral("color:black;background-color:black;border:none;"));
    m_background->setScaledContents(true);
    // The panel picture is drawn at the box's own size: it must not also be
    // the label's minimum, or the outer margins would grow the box once shown.
    m_background->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    m_message = new QLabel(text, this);
    m_message->setObjectName(QStringLiteral("labelMessage"));
    m_message->setScaledContents(true);
    m_message->setStyleSheet(QStringLiteral("color:white;background-color:transparent;border: none;border-radius:none;"));
    m_message->setFont(font);

    QPushButton *ok = makeButton(QStringLiteral(":/img/valider.png"), classVersion::StyleButtonVert(), "boutonOK");
    QPushButton *cancel = makeButton(QStringLiteral(":/img/annuler.png"), classVersion::StyleButtonRond(), "boutonAnnuler");
    cancel->hide();
    QPushButton *powerOff = makeButton(QStringLiteral(":/img/icones-mess/Button-poweroff.png"),
                                       classVersion::StyleButtonRond(), "boutonPowerOff");
    powerOff->hide();

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 2, 10, 10);
    outer->setSpacing(0);
    outer->addWidget(m_background);
    auto *grid = new QGridLayout(m_background);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(2);

    // Rows 0-1 hold the icon, row 2 the text and row 3 the buttons. Cancel and power-off are
    // created and connected for every kind but shown only in kinds 2, 5 and 6.
    switch (kind) {
    case 2:
        cancel->show();
        cancel->setFocusPolicy(Qt::WheelFocus);
        // Kind 2 is the only kind that focuses cancel rather than OK.
        cancel->setDefault(true);
        cancel->setFocus();
        grid->addWidget(iconLabel, 0, 0, 2, 2, Qt::AlignCenter);
        grid->addWidget(m_message, 2, 0, 1, 2, Qt::AlignCenter);
        grid->addWidget(cancel, 3, 0, 1, 1);
        grid->addWidget(ok, 3, 1, 1, 1);
        break;
    case 5:
    case 6:
        cancel->show();
        powerOff->show();
        ok->setFocus();
        grid->addWidget(iconLabel, 0, 0, 2, 3, Qt::AlignCenter);
        grid->addWidget(m_message, 2, 0, 1, 3, Qt::AlignCenter);
        grid->addWidget(cancel, 3, 0, 1, 1);
        grid->addWidget(ok, 3, 1, 1, 1);
        grid->addWidget(powerOff, 3, 2, 1, 1);
        break;
    case 7:
        // Kind 7 has no button, so only a key or the auto-close timer ends it.
        ok->hide();
        grid->addWidget(iconLabel, 0, 2, 1, 2, Qt::AlignRight);
        grid->addWidget(m_message, 0, 4, 1, 2, Qt::AlignLeft);
        break;
    case 8:
    case 9: {
        const QString path = kind == 8 ? QStringLiteral(":/img/AdminStart.png") : QStringLiteral(":/img/EnableFilter.png");
        QLabel *picture = pictureLabel(scaledPicture(path, int(width / 2.5), int(height / 2.5)), "labelImage", this);
        ok->setFocus();
        grid->addWidget(iconLabel, 0, 0, 2, 2, Qt::AlignCenter);
        grid->addWidget(m_message, 2, 0, 1, 4, Qt::AlignCenter);
        grid->addWidget(picture, 0, 2, 2, 2, Qt::AlignCenter);
        grid->addWidget(ok, 3, 0, 1, 4);
        break;
    }
    default:
        ok->setFocus();
        grid->addWidget(iconLabel, 0, 0, 2, 2, Qt::AlignCenter);
        grid->addWidget(m_message, 2, 0, 1, 2, Qt::AlignCenter);
        grid->addWidget(ok, 3, 0, 1, 2);
        break;
    }

    // Runs after every setGeometry call, so that width() and height() give the background picture
    // the final size for this kind.
    paintBackground();
    raise();

    // With lock mode 1, keys stay locked for startLockMs. slotEnableEvents then unlocks them and
    // forgets any Escapes counted in the meantime.
    if (m_keys.lockAtStart())
        QTimer::singleShot(startLockMs, this, &ClassBox::slotEnableEvents);

    // Zero means no auto-close. For example, 10 seconds gives a 10000 ms single shot that ends the
    // box with result 3.
    if (autoCloseSeconds != 0) {
        // A child of the box: it dies with the box and is stopped when the box answers.
        m_autoClose = new QTimer(this);
        m_autoClose->setSingleShot(true);
        m_autoClose->setInterval(autoCloseSeconds * msPerSecond);
        connect(m_autoClose, &QTimer::timeout, this, &ClassBox::slotEndTimer);
        m_autoClose->start();
    }

    connect(ok, &QPushButton::clicked, this, &ClassBox::slotValider);
    connect(cancel, &QPushButton::clicked, this, &ClassBox::slotAnnuler);
    connect(powerOff, &QPushButton::clicked, this, &ClassBox::slotPowerOff);
}

ClassBox::~ClassBox() = default;

QPushButton *ClassBox::makeButton(const QString &icon, const QString &style, const char *name)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    // The icon side is a fifteenth of the panel width: 570 gives 38 pixels.
    const int side = m_panelWidth / 15;
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(side, side));
    button->setStyleSheet(style);
    return button;
}

void ClassBox::paintBackground()
{
    // The picture is scaled to the box's current size, which differs between the centred panel and
    // the band kinds.
    QPixmap picture = scaledPicture(QStringLiteral(":/images/MessagePink.png"), width(), height());
    if (!picture.isNull()) {
        // The mask is cleared to transparent first, so only the area inside the rounded rectangle
        // of radius 20 px stays visible.
        QBitmap mask(picture.size());
        mask.clear();
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawRoundedRect(mask.rect(), 20, 20, Qt::AbsoluteSize);
        painter.end();
        picture.setMask(mask);
        m_background->setPixmap(picture);
    }
    // The shadow is added even when the background picture failed to load.
    auto *shadow = new QGraphicsDropShadowEffect(m_background);
    shadow->setBlurRadius(15);
    shadow->setColor(QColor(0, 0, 0, 90));
    m_background->setGraphicsEffect(shadow);
}

void ClassBox::setMessage(const QString &text)
{
    m_message->setText(text);
}

// The auto-close timer is stopped so that a timeout after the answer cannot replace the result
// with 3.
void ClassBox::finish(int result)
{
    m_result = result;
    if (m_autoClose)
        m_autoClose->stop();
    close();
}

void ClassBox::slotValider() { finish(0); }
void ClassBox::slotEndTimer() { finish(3); }
void ClassBox::slotAnnuler() { finish(1); }
void ClassBox::slotPowerOff() { finish(2); }
void ClassBox::slotEnableEvents() { m_keys.enableEvents(); }
void ClassBox::slotEnableEvents2() { m_keys.enableEvents2(); }

// result starts at 1, and press sets it on every Close outcome: 0 for Return or Enter, 1 or 2 for
// Escape. For example, a first Escape plus five more inside the escapeWindowMs window, then one
// after it, gives a count of 6 and result 2.
void ClassBox::keyPressEvent(QKeyEvent *event)
{
    int result = 1;
    switch (m_keys.press(event->key(), &result)) {
    case BoxKeyGate::Outcome::OpenWindow:
        QTimer::singleShot(escapeWindowMs, this, &ClassBox::slotEnableEvents2);
        break;
    case BoxKeyGate::Outcome::Close:
        finish(result);
        break;
    case BoxKeyGate::Outcome::Nothing:
        break;
    }
}

int showMessageBox(const QString &text, int kind, int width, int height, const QString &picturePath,
                   int lockAtStart, int autoCloseSeconds, QWidget *parent)
{
    // QPointer becomes null if the parent deletes the box during exec. That case is checked before
    // the result is read.
    QPointer<ClassBox> box = new ClassBox(text, kind, width, height, picturePath, lockAtStart,
                                          autoCloseSeconds, parent);
    box->raise();
    box->exec();
    if (!box)
        return 1;
    const int result = box->resultCode();
    // The result is copied before the box is handed to deleteLater.
    box->deleteLater();
    return result;
}
