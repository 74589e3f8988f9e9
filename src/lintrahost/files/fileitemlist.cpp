/*
 * Searches a list of file items front to back and prints it for debugging. A lookup without a
 * match gives a default-constructed item, so callers must test what they get.
 */
#include "fileitemlist.h"

#include <QtCore/QDebug>

FileItemList::FileItemList(const QList<FileItem> &items)
    : QList<FileItem>(items)
{
}

FileItemList::FileItemList(std::initializer_list<FileItem> items)
    : QList<FileItem>(items)
{
}

FileItem FileItemList::findByUrl(const QUrl &url) const
{
    const QUrl wanted = url.adjusted(QUrl::StripTrailingSlash);
    for (const FileItem &item : *this) {
        if (item.url().adjusted(QUrl::StripTrailingSlash) == wanted)
            return item;
    }
    return FileItem();
}

FileItem FileItemList::findByName(const QString &name) const
{
    for (const FileItem &item : *this) {
        if (item.name() == name)
            return item;
    }
    return FileItem();
}

QList<QUrl> FileItemList::urlList() const
{
    QList<QUrl> urls;
    urls.reserve(size());
    for (const FileItem &item : *this)
        urls.append(item.url());
    return urls;
}

QDebug operator<<(QDebug debug, const FileItemList &items)
{
    // Puts the caller's spacing settings back on return; otherwise nospace() would carry over into
    // whatever is streamed next.
    QDebugStateSaver saver(debug);
    debug.nospace() << "FileItemList(";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            debug << ", ";
        debug << items.at(i);
    }
    debug << ')';
    return debug;
}
