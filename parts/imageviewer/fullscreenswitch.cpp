/*
 * Hides everything around a widget while its window is in full screen and puts it back later.
 * Entering records the widgets hidden and the splitter sizes. The ways out, through
 * setFullScreen(false), the destructor or eventFilter(), end in restoreBars(), which replays and
 * clears these records. m_on tells whether they are in use.
 */
#include "fullscreenswitch.h"

#include <QtCore/QEvent>
#include <QtWidgets/QSplitter>

FullScreenSwitch::FullScreenSwitch(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
}

FullScreenSwitch::~FullScreenSwitch()
{
    if (m_on && m_window) {
        m_window->removeEventFilter(this);
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
        restoreBars();
    }
}

bool FullScreenSwitch::isFullScreen() const
{
    return m_on;
}

void FullScreenSwitch::setFullScreen(bool on)
{
    if (on == m_on || !m_widget)
        return;
    if (on) {
        m_window = m_widget->window();
        m_on = true;
        // Everything of the window but the widget: its bars, and the other
        // panes and titles up the way, each hidden only if it showed.
        for (QWidget *on = m_widget; on && on != m_window; on = on->parentWidget()) {
            QWidget *parent = on->parentWidget();
            if (!parent)
                break;
            // Taken before the siblings are hidden, because hiding a pane makes the splitter share
            // out its space.
            if (auto *splitter = qobject_cast<QSplitter *>(parent))
                m_splitters.append({splitter, splitter->sizes()});
            const QList<QWidget *> siblings = parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget *sibling : siblings) {
                // Child windows such as dialogs are left alone, and what was hidden already is not
                // recorded, so it does not pop up later.
                if (sibling != on && !sibling->isWindow() && sibling->isVisibleTo(m_window)) {
                    m_hidden.append(sibling);
                    sibling->hide();
                }
            }
        }
        m_window->installEventFilter(this);
        m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    } else {
        // m_on and the filter go first, or eventFilter() would take this change for one from
        // outside and emit the signal a second time.
        m_on = false;
        if (m_window) {
            m_window->removeEventFilter(this);
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
        }
        restoreBars();
    }
    Q_EMIT fullScreenChanged(on);
}

void FullScreenSwitch::restoreBars()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_hidden)) {
        if (widget)
            widget->show();
    }
    // Sizes come after the show() calls, since a pane that reappears makes its splitter lay out
    // anew.
    for (const auto &[splitter, sizes] : std::as_const(m_splitters)) {
        if (splitter)
            splitter->setSizes(sizes);
    }
    m_hidden.clear();
    m_splitters.clear();
    m_window.clear();
}

bool FullScreenSwitch::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager or the shell ended full screen.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_on
        && !(m_window->windowState() & Qt::WindowFullScreen)) {
        m_on = false;
        // Must come before restoreBars(), which clears m_window.
        m_window->removeEventFilter(this);
        restoreBars();
        Q_EMIT fullScreenChanged(false);
    }
    return QObject::eventFilter(watched, event);
}
