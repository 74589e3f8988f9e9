#ifndef LINTRAHOST_HOSTLIBRARY_P_H
#define LINTRAHOST_HOSTLIBRARY_P_H

#include <QtCore/QString>

class QLibrary;

namespace HostLibrary {

// The folder the host's core library was loaded from. The libraries of this
// tree, and its catalogs, are installed relative to it; the build tree
// mirrors that layout. Empty when it cannot be told.
QString folder();

// Loads another library of this tree by its file name: from beside the
// host's, else wherever the dynamic loader finds it. Never unloaded, since
// what it hands out lives until the process ends. False with library's
// errorString() when it could not be loaded.
bool load(const QString &fileName, QLibrary *library);

} // namespace HostLibrary

#endif
