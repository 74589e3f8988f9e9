#include "panearea.h"
#include "documentpane.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <algorithm>
#include <cmath>

PaneArea::PaneArea(Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_stack(new QStackedLayout(this))
    , m_hint(new QLabel(this))
{
    setObjectName(QStringLiteral("paneArea"));
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setText(LocalizedString::translate("lintra6", "Open a document with File > Open, or drop files here."));
    m_stack->addWidget(m_hint);

    if (mode == Tabs) {
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(QStringLiteral("paneTabs"));
        m_tabs->setDocumentMode(true);
        m_tabs->setTabsClosable(true);
        // Dragged into another order, which the panes' order follows
        // (Ctrl+Tab, a session's next start).
        m_tabs->setMovable(true);
        m_stack->addWidget(m_tabs);
        connect(m_tabs->tabBar(), &QTabBar::tabMoved, this, [this] {
            QList<DocumentPane *> ordered;
            for (int i = 0; i < m_tabs->count(); ++i) {
                if (auto *pane = qobject_cast<DocumentPane *>(m_tabs->widget(i)))
                    ordered.append(pane);
            }
            // Panes not in a tab yet keep their places after those that are.
            for (DocumentPane *pane : std::as_const(m_panes)) {
                if (!ordered.contains(pane))
                    ordered.append(pane);
            }
            m_panes = ordered;
        });
        connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
            if (auto *pane = qobject_cast<DocumentPane *>(m_tabs->widget(index)))
                Q_EMIT paneCloseRequested(pane);
        });
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
            if (auto *pane = qobject_cast<DocumentPane *>(m_tabs->widget(index)))
                Q_EMIT paneSelected(pane);
        });
    } else {
        m_rows = new QSplitter(Qt::Vertical, this);
        m_rows->setObjectName(QStringLiteral("paneRows"));
        m_rows->setChildrenCollapsible(false);
        m_stack->addWidget(m_rows);
        connect(m_rows, &QSplitter::splitterMoved, this, &PaneArea::rememberSizes);
    }
}

PaneArea::Mode PaneArea::mode() const
{
    return m_mode;
}

QList<DocumentPane *> PaneArea::panes() const
{
    return m_panes;
}

void PaneArea::addPane(DocumentPane *pane)
{
    m_panes.append(pane);
    connect(pane, &DocumentPane::titleChanged, this, &PaneArea::updateTabTitle);
    if (m_tabs)
        m_current = pane;
    // In the window from the start, shown once the layout has a place for
    // it: a visible tab bar lays out all its tabs again for every tab added
    // and every title changed.
    pane->hide();
    pane->setParent(this);
    scheduleRelayout();
}

void PaneArea::scheduleRelayout()
{
    // Documents opened together are laid out once, not once for each: every
    // layout resizes, and so re-wraps, every pane shown.
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QMetaObject::invokeMethod(this, &PaneArea::relayout, Qt::QueuedConnection);
}

void PaneArea::removePane(DocumentPane *pane)
{
    if (!m_panes.removeOne(pane))
        return;
    disconnect(pane, nullptr, this, nullptr);
    pane->hide();
    pane->setParent(nullptr);
    if (m_current == pane)
        m_current = nullptr;
    scheduleRelayout();
}

void PaneArea::showPane(DocumentPane *pane)
{
    if (!m_tabs || !m_panes.contains(pane))
        return;
    if (m_relayoutPending)
        m_current = pane;
    else
        m_tabs->setCurrentWidget(pane);
}

void PaneArea::updateTabTitle(DocumentPane *pane)
{
    if (!m_tabs)
        return;
    const int index = m_tabs->indexOf(pane);
    if (index >= 0) {
        m_tabs->setTabText(index, pane->markedTitle());
        m_tabs->setTabToolTip(index, pane->title());
    }
}

