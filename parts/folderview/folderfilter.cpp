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
    const FileItem item = model->item(sourceRow);
    const QString name = item.name();

    if (!m_text.isEmpty() && !name.contains(m_text, Qt::CaseInsensitive))
        return false;
    if (!m_patternExpressions.isEmpty()) {
        const bool matches = std::any_of(m_patternExpressions.cbegin(), m_patternExpressions.cend(),
                                         [&name](const QRegularExpression &re) { return re.match(name).hasMatch(); });
        if (!matches)
            return false;
    }
    if (!m_mimeTypes.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(item.mimeType());
        const bool matches = std::any_of(m_mimeTypes.cbegin(), m_mimeTypes.cend(), [&type](const QString &wanted) {
            return type.isValid() && type.inherits(wanted);
        });
        if (!matches)
            return false;
    }
    return true;
}
