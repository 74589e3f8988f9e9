#include "fullscreenswitch.h"

#include <QtCore/QEvent>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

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
        if (auto *main = qobject_cast<QMainWindow *>(m_window.data())) {
            QList<QWidget *> bars;
            if (QWidget *menu = main->menuWidget())
                bars.append(menu);
            const QList<QToolBar *> toolBars = main->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
            for (QToolBar *bar : toolBars)
                bars.append(bar);
            if (QStatusBar *status = main->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly))
                bars.append(status);
            for (QWidget *bar : std::as_const(bars)) {
                if (bar->isVisibleTo(main)) {
                    m_hidden.append(bar);
                    bar->hide();
                }
            }
        }
        m_window->installEventFilter(this);
        m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    } else {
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
    for (const QPointer<QWidget> &bar : std::as_const(m_hidden)) {
        if (bar)
            bar->show();
    }
    m_hidden.clear();
    m_window.clear();
}

bool FullScreenSwitch::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager or the shell ended full screen.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_on
        && !(m_window->windowState() & Qt::WindowFullScreen)) {
        m_on = false;
        m_window->removeEventFilter(this);
        restoreBars();
        Q_EMIT fullScreenChanged(false);
    }
    return QObject::eventFilter(watched, event);
}
