/*
 * Slides between the pages of a QStackedWidget by animating the "pos" of the outgoing and incoming
 * pages in parallel, then makes the incoming page current once both animations end. slideIndex
 * builds the animation group and stores the index shown, the index left and the saved position.
 * animationDoneSlot reads that state, hides the page left, puts it back in place and replays any
 * request queued during the slide. A non-null m_group is what marks a slide as running, so it must
 * be cleared in the done slot before a queued request can start.
 */
#include "animationstackedwidget.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

AnimationStackedWidget::AnimationStackedWidget(QWidget *parent) : QStackedWidget(parent) {}

void AnimationStackedWidget::slideIndex(int idx)
{
    slideIndex(idx, AUTOMATIC);
}

void AnimationStackedWidget::slideIndex(int idx, AnimationStackedWidget::t_direction direction)
{
    if (isSliding()) {
        // A request during a slide is kept and run once the slide is over,
        // so the last page asked for is the one left on screen.
        m_pending = idx;
        m_pendingDirection = direction;
        return;
    }
    const int current = currentIndex();
    // The same page or an index out of range does nothing at all.
    if (idx == current || idx < 0 || idx >= count())
        return;
    // AUTOMATIC picks by page order: going from page 1 to page 3 gives RIGHT2LEFT, and from page 3
    // to page 1 gives LEFT2RIGHT.
    if (direction == AUTOMATIC)
        direction = current < idx ? RIGHT2LEFT : LEFT2RIGHT;

    const int w = frameRect().width();
    const int h = frameRect().height();
    QWidget *next = widget(idx);
    QWidget *now = widget(current);
    next->setGeometry(0, 0, w, h);

    // For RIGHT2LEFT on an 800-wide frame the offset is (-800,0). The current page ends at x -800,
    // and the next page starts at nextPos - offset, x +800, so it enters from the right.
    const QPoint offset = direction == RIGHT2LEFT ? QPoint(-w, 0) : QPoint(w, 0);

    const QPoint nextPos = next->pos();
    const QPoint nowPos = now->pos();
    // Kept so the done slot can return the page left to its place, since the animation leaves it
    // one frame width away.
    m_savedPos = nowPos;
    next->move(nextPos - offset);
    next->show();
    // Raised so the incoming page paints above the current one while both move.
    next->raise();

    auto *nowAnimation = new QPropertyAnimation(now, "pos");
    nowAnimation->setDuration(SlideMs);
    nowAnimation->setEasingCurve(QEasingCurve::OutExpo);
    nowAnimation->setStartValue(nowPos);
    nowAnimation->setEndValue(nowPos + offset);

    auto *nextAnimation = new QPropertyAnimation(next, "pos");
    nextAnimation->setDuration(SlideMs);
    nextAnimation->setEasingCurve(QEasingCurve::OutExpo);
    nextAnimation->setStartValue(nextPos - offset);
    nextAnimation->setEndValue(nextPos);

    m_group = new QParallelAnimationGroup(this);
    m_group->addAnimation(nowAnimation);
    m_group->addAnimation(nextAnimation);
    connect(m_group, &QParallelAnimationGroup::finished, this, &AnimationStackedWidget::animationDoneSlot);
    m_indexShown = idx;
    m_indexLeft = current;
    // The group owns both animations and deletes itself and them when it stops. m_group is only
    // cleared in the done slot.
    m_group->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnimationStackedWidget::animationDoneSlot()
{
    setCurrentIndex(m_indexShown);
    QWidget *left = widget(m_indexLeft);
    left->hide();
    left->move(m_savedPos);
    m_group = nullptr; // the slide is over only now: a request made meanwhile waits

    if (m_pending >= 0) {
        const int idx = m_pending;
        m_pending = -1;
        slideIndex(idx, m_pendingDirection);
    }
}
