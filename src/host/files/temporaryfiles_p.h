#ifndef LINTRA_TEMPORARYFILES_P_H
#define LINTRA_TEMPORARYFILES_P_H

#include <QtCore/QString>

namespace Lintra::TemporaryFiles {

// Copies of the user's data that the library puts into the temporary folder
// (downloads, save copies, upload links). Whatever is still tracked when the
// application object goes away is removed then, so that a part that is never
// destroyed or a job that never ends leaves nothing behind.
void track(const QString &path);
// Removes the file and stops tracking it.
void remove(const QString &path);

} // namespace Lintra::TemporaryFiles

#endif
