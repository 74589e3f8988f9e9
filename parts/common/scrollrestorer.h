#ifndef SCROLLRESTORER_H
#define SCROLLRESTORER_H

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

// Brings a view back to saved scroll offsets. A view that is still being
// laid out (or not yet given its final size) changes its scroll ranges for a
// while; the offsets are applied again on each change until the user
// scrolls, so that they end up where they were saved.
class ScrollRestorer : public QObject
{
public:
    explicit ScrollRestorer(QAbstractScrollArea *view)
        : QObject(view)
        , m_view(view)
    {
        for (QScrollBar *bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
            connect(bar, &QScrollBar::rangeChanged, this, &ScrollRestorer::apply);
            connect(bar, &QScrollBar::actionTriggered, this, &ScrollRestorer::cancel);
        }
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

    void restore(const QPoint &offsets)
    {
        m_offsets = offsets;
        m_pending = true;
        apply();
    }

    void cancel() { m_pending = false; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            cancel();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply()
    {
        if (!m_pending)
            return;
        m_view->horizontalScrollBar()->setValue(m_offsets.x());
        m_view->verticalScrollBar()->setValue(m_offsets.y());
    }

    QAbstractScrollArea *const m_view;
    QPoint m_offsets;
    bool m_pending = false;
};

#endif
