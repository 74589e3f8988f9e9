/*
 * Turns mouse presses and focus changes seen across the application into activations of registered
 * parts. eventFilter() drops other event types at once; filterHandledEvent() then checks window
 * type and button and climbs from the widget through its parents, asking partAtPosition() or
 * partWithWidget() at each step. The first part found goes to setActivePart(), with the cause kept
 * in the private record for the length of that call. The return value decides whether the widget
 * still gets the event: only a TriState activation swallows it.
 */
#include "partmanager.h"
#include "partmanager_p.h"

#include "part.h"
#include "partslog_p.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <cmath>

namespace Lintra {

namespace {

// The three event types the filter handles, as bits of their type numbers.
constexpr unsigned handledTypes =
    (1u << QEvent::MouseButtonPress) | (1u << QEvent::MouseButtonDblClick) | (1u << QEvent::FocusIn);
static_assert(QEvent::MouseButtonPress < 32 && QEvent::MouseButtonDblClick < 32 && QEvent::FocusIn < 32);

// Qt::Window, the extra bit of Qt::Dialog and that of Qt::Popup: together
// Qt::Tool. Every window, dialog and popup has one of them.
constexpr Qt::WindowFlags windowBits = Qt::Window | Qt::WindowFlags(0x02) | Qt::WindowFlags(0x08);

// Qt's window types share bits, so a non-zero result is not enough: a plain Qt::Window (1)
// overlaps Qt::Dialog (3), but 1 & 3 gives 1, not 3.
bool hasAll(Qt::WindowFlags flags, Qt::WindowType type)
{
    return (flags & type) == type;
}

const char *typeName(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
        return "MouseButtonPress";
    case QEvent::MouseButtonDblClick:
        return "MouseButtonDblClick";
    default:
        return "FocusIn";
    }
}

QPoint roundedGlobalPosition(const QMouseEvent *event)
{
    const QPointF pos = event->globalPosition();
    return QPoint(int(std::lround(pos.x())), int(std::lround(pos.y())));
}

} // namespace

// Qt's focus reasons are small values and the click reasons start at 100, so one int can hold
// either. The right button counts as OtherClickActivation.
void PartManagerPrivate::setReason(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        switch (static_cast<const QMouseEvent *>(event)->button()) {
        case Qt::LeftButton:
            m_reason = PartManager::LeftClickActivation;
            break;
        case Qt::MiddleButton:
            m_reason = PartManager::MiddleClickActivation;
            break;
        default:
            m_reason = PartManager::OtherClickActivation;
            break;
        }
        break;
    case QEvent::FocusIn:
        m_reason = static_cast<const QFocusEvent *>(event)->reason();
        break;
    default:
        break;
    }
}

bool PartManager::eventFilter(QObject *object, QEvent *event)
{
    // Every event of the application passes here: one comparison and one bit
    // test turn away all but the three handled types, before any register is
    // saved or any stack frame set up.
    const unsigned type = event->type();
    // The comparison must come first because it keeps the shift below 32. A custom type such as
    // 1970 stops there; MouseMove (5) gets past it and fails the bit test, as 32 & (4 + 16 + 256)
    // is 0.
    if (Q_LIKELY(type > QEvent::FocusIn || !(handledTypes & (1u << type))))
        return false;
    return filterHandledEvent(object, event);
}

