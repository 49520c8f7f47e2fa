#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QTimer;

// Answers modal dialogs (message boxes, keyboards) from a queue while the
// code under test sits in their exec(). Each dialog that becomes the active
// modal widget takes the next answer; a dialog that finds the queue empty is
// recorded as unexpected and closed, so a test never hangs on it.
class DialogDriver : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(QWidget *dialog)>;

    // What the driver saw of each dialog it met, in order.
    struct Seen {
        QString className;
        QStringList labels;   // non-empty label texts (the box's message, a keyboard's prompt)
        QString editText;     // a keyboard's line edit when it opened
        QPointer<QWidget> dialog;
    };

    explicit DialogDriver(QObject *parent = nullptr);
    ~DialogDriver() override;

    // Any action on the next dialog, run delayMs after it opened.
    void then(Action action, int delayMs = 0);
    // A message box: its own slot for the result code (0 OK, 1 cancel, 2 power-off, 3 auto-close).
    void answerBox(int result, int delayMs = 0);
    // Clicks the dialog's push button with this object name.
    void clickButton(const QString &objectName, int delayMs = 0);
    // Keys sent one by one to the dialog's focus widget.
    void pressKeys(const QList<int> &keys, int delayMs = 0);
    // A keyboard: empties its line edit, types text into the focus widget, then Return.
    void typeAndConfirm(const QString &text, int delayMs = 0);
    // Leaves the next dialog alone (it closes itself, by its timer).
    void leaveOpen();

    const QList<Seen> &seen() const { return m_seen; }
    int pendingAnswers() const { return m_queue.size(); }
    int unexpected() const { return m_unexpected; }

    // The widget that takes the dialog's key presses: its focus widget, or the dialog.
    static QWidget *focusTarget(QWidget *dialog);
    static void sendKey(QWidget *dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void sendText(QWidget *dialog, const QString &text);

private:
    struct Answer {
        Action action;
        int delayMs = 0;
    };
    void poll();

    QTimer *m_poll = nullptr;
    QQueue<Answer> m_queue;
    QList<Seen> m_seen;
    QPointer<QWidget> m_current;
    int m_unexpected = 0;
};
