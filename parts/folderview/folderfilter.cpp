/*
 * Filters and sorts the rows of a FolderModel for the views. The setters store a filter and go
 * through update(), which has the proxy run filterAcceptsRow() over the source rows again and then
 * tells listeners. An entry must pass the text, the patterns and the types together, while one
 * match within a list is enough. Sorting goes through lessThan(), which reads a table of name
 * ranks while sortAll() runs and compares the sort keys otherwise. The source model has to be a
 * FolderModel, as it is cast without a check.
 */
#include "folderfilter.h"
#include "foldermodel.h"

#include <QtCore/QMimeDatabase>

#include <algorithm>
#include <numeric>

FolderFilter::FolderFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void FolderFilter::setNamePatterns(const QStringList &patterns)
{
    m_patterns = patterns;
    m_patternExpressions.clear();
    for (const QString &pattern : patterns) {
        // The converted expression is anchored at both ends: *.txt accepts notes.txt but not
        // notes.txt.bak. Compiling here spares filterAcceptsRow() doing it for each row.
        m_patternExpressions.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                                       QRegularExpression::CaseInsensitiveOption));
    }
    update();
}

QStringList FolderFilter::namePatterns() const
{
    return m_patterns;
}

void FolderFilter::setNameText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QString FolderFilter::nameText() const
{
    return m_text;
}

void FolderFilter::setMimeTypes(const QStringList &mimeTypes)
{
    m_mimeTypes = mimeTypes;
    update();
}

QStringList FolderFilter::mimeTypes() const
{
    return m_mimeTypes;
}

void FolderFilter::update()
{
    invalidateFilter();
    Q_EMIT filterChanged();
}

bool FolderFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_UNUSED(sourceParent)
    const auto *model = static_cast<const FolderModel *>(sourceModel());
    const QString name = model->entry(sourceRow).item.name();

    if (!m_text.isEmpty() && !name.contains(m_text, Qt::CaseInsensitive))
        return false;
    if (!m_patternExpressions.isEmpty()) {
        const bool matches = std::any_of(m_patternExpressions.cbegin(), m_patternExpressions.cend(),
                                         [&name](const QRegularExpression &re) { return re.match(name).hasMatch(); });
        if (!matches)
            return false;
    }
    if (!m_mimeTypes.isEmpty()) {
        // Only now may the content have to be read for the type.
        const QMimeType type = QMimeDatabase().mimeTypeForName(model->item(sourceRow).mimeType());
        const bool matches = std::any_of(m_mimeTypes.cbegin(), m_mimeTypes.cend(), [&type](const QString &wanted) {
            // Inheritance counts, so text/plain also lets C sources through. A type name the MIME
            // database does not know is rejected.
            return type.isValid() && type.inherits(wanted);
        });
        if (!matches)
            return false;
    }
    return true;
}

void FolderFilter::sortAll()
{
    const auto *model = static_cast<const FolderModel *>(sourceModel());
    const int rows = model->rowCount();
    std::vector<int> byName(static_cast<size_t>(rows));
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(),
              [model](int a, int b) { return model->entry(a).sortKey.compare(model->entry(b).sortKey) < 0; });
    // Ranks are stored by source row. With keys b, a, b in rows 0 to 2, byName becomes 1, 0, 2 or
    // 1, 2, 0, and the ranks are 1, 0, 1 either way.
    m_nameRank.assign(size_t(rows), 0);
    int rank = 0;
    for (int i = 0; i < rows; ++i) {
        // Equal keys keep equal ranks, as they compared equal before.
        if (i > 0 && model->entry(byName[size_t(i - 1)]).sortKey.compare(model->entry(byName[size_t(i)]).sortKey) != 0)
            ++rank;
        m_nameRank[size_t(byName[size_t(i)])] = rank;
    }
    setDynamicSortFilter(true);
    sort(sortColumn(), sortOrder());
    // The ranks go stale as soon as rows are inserted or removed. With the table empty, lessThan()
    // falls back to the sort keys.
    m_nameRank.clear();
    m_nameRank.shrink_to_fit();
}

bool FolderFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *model = static_cast<const FolderModel *>(sourceModel());
    const FolderEntry &a = model->entry(left.row());
    const FolderEntry &b = model->entry(right.row());
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    // For a descending sort the proxy swaps the arguments, so the answer is turned round here to
    // keep folders on top. With a folder left and a file right it is true ascending and false
    // descending.
    if (a.isDir != b.isDir)
        return ascending ? a.isDir : b.isDir;
    int order = 0;
    switch (left.column()) {
    case FolderModel::SizeColumn:
        order = a.item.size() < b.item.size() ? -1 : (a.item.size() > b.item.size() ? 1 : 0);
        break;
    case FolderModel::TypeColumn:
        // Compares the MIME type names, not the descriptions that the column displays.
        order = a.item.mimeType().compare(b.item.mimeType());
        break;
    case FolderModel::ModifiedColumn: {
        const qint64 ta = a.item.modificationTime().toMSecsSinceEpoch();
        const qint64 tb = b.item.modificationTime().toMSecsSinceEpoch();
        order = ta < tb ? -1 : (ta > tb ? 1 : 0);
        break;
    }
    default:
        break;
    }
    // Reached for the name column as well, which leaves order at 0 in the switch, and for ties in
    // the others.
    if (order == 0) {
        if (size_t(left.row()) < m_nameRank.size() && size_t(right.row()) < m_nameRank.size()) {
            const int ra = m_nameRank[size_t(left.row())], rb = m_nameRank[size_t(right.row())];
            order = ra < rb ? -1 : (ra > rb ? 1 : 0);
        } else {
            order = a.sortKey.compare(b.sortKey);
        }
    }
    return order < 0;
}
