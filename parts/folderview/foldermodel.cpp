#include "foldermodel.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QFileIconProvider>

#include <algorithm>

namespace {

QFileIconProvider *iconProvider()
{
    static QFileIconProvider provider;
    return &provider;
}

} // namespace

FolderModel::FolderModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

FolderModel::~FolderModel() = default;

QString FolderModel::folder() const
{
    return m_folder;
}

bool FolderModel::setFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable())
        return false;
    beginResetModel();
    m_folder = info.absoluteFilePath();
    m_items = readFolder();
    endResetModel();
    watch();
    return true;
}

void FolderModel::clear()
{
    beginResetModel();
    m_folder.clear();
    m_items.clear();
    endResetModel();
    delete m_watcher;
    m_watcher = nullptr;
}

void FolderModel::setShowHidden(bool show)
{
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    refresh();
}

bool FolderModel::showHidden() const
{
    return m_showHidden;
}

void FolderModel::watch()
{
    delete m_watcher;
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(m_folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Several changes in a row are read in one go.
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshQueued = false;
            refresh();
        });
    });
}

FileItemList FolderModel::readFolder() const
{
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (m_showHidden)
        filters |= QDir::Hidden;
    const QFileInfoList entries = QDir(m_folder).entryInfoList(filters, QDir::NoSort);

    FileItemList items;
    items.reserve(entries.size());
    for (const QFileInfo &entry : entries)
        items.append(FileItem::fromLocalPath(entry.absoluteFilePath()));

    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(items.begin(), items.end(), [&collator](const FileItem &a, const FileItem &b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return collator.compare(a.name(), b.name()) < 0;
    });
    return items;
}

void FolderModel::refresh()
{
    if (m_folder.isEmpty())
        return;
    if (!QFileInfo(m_folder).isDir()) {
        // The folder itself went away.
        const FileItemList gone = m_items;
        beginResetModel();
        m_items.clear();
        endResetModel();
        if (!gone.isEmpty())
            Q_EMIT itemsDeleted(gone);
        return;
    }

    const FileItemList fresh = readFolder();
    QHash<QString, FileItem> before;
    for (const FileItem &item : std::as_const(m_items))
        before.insert(item.name(), item);
    QHash<QString, FileItem> after;
    for (const FileItem &item : fresh)
        after.insert(item.name(), item);

    FileItemList added;
    for (const FileItem &item : fresh) {
        if (!before.contains(item.name()))
            added.append(item);
    }
    FileItemList deleted;
    for (const FileItem &item : std::as_const(m_items)) {
        if (!after.contains(item.name()))
            deleted.append(item);
    }

    if (added.isEmpty() && deleted.isEmpty()) {
        // Same names; sizes or times may have changed.
        m_items = fresh;
        if (!m_items.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(m_items.size() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_items = fresh;
    endResetModel();
    if (!deleted.isEmpty())
        Q_EMIT itemsDeleted(deleted);
    if (!added.isEmpty())
        Q_EMIT itemsAdded(added);
}

FileItem FolderModel::item(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : FileItem();
}

FileItemList FolderModel::items() const
{
    return m_items;
}

int FolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int FolderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return QVariant();
    const FileItem &item = m_items.at(index.row());
    if (role == FileItemRole)
        return QVariant::fromValue(item);
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole)
            return item.name();
        if (role == Qt::DecorationRole)
            return iconProvider()->icon(item.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
        if (role == Qt::ToolTipRole)
            return item.localPath();
        break;
    case SizeColumn:
        if (role == Qt::DisplayRole)
            return item.isDir() ? QString() : QLocale().formattedDataSize(item.size());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case ModifiedColumn:
        if (role == Qt::DisplayRole)
            return QLocale().toString(item.modificationTime(), QLocale::ShortFormat);
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return LocalizedString::translate("lintra6", "Name");
    case SizeColumn:
        return LocalizedString::translate("lintra6", "Size");
    case ModifiedColumn:
        return LocalizedString::translate("lintra6", "Modified");
    default:
        return QVariant();
    }
}