// Kept out of line so that eventFilter itself stays a leaf without a frame.
Q_NEVER_INLINE bool PartManager::filterHandledEvent(QObject *object, QEvent *event)
{
    // QWindow objects receive such events too; this check is what makes the cast below valid.
    if (!object->isWidgetType())
        return false;
    QWidget *w = static_cast<QWidget *>(object);

    const Qt::WindowFlags flags = w->windowFlags();
    // Events that land directly on a modal dialog, popup or tool window leave the active part as
    // it is.
    if ((hasAll(flags, Qt::Dialog) && w->windowModality() != Qt::NonModal) || hasAll(flags, Qt::Popup)
        || hasAll(flags, Qt::Tool)) {
        return false;
    }

    const QEvent::Type eventType = event->type();
    const bool mouse = eventType != QEvent::FocusIn;
    QPoint globalPos;
    if (mouse) {
        const auto *mouseEvent = static_cast<const QMouseEvent *>(event);
        qCDebug(LINTRA_LOG) << "PartManager::eventFilter button:" << mouseEvent->button()
                            << "d->m_activationButtonMask=" << d->m_activationButtonMask;
        // The mask is widened with its sign: -1 stands for every button.
        const int mask = d->m_activationButtonMask;
        // By default the mask is 1 | 2 | 4 = 7, so the back button (8) gives 0 and activates
        // nothing.
        if ((int(mouseEvent->button()) & mask) == 0)
            return false;
        globalPos = roundedGlobalPosition(mouseEvent);
    }

    for (;;) {
        if (!d->m_managedTopLevelWidgets.contains(w->window()))
            return false;
        if (d->m_ignoreScrollBars && qobject_cast<QScrollBar *>(w))
            return false;

        // A press goes through hitTest(), so a part can claim by position; a focus event carries
        // no position and must match a part's own widget.
        Part *const part = mouse ? partAtPosition(w, globalPos) : partWithWidget(w);
        if (part) {
            if (d->m_selectionPolicy == TriState) {
                // Both must match: a press that resolves to another widget of the active part
                // activates again and is swallowed.
                if (part == d->m_activePart && w == d->m_activeWidget)
                    return false;
                if (eventType == QEvent::MouseButtonDblClick) {
                    qCDebug(LINTRA_LOG) << "PartManager::eventFilter dblclick -> setActivePart" << part;
                } else {
                    qCDebug(LINTRA_LOG) << "Part" << part << "(non-selectable) made active because"
                                        << w->metaObject()->className() << "got event" << typeName(eventType);
                }
                // The cause must be in place before setActivePart() runs, so that code reacting to
                // the change can read reason(), and is reset afterwards so that a later activation
                // by call does not inherit it.
                d->setReason(event);
                setActivePart(part, w);
                d->m_reason = NoActivationReason;
                return true;
            }

            if (part == d->m_activePart)
                return false;
            if (eventType == QEvent::FocusIn && d->m_ignoreExplicitFocusRequests
                && static_cast<const QFocusEvent *>(event)->reason() == Qt::OtherFocusReason) {
                return false;
            }
            qCDebug(LINTRA_LOG) << "Part" << part << "made active because" << w->metaObject()->className()
                                << "got event" << typeName(eventType);
            d->setReason(event);
            setActivePart(part, w);
            d->m_reason = NoActivationReason;
            return false;
        }

        QWidget *const parent = w->parentWidget();
        // Climbing stops below the enclosing window; the window itself is examined only when it
        // receives the event directly.
        if (!parent || (parent->windowFlags() & windowBits)) {
            qCDebug(LINTRA_LOG) << "No part made active although" << object->objectName() << "/"
                                << object->metaObject()->className() << "got event - loop aborted";
            return false;
        }
        w = parent;
    }
}

Part *PartManager::partAtPosition(QWidget *widget, const QPoint &globalPos)
{
    // A hitTest override may change the register; walk a snapshot.
    const QList<Part *> parts = d->m_parts;
    for (Part *part : parts) {
        Part *const hit = part->hitTest(widget, globalPos);
        // hitTest() may answer with another part, such as a nested one. An answer that is not
        // registered at this moment is passed over, and among several claims the earliest in the
        // list wins.
        if (hit && d->m_parts.contains(hit))
            return hit;
    }
    return nullptr;
}

Part *PartManager::partWithWidget(QWidget *widget)
{
    const QList<Part *> parts = d->m_parts;
    for (Part *part : parts) {
        if (part->widget() == widget)
            return part;
    }
    return nullptr;
}

} // namespace Lintra
