#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSignalMapper;
class QTimer;

// The numeric keypad, with an optional input mask. Construct, setPrompt,
// exec(), then getText(). With clearText false the text is hidden and the
// keypad closes itself hideDelayMs after it was built. The typed text is
// never logged.
class NumClavier : public QDialog
{
    Q_OBJECT
public:
    NumClavier(bool clearText, int width, int height, QWidget *parent = nullptr);
    ~NumClavier() override;

    void setPrompt(const QString &prompt, const QString &text, const QString &inputMask);
    QString getText() const;

    // Tests shorten it; read at construction.
    static inline int hideDelayMs = 20000;

public slots:
    void slotNumber(int n);
    void slotNumber(const QString &n);
    void slotBackSpace();
    void slotTimerStart();

private:
    void closeKeypad();

    QSignalMapper *m_digitMapper = nullptr;
    QSignalMapper *m_symbolMapper = nullptr;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_backspace = nullptr;
    QPushButton *m_plus = nullptr;
    QPushButton *m_star = nullptr;
    QPushButton *m_hash = nullptr;
    QPushButton *m_dot = nullptr;
    QTimer *m_startTimer = nullptr;
    QTimer *m_hideTimer = nullptr;
    QList<QPushButton *> m_digitKeys;
    int m_width8 = 0;
    int m_height8 = 0;
    bool m_mobile = false;
};
