/*
 * Builds Qt style sheets for the classVersion style methods. fullSheet renders a complete widget
 * sheet from a Palette, and roundSheet renders a small push-button sheet with optional extra
 * rules. VELTRANO is tested through isVeltrano and GRAINLY through VERSIONNAME directly. Each
 * style returns one string, built anew on every call.
 */
#include "classversion.h"

// Style sheets of the editions. VELTRANO draws in red, GRAINLY in pink on
// dark frames, every other edition in pink with round buttons.

namespace {

// Plain string fields are pasted into the sheet unchecked, so each must already be valid style
// sheet text.
struct Palette {
    QString accent;        // "r,g,b" of the edition's accent colour
    // Any style sheet length, such as "2px"; used only for push buttons.
    QString buttonRadius;
    // Colour for labels, check boxes and group-box titles.
    QString labelColor;
    QString frame;         // QFrame / QTextEdit rules
    QString toolPressed;   // picture of a pressed tool button, or empty
};

QString fullSheet(const Palette &p)
{
    const QString a = p.accent;
    // Rules are appended in sequence; when two equally specific rules match, the later one
    // applies, so the position of a new entry matters.
    QString s;
    s += QStringLiteral("QPushButton {background-color: hsva(200,150,40,80%); border: 1px outset rgba(50,50,50,80%); "
                        "border-radius: %1; color: white; padding: 6px;}").arg(p.buttonRadius);
    s += QStringLiteral("QPushButton:disabled {background-color: rgba(127,127,127,50%);}");
    // The "r,g,b" accent plus ",100%" forms a four-argument rgba: "220,0,0" gives
    // rgba(220,0,0,100%).
    s += QStringLiteral("QPushButton:pressed {background-color: rgba(%1,100%); border-style: inset;}").arg(a);
    s += QStringLiteral("QPushButton:hover {background-color: rgba(%1,60%);}").arg(a);
    s += QStringLiteral("QPushButton:checked {background-color: rgba(%1,80%);}").arg(a);
    s += QStringLiteral("QToolButton {background-color: transparent; border: none; color: white;}");
    // With a picture, the pressed tool button shows it as border image; without one, it falls back
    // to the accent at 80%.
    if (!p.toolPressed.isEmpty())
        s += QStringLiteral("QToolButton:pressed {border-image: url(%1);}").arg(p.toolPressed);
    else
        s += QStringLiteral("QToolButton:pressed {background-color: rgba(%1,80%);}").arg(a);
    s += QStringLiteral("QSlider::groove:horizontal {height: 8px; background: rgba(127,127,127,50%); border-radius: 4px;}");
    s += QStringLiteral("QSlider::handle:horizontal {background: rgba(%1,100%); width: 24px; margin: -8px 0; border-radius: 12px;}").arg(a);
    s += QStringLiteral("QSlider::sub-page:horizontal {background: rgba(%1,80%); border-radius: 4px;}").arg(a);
    s += p.frame;
    s += QStringLiteral("QWidget {font-family: Arial;}");
    s += QStringLiteral("QListWidget {background-color: rgba(0,0,0,30%); color: white; border: none;}");
    s += QStringLiteral("QListWidget::item:selected {background-color: rgba(%1,80%);}").arg(a);
    s += QStringLiteral("QScrollBar:vertical {background: rgba(0,0,0,20%); width: 40px;}");
    s += QStringLiteral("QScrollBar::handle:vertical {background: rgba(%1,80%); min-height: 40px;}").arg(a);
    s += QStringLiteral("QScrollBar::up-arrow:vertical {image: url(:/images/upArrow.png);}");
    s += QStringLiteral("QScrollBar::down-arrow:vertical {image: url(:/images/downArrow.png);}");
    s += QStringLiteral("QLabel {color: %1; background-color: transparent;}").arg(p.labelColor);
    s += QStringLiteral("QMessageBox {background-color: rgba(0,0,0,80%);} QMessageBox QLabel {color: white;}");
    s += QStringLiteral("QComboBox {background-color: rgba(%1,80%); color: white; border-radius: 2px; padding: 4px;}").arg(a);
    s += QStringLiteral("QComboBox QAbstractItemView {selection-background-color: rgba(%1,80%);}").arg(a);
    s += QStringLiteral("QCheckBox {color: %1; background-color: transparent;}").arg(p.labelColor);
    // Both placeholders are filled in one arg call: %1 takes the label colour and %2 the accent.
    s += QStringLiteral("QGroupBox {color: %1; border: 1px solid rgba(%2,80%); border-radius: 5px; margin-top: 12px;}")
             .arg(p.labelColor, a);
    return s;
}

QString roundSheet(const QString &radius, const QString &background, const QString &hover,
                   const QString &extra = QString())
{
    // The pressed and focus colours are the same fixed blue for every edition; only radius,
    // background and hover vary, and the extra rules come after them.
    return QStringLiteral("QPushButton {border-radius: %1; background-color: %2; color: white;}"
                          "QPushButton:pressed {background-color: rgba(0,151,208,80%);}"
                          "QPushButton:focus {background-color: rgba(0,151,208,80%);}"
                          "QPushButton:hover {background-color: %3;}")
               .arg(radius, background, hover)
        + extra;
}

bool isVeltrano() { return classVersion::VersionName() == QLatin1String("VELTRANO"); }

} // namespace

