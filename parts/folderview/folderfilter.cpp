#include "folderfilter.h"
#include "foldermodel.h"

#include <QtCore/QMimeDatabase>

FolderFilter::FolderFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void FolderFilter::setNamePatterns(const QStringList &patterns)
{
    m_patterns = patterns;
    m_patternExpressions.clear();
    for (const QString &pattern : patterns) {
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
            return type.isValid() && type.inherits(wanted);
        });
        if (!matches)
            return false;
    }
    return true;
}

bool FolderFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *model = static_cast<const FolderModel *>(sourceModel());
    const FolderEntry &a = model->entry(left.row());
    const FolderEntry &b = model->entry(right.row());
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    if (a.isDir != b.isDir)
        return ascending ? a.isDir : b.isDir;
    int order = 0;
    switch (left.column()) {
    case FolderModel::SizeColumn:
        order = a.item.size() < b.item.size() ? -1 : (a.item.size() > b.item.size() ? 1 : 0);
        break;
    case FolderModel::TypeColumn:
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
    if (order == 0)
        order = a.sortKey.compare(b.sortKey);
    return order < 0;
}
