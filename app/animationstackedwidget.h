#pragma once

#include <QPoint>
#include <QStackedWidget>

class QParallelAnimationGroup;

// The page stack of the main window: switching pages slides the page being
// left out and the new page in, 500 ms, side by side.
class AnimationStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    // 0 slides the pages from left to right, 1 from right to left; 2 picks
    // by the page order (a higher page comes in from the right).
    enum t_direction { LEFT2RIGHT = 0, RIGHT2LEFT = 1, AUTOMATIC = 2 };

    explicit AnimationStackedWidget(QWidget *parent = nullptr);

    static constexpr int SlideMs = 500;

    bool isSliding() const { return m_group != nullptr; }
    // The page asked for while a slide ran, shown when it ends (-1: none).
    int pendingIndex() const { return m_pending; }
    QParallelAnimationGroup *animation() const { return m_group; }

public slots:
    void slideIndex(int idx, AnimationStackedWidget::t_direction direction);
    void slideIndex(int idx);

protected slots:
    void animationDoneSlot();

private:
    QPoint m_savedPos;
    int m_indexLeft = 0;
    int m_indexShown = 0;
    int m_pending = -1;
    t_direction m_pendingDirection = AUTOMATIC;
    QParallelAnimationGroup *m_group = nullptr;
};
