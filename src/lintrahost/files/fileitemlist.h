#ifndef LINTRAHOST_FILEITEMLIST_H
#define LINTRAHOST_FILEITEMLIST_H

#include <LintraHost/fileitem.h>
#include <LintraHost/lintrahost_export.h>

#include <QtCore/QList>
#include <QtCore/QMetaType>

class QDebug;

// A list of file items, with lookups by URL and name.
class LINTRAHOST_EXPORT FileItemList : public QList<FileItem>
{
public:
    FileItemList() = default;
    // A list of items.
    FileItemList(const QList<FileItem> &items);
    // A list of the items given.
    FileItemList(std::initializer_list<FileItem> items);

    // The first item with that URL (compared after removing a trailing
    // slash), or a null item.
    FileItem findByUrl(const QUrl &url) const;
    // The first item with that name, or a null item.
    FileItem findByName(const QString &name) const;

    // The items' URLs, in order.
    QList<QUrl> urlList() const;
};

LINTRAHOST_EXPORT QDebug operator<<(QDebug debug, const FileItemList &items);

Q_DECLARE_METATYPE(FileItemList)

#endif
