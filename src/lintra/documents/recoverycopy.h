#ifndef LINTRA_RECOVERYCOPY_H
#define LINTRA_RECOVERYCOPY_H

#include <Lintra/lintra_export.h>

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Lintra {

class ReadWritePart;
class RecoveryCopyPrivate;

// A crash-recovery copy of a modified document that a read-write part left
// in the user's recovery folder. orphaned() lists the copies whose writer is
// gone, so that a shell can offer them at start: recover() opens one as the
// modified document under its original URL, discard() removes it.
class LINTRA_EXPORT RecoveryCopy
{
public:
    // An invalid copy.
    RecoveryCopy();
    ~RecoveryCopy();
    // Copies share their record.
    RecoveryCopy(const RecoveryCopy &other);
    // Shares other's record.
    RecoveryCopy &operator=(const RecoveryCopy &other);

    // The copies that no running process owns, oldest first.
    static QList<RecoveryCopy> orphaned();

    // False for a default-constructed copy.
    bool isValid() const;
    // The document's URL, without a password; empty for a new document
    // that was never saved.
    QUrl url() const;
    // The plugin id of the part that wrote the copy.
    QString partId() const;
    // When the copy was written.
    QDateTime time() const;
    // The file holding the document's content.
    QString filePath() const;

    // Opens the copy in part as a modified document whose URL is url(), so
    // that the next save goes there. The copy stays until the part has
    // written its own, so a crash meanwhile loses nothing. False when the
    // part could not open it.
    bool recover(ReadWritePart *part) const;
    // Removes the copy and its record; true when nothing of it is left.
    bool discard() const;

private:
    QSharedPointer<const RecoveryCopyPrivate> d;
};

} // namespace Lintra

#endif
