#ifndef FOLDERFILTER_H
#define FOLDERFILTER_H

#include <QtCore/QRegularExpression>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QStringList>

#include <vector>

// Shows the entries whose names match the wildcard patterns, contain the
// text, and have one of the MIME types; an empty filter lets all through.
class FolderFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit FolderFilter(QObject *parent = nullptr);

    void setNamePatterns(const QStringList &patterns);
    QStringList namePatterns() const;
    void setNameText(const QString &text);
    QString nameText() const;
    void setMimeTypes(const QStringList &mimeTypes);
    QStringList mimeTypes() const;
    // Sorts the whole folder once: the names are ranked first, so that the
    // comparisons of the sort read two integers instead of two keys.
    void sortAll();

Q_SIGNALS:
    void filterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // Folders first in either order, then by the column, then by name.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void update();

    QStringList m_patterns;
    QList<QRegularExpression> m_patternExpressions;
    QString m_text;
    QStringList m_mimeTypes;
    std::vector<int> m_nameRank; // by source row, only while sortAll() runs
};

#endif