void PaneArea::relayout()
{
    m_relayoutPending = false;
    if (m_tabs) {
        {
            // The tab to show is chosen below, once all are there.
            const QSignalBlocker blocker(m_tabs);
            const auto added = std::count_if(m_panes.cbegin(), m_panes.cend(), [this](DocumentPane *pane) {
                return m_tabs->indexOf(pane) < 0;
            });
            // The tab bar lays out all its tabs again for each close button
            // it gets: a batch gets its buttons at once, after the tabs.
            if (added > 1)
                m_tabs->setTabsClosable(false);
            for (DocumentPane *pane : std::as_const(m_panes)) {
                if (m_tabs->indexOf(pane) < 0) {
                    const int index = m_tabs->addTab(pane, pane->title());
                    m_tabs->setTabToolTip(index, pane->title());
                }
            }
            m_tabs->setTabsClosable(true);
        }
        m_stack->setCurrentIndex(m_panes.isEmpty() ? 0 : 1);
        // The pane whose tab is in front is the one selected, also when its
        // tab came first and no signal told of it.
        auto *shown = m_current ? m_current.data() : qobject_cast<DocumentPane *>(m_tabs->currentWidget());
        m_current = nullptr;
        if (shown && m_tabs->currentWidget() == shown)
            Q_EMIT paneSelected(shown);
        else if (shown)
            m_tabs->setCurrentWidget(shown);
        return;
    }
    // Panes about to be shown are arranged while the splitters are hidden:
    // a hidden widget takes each new geometry without laying out its
    // contents, so that every text is wrapped once, at its final width.
    const bool showing = std::any_of(m_panes.cbegin(), m_panes.cend(), [](const DocumentPane *pane) {
        return pane->isHidden();
    });
    // Shown first for its geometry, which the arrangement divides.
    m_stack->setCurrentIndex(m_panes.isEmpty() ? 0 : 1);
    QPointer<QWidget> focus;
    if (showing && m_rows->isVisible()) {
        focus = QApplication::focusWidget();
        if (focus && !m_rows->isAncestorOf(focus))
            focus = nullptr;
        m_rows->hide();
    }

    // Up to three panes share one row; more go into a grid that is about as
    // wide as it is high.
    const int count = m_panes.size();
    const int columns = count <= 3 ? qMax(1, count) : int(std::ceil(std::sqrt(double(count))));
    const int rowCount = count == 0 ? 0 : (count + columns - 1) / columns;

    QList<QSplitter *> rows;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *row = qobject_cast<QSplitter *>(m_rows->widget(i)))
            rows.append(row);
    }
    while (rows.size() < rowCount) {
        auto *row = new QSplitter(Qt::Horizontal, m_rows);
        row->setChildrenCollapsible(false);
        connect(row, &QSplitter::splitterMoved, this, &PaneArea::rememberSizes);
        m_rows->addWidget(row);
        // Not hidden, so that the splitter gives it its share now.
        row->show();
        rows.append(row);
    }
    for (int i = 0; i < count; ++i) {
        QSplitter *row = rows.at(i / columns);
        DocumentPane *pane = m_panes.at(i);
        const int column = i % columns;
        if (pane->isHidden()) {
            // Not hidden when the row takes it, so that the handle before
            // it counts in the widths given now; the row is out of view.
            pane->setParent(row);
            pane->show();
            row->insertWidget(column, pane);
        } else if (row->indexOf(pane) != column) {
            row->insertWidget(column, pane);
        }
    }
    // Rows that lost all their panes go; their panes have moved on already.
    while (rows.size() > rowCount)
        delete rows.takeLast();

    m_rows->setSizes(QList<int>(m_rows->count(), 1000));
    for (QSplitter *row : std::as_const(rows))
        row->setSizes(QList<int>(row->count(), 1000));
    applySizes();

    if (!m_panes.isEmpty())
        m_rows->show();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void PaneArea::setPaneSizes(const QMap<int, QList<int>> &sizes)
{
    m_paneSizes = sizes;
    if (!m_relayoutPending)
        applySizes();
}

void PaneArea::rememberSizes()
{
    QList<int> sizes = m_rows->sizes();
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *row = qobject_cast<QSplitter *>(m_rows->widget(i)))
            sizes += row->sizes();
    }
    m_paneSizes.insert(int(m_panes.size()), sizes);
}

void PaneArea::applySizes()
{
    if (!m_rows || m_panes.size() < 2)
        return;
    const QList<int> sizes = m_paneSizes.value(int(m_panes.size()));
    QList<QSplitter *> rows;
    qsizetype expected = m_rows->count();
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *row = qobject_cast<QSplitter *>(m_rows->widget(i))) {
            rows.append(row);
            expected += row->count();
        }
    }
    // Sizes of another layout (or none) leave the even split.
    if (sizes.size() != expected || std::any_of(sizes.cbegin(), sizes.cend(), [](int size) { return size <= 0; }))
        return;
    qsizetype at = 0;
    m_rows->setSizes(sizes.mid(at, m_rows->count()));
    at += m_rows->count();
    for (QSplitter *row : std::as_const(rows)) {
        row->setSizes(sizes.mid(at, row->count()));
        at += row->count();
    }
}

bool PaneArea::resizePane(DocumentPane *pane, Qt::Orientation orientation, int step)
{
    if (m_mode != SideBySide || !m_rows || !pane || step == 0)
        return false;
    auto *row = qobject_cast<QSplitter *>(pane->parentWidget());
    if (!row || m_rows->indexOf(row) < 0)
        return false;
    QSplitter *splitter = orientation == Qt::Horizontal ? row : m_rows;
    const int index = splitter->indexOf(orientation == Qt::Horizontal ? static_cast<QWidget *>(pane) : row);
    if (splitter->count() < 2 || index < 0)
        return false;
    // The neighbour after it gives or takes the room; the last one's before it.
    const int neighbour = index + 1 < splitter->count() ? index + 1 : index - 1;
    QList<int> sizes = splitter->sizes();
    const auto least = [&](int i) {
        const QSize minimum = splitter->widget(i)->minimumSizeHint().expandedTo(splitter->widget(i)->minimumSize());
        return orientation == Qt::Horizontal ? minimum.width() : minimum.height();
    };
    // Neither side below its least width; one that is there already gives nothing.
    const int change = step > 0 ? qMin(step, qMax(0, sizes.at(neighbour) - least(neighbour)))
                                : -qMin(-step, qMax(0, sizes.at(index) - least(index)));
    if (change == 0)
        return false;
    sizes[index] += change;
    sizes[neighbour] -= change;
    splitter->setSizes(sizes);
    rememberSizes();
    return true;
}
