/*
 * Supplies what a subclass inherits when it implements only queryFor(): no selection and no query
 * modes, until it overrides them.
 */
#include "fileinfoextension.h"

#include "readonlypart.h"

namespace Lintra {

FileInfoExtension::FileInfoExtension(ReadOnlyPart *parent)
    : QObject(parent)
{
}

FileInfoExtension::~FileInfoExtension() = default;

FileInfoExtension *FileInfoExtension::childObject(QObject *obj)
{
    if (!obj)
        return nullptr;
    // An extension deeper down the object tree is not found.
    return obj->findChild<FileInfoExtension *>(QString(), Qt::FindDirectChildrenOnly);
}

bool FileInfoExtension::hasSelection() const
{
    return false;
}

FileInfoExtension::QueryModes FileInfoExtension::supportedQueryModes() const
{
    return QueryModes();
}

} // namespace Lintra
