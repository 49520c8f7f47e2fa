#pragma once

#include "clavierpages.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSignalMapper;
class QTimer;

// The French AZERTY on-screen keyboard: letters, digits and symbols, accents
// and currency signs. Construct, setPrompt, exec(), then getText(); the ESC
// key gives the starting text back. The typed text is never logged.
class ClassClavier : public QDialog
{
    Q_OBJECT
public:
    ClassClavier(int width, int height, QWidget *parent = nullptr, bool clearText = true);
    ~ClassClavier() override;

    void setPrompt(const QString &prompt, const QString &text);
    QString getText() const;

    // Keys for the test kit and for tests: 0-25 letters, 26 ".", 27 ",".
    QPushButton *letterKey(int index) const { return m_letterKeys.value(index); }

public slots:
    void slotLetter();
    void slotLetter(int index);
    void slotSpace();
    void slotBackSpace();
    void slotNumber();
    void slotMajus();
    void slotTimerStart();
    void slotValider();
    void slotAnnuler();
    void slotVoirPassword(bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showLabels();

    QSignalMapper *m_mapper = nullptr;
    QLabel *m_prompt = nullptr;
    QString m_layout = QStringLiteral("AZERTY");
    QLineEdit *m_edit = nullptr;
    QString m_startText;
    QPushButton *m_ok = nullptr;
    QPushButton *m_esc = nullptr;
    QPushButton *m_backspace = nullptr;
    QPushButton *m_showHide = nullptr;
    QPushButton *m_space = nullptr;
    QPushButton *m_page = nullptr;
    QPushButton *m_shift = nullptr;
    QList<QPushButton *> m_letterKeys;
    QTimer *m_startTimer = nullptr;
    int m_width8 = 0;
    int m_height8 = 0;
    bool m_mobile = false;
    ClavierPages m_pages;
};
