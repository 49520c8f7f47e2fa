#pragma once

#include "boxlogic.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

// The modal message box: a rounded pink panel with an icon chosen by the
// kind, the text and up to three round buttons (OK, cancel, power-off).
// Result codes: 0 OK, 1 cancel, 2 power-off, 3 closed by the auto-close time.
class ClassBox : public QDialog
{
    Q_OBJECT
public:
    ClassBox(const QString &text, int kind, int width, int height, const QString &picturePath,
             int lockAtStart, int autoCloseSeconds, QWidget *parent = nullptr);
    ~ClassBox() override;

    void setMessage(const QString &text);

    // The answer; cancel (1) until a button, key or timer sets it, so a box
    // closed by the window system reads as cancel.
    int resultCode() const { return m_result; }
    bool keysLocked() const { return m_keys.keysLocked(); }
    int escapeCount() const { return m_keys.escapeCount(); }
    BoxPanel panel() const { return {m_panelWidth, m_panelHeight, m_panelX, m_panelY}; }

    // Timing windows; tests shorten them.
    static inline int startLockMs = 2000;
    static inline int escapeWindowMs = 1000;
    static inline int msPerSecond = 1000;

public slots:
    void slotValider();
    void slotEndTimer();
    void slotAnnuler();
    void slotPowerOff();
    void slotEnableEvents();
    void slotEnableEvents2();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(int result);
    void paintBackground();
    QPushButton *makeButton(const QString &icon, const QString &style, const char *name);

    int m_result = 1;
    BoxKeyGate m_keys;
    QLabel *m_message = nullptr;
    QLabel *m_background = nullptr;
    int m_panelWidth = 0;
    int m_panelHeight = 0;
    int m_panelX = 0;
    int m_panelY = 0;
    QTimer *m_autoClose = nullptr;
};

// Builds a box with these arguments, runs it modally and returns its result
// code (not the value of exec()). The box is freed afterwards; a box whose
// parent goes away while it is open answers cancel (1).
int showMessageBox(const QString &text, int kind, int width, int height, const QString &picturePath,
                   int lockAtStart, int autoCloseSeconds, QWidget *parent);
