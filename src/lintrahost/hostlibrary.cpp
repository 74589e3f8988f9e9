/*
 * Asks the dynamic loader which library holds folder() itself, and loads sibling libraries from
 * that library's folder before falling back to the loader's own search.
 */
#include "hostlibrary_p.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

#include <dlfcn.h>

namespace HostLibrary {

QString folder()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&folder), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

bool load(const QString &fileName, QLibrary *library)
{
    const QString here = folder();
    library->setFileName(here.isEmpty() ? fileName : QDir(here).filePath(fileName));
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (library->load())
        return true;
    // After a failure here, errorString() tells of this second attempt, not of the first.
    library->setFileName(fileName);
    return library->load();
}

} // namespace HostLibrary
