/*
 * Answers modal dialogs through a 10 ms poll of the active modal widget. Each newly active,
 * visible dialog is recorded in seen, then takes the next queued answer, or is closed and counted
 * as unexpected when the queue is empty. The helpers only queue lambdas in order; poll runs one at
 * once or through a single-shot timer parented to the dialog, and every run first checks through a
 * QPointer that the dialog still exists and is visible.
 */
#include "dialogdriver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

DialogDriver::DialogDriver(QObject *parent) : QObject(parent)
{
    m_poll = new QTimer(this);
    m_poll->setInterval(10);
    connect(m_poll, &QTimer::timeout, this, &DialogDriver::poll);
    m_poll->start();
}

DialogDriver::~DialogDriver() = default;

void DialogDriver::then(Action action, int delayMs)
{
    m_queue.enqueue({std::move(action), delayMs});
}

void DialogDriver::answerBox(int result, int delayMs)
{
    // The result code indexes the slot name; a code outside 0..3 or a slot the dialog lacks gives
    // a warning and a close, so the dialog's exec returns instead of hanging.
    static const char *const kSlots[] = {"slotValider", "slotAnnuler", "slotPowerOff", "slotEndTimer"};
    then([result](QWidget *dialog) {
        if (result < 0 || result > 3 || !QMetaObject::invokeMethod(dialog, kSlots[result])) {
            qWarning("DialogDriver: no answer %d on %s", result, dialog->metaObject()->className());
            dialog->close();
        }
    }, delayMs);
}

void DialogDriver::clickButton(const QString &objectName, int delayMs)
{
    then([objectName](QWidget *dialog) {
        if (auto *button = dialog->findChild<QPushButton *>(objectName)) {
            button->click();
        } else {
            qWarning("DialogDriver: no button %s", qPrintable(objectName));
            dialog->close();
        }
    }, delayMs);
}

void DialogDriver::pressKeys(const QList<int> &keys, int delayMs)
{
    then([keys](QWidget *dialog) {
        // A key may close or delete the dialog, so the guard is checked before each key and the
        // remaining keys are dropped.
        QPointer<QWidget> guard(dialog);
        for (int key : keys) {
            if (!guard || !guard->isVisible())
                return;
            sendKey(guard, key);
        }
    }, delayMs);
}

void DialogDriver::typeAndConfirm(const QString &text, int delayMs)
{
    then([text](QWidget *dialog) {
        // Only the first line edit found is cleared; the text goes to the focus target, which may
        // be another widget.
        if (auto *edit = dialog->findChild<QLineEdit *>())
            edit->clear();
        sendText(dialog, text);
        sendKey(dialog, Qt::Key_Return);
    }, delayMs);
}

void DialogDriver::leaveOpen()
{
    // The empty action still uses up one queue entry, so the following dialog takes the answer
    // after it.
    then([](QWidget *) {});
}

QWidget *DialogDriver::focusTarget(QWidget *dialog)
{
    // The application's focus widget counts only when it sits in this dialog's window; otherwise
    // the dialog's own focus child, and last the dialog itself.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == dialog)
        return focus;
    if (QWidget *child = dialog->focusWidget())
        return child;
    return dialog;
}

void DialogDriver::sendKey(QWidget *dialog, int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(focusTarget(dialog), Qt::Key(key), modifiers);
}

void DialogDriver::sendText(QWidget *dialog, const QString &text)
{
    QTest::keyClicks(focusTarget(dialog), text);
}

void DialogDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Skipping the modal already handled keeps a dialog answered after a delay from taking more
    // answers on later polls. When a nested dialog closes, the outer one becomes active again and,
    // differing from m_current, takes another answer.
    if (!modal || modal == m_current || !modal->isVisible())
        return;
    m_current = modal;

    Seen seen;
    seen.className = QString::fromLatin1(modal->metaObject()->className());
    // Labels with empty text are not recorded.
    for (QLabel *label : modal->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            seen.labels << label->text();
    if (auto *edit = modal->findChild<QLineEdit *>())
        seen.editText = edit->text();
    seen.dialog = modal;
    m_seen << seen;

    if (m_queue.isEmpty()) {
        ++m_unexpected;
        qWarning("DialogDriver: unexpected %s closed", qPrintable(seen.className));
        modal->close();
        return;
    }
    const Answer answer = m_queue.dequeue();
    QPointer<QWidget> target(modal);
    // The action is captured by value, so it outlives the dequeued answer.
    auto run = [target, action = answer.action] {
        if (target && target->isVisible())
            action(target);
    };
    // Parenting the timer to the dialog drops the delayed answer if the dialog is deleted first.
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, modal, run);
    else
        run();
}
