#ifndef LINTRAHOST_TEMPORARYFILES_P_H
#define LINTRAHOST_TEMPORARYFILES_P_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QString>

namespace TemporaryFiles {

// Files the libraries make that must not outlive the application: copies of
// the user's data in the temporary folder (downloads, save copies, upload
// links) and the partial files of running transfers. Whatever is still
// tracked when the application object goes away is removed then, so that a
// part that is never destroyed or a job that never ends leaves nothing behind.
LINTRAHOST_EXPORT void track(const QString &path);
// Removes the file and stops tracking it.
LINTRAHOST_EXPORT void remove(const QString &path);
// Stops tracking the file, which stays (it became the user's).
LINTRAHOST_EXPORT void release(const QString &path);

} // namespace TemporaryFiles

#endif