QString classVersion::StyleButton()
{
    const QString frame = QStringLiteral("QFrame {background-color: rgba(0,0,0,30%); border-radius: 10px;}"
                                         "QTextEdit {background-color: rgba(0,0,0,30%); border-radius: 10px; color: white;}");
    // VELTRANO: red accent, small radius, white labels, the shared dark frame and a red pressed
    // picture.
    if (isVeltrano())
        return fullSheet({QStringLiteral("220,0,0"), QStringLiteral("2px"), QStringLiteral("white"), frame,
                          QStringLiteral(":/images/Button-Rouge-Pressed.png")});
    // GRAINLY keeps the pink accent but uses black labels, darker bordered frames with smaller
    // corners, and its own pressed picture.
    if (VERSIONNAME == QLatin1String("GRAINLY"))
        return fullSheet({QStringLiteral("231,38,122"), QStringLiteral("2px"), QStringLiteral("black"),
                          QStringLiteral("QFrame {background-color: rgba(0,0,0,70%); border: 1px solid rgba(231,38,122,80%); border-radius: 5px;}"
                                         "QTextEdit {background-color: rgba(0,0,0,70%); border-radius: 5px; color: white;}"),
                          QStringLiteral(":/images/Button-Pressed.png")});
    // Every other edition: pink accent, 20px round buttons and white labels, with no pressed
    // picture, so tool buttons use the accent colour.
    return fullSheet({QStringLiteral("231,38,122"), QStringLiteral("20px"), QStringLiteral("white"), frame, QString()});
}

QString classVersion::StyleButtonRond()
{
    // The editions differ only in corner radius, 50px against 10px.
    if (isVeltrano())
        return roundSheet(QStringLiteral("50px"), QStringLiteral("hsva(200,100,40,80%)"), QStringLiteral("rgba(255,0,0,50%)"));
    return roundSheet(QStringLiteral("10px"), QStringLiteral("hsva(200,100,40,80%)"), QStringLiteral("rgba(255,0,0,50%)"));
}

QString classVersion::StyleButtonVert()
{
    // VELTRANO has no green or pink variant; both fall back to its round style with red hover.
    if (isVeltrano())
        return StyleButtonRond();
    return roundSheet(QStringLiteral("10px"), QStringLiteral("hsva(200,100,40,80%)"), QStringLiteral("rgba(0,255,0,50%)"));
}

QString classVersion::StyleButtonRose()
{
    if (isVeltrano())
        return StyleButtonRond();
    // Only the pink style adds a greyed disabled state.
    return roundSheet(QStringLiteral("10px"), QStringLiteral("rgba(231,38,122,80%)"), QStringLiteral("rgba(231,38,122,100%)"),
                      QStringLiteral("QPushButton:disabled {background-color: rgba(127,127,127,50%);}"));
}

QString checkBoxStyleSheet()
{
    // The same for all editions: 60px indicators drawn from picture resources for the unchecked,
    // hover, pressed and checked states.
    return QStringLiteral(
        "QCheckBox {color:black;background-color:transparent;border: none;border-radius:none;}"
        "QCheckBox {spacing: 10px;}QCheckBox::indicator {border: 10px;}"
        "QCheckBox::indicator {height: 60px; width: 60px;}"
        "QCheckBox::indicator:unchecked {image: url(:/img/check0.png);}"
        "QCheckBox::indicator:unchecked:hover {image: url(:/img/checkOver.png);}"
        "QCheckBox::indicator:unchecked:pressed {image: url(:/img/checkOver.png);}"
        "QCheckBox::indicator:checked {image: url(:/img/checkOK.png);}");
}
