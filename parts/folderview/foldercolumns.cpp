#include "foldercolumns.h"

#include <QtCore/QEvent>
#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <numeric>

namespace {

// The share of the width the Name column keeps before it gives any.
constexpr int nameShareDivisor = 2;

} // namespace

FolderColumns::FolderColumns(QTreeView *view)
    : QObject(view)
    , m_view(view)
{
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    m_preferred.resize(header->count());
    for (int column = 1; column < header->count(); ++column)
        m_preferred[column] = header->sectionSize(column);
    // A heading dragged by the user is the width that column wants now.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_laying && column > 0 && column < m_preferred.size())
            m_preferred[column] = size;
    });
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
}

void FolderColumns::setPreferredWidth(int column, int width)
{
    if (column <= 0 || column >= m_preferred.size())
        return;
    m_preferred[column] = width;
    relayout();
}

int FolderColumns::preferredWidth(int column) const
{
    return column > 0 && column < m_preferred.size() ? m_preferred.at(column) : 0;
}

int FolderColumns::minimumWidth(int column) const
{
    // The heading and its sort arrow.
    const QString title = m_view->model()
        ? m_view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
        : QString();
    const int arrow = m_view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, m_view->header());
    const int margin = m_view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_view->header());
    return std::max(m_view->header()->minimumSectionSize(),
                    m_view->header()->fontMetrics().horizontalAdvance(title) + arrow + 4 * margin);
}

void FolderColumns::relayout()
{
    QHeaderView *header = m_view->header();
    const int columns = int(m_preferred.size());
    if (columns < 2 || header->count() != columns)
        return;
    const QScopedValueRollback<bool> laying(m_laying, true);
    const int width = m_view->viewport()->width();
    const int wanted = std::accumulate(m_preferred.cbegin() + 1, m_preferred.cend(), 0);
    // What the other columns may have while Name keeps its share.
    const int room = std::max(0, width - width / nameShareDivisor);
    if (wanted <= room) {
        for (int column = 1; column < columns; ++column)
            header->resizeSection(column, m_preferred.at(column));
        return;
    }
    // Each gives way in proportion to its width, none below its minimum.
    int minimum = 0;
    for (int column = 1; column < columns; ++column)
        minimum += std::min(minimumWidth(column), m_preferred.at(column));
    const int spare = std::max(0, room - minimum);
    const int shrinkable = std::max(1, wanted - minimum);
    for (int column = 1; column < columns; ++column) {
        const int least = std::min(minimumWidth(column), m_preferred.at(column));
        const int extra = int(qint64(m_preferred.at(column) - least) * spare / shrinkable);
        header->resizeSection(column, least + extra);
    }
}

bool FolderColumns::eventFilter(QObject *watched, QEvent *event)
{
    // Not through the view: its children are told of its destruction too.
    if (event->type() == QEvent::Resize && watched == m_viewport)
        relayout();
    return QObject::eventFilter(watched, event);
}
