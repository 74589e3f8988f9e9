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
// Each process also lists what it tracks in a journal of its own
// ($XDG_STATE_HOME/lintra/temporary), locked while the process runs, so
// that what a killed process left is found at the next start.
LINTRAHOST_EXPORT void track(const QString &path);
// Removes the file and stops tracking it.
LINTRAHOST_EXPORT void remove(const QString &path);
// Stops tracking the file, which stays (it became the user's).
LINTRAHOST_EXPORT void release(const QString &path);

// Removes the files that processes which are gone still tracked, and their
// journals; a running process's are never touched. Done when an application
// object is made; returns how many files went.
LINTRAHOST_EXPORT int removeOrphans();

} // namespace TemporaryFiles

#endif
