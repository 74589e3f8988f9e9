#ifndef LINTRA_OPENURLARGUMENTS_H
#define LINTRA_OPENURLARGUMENTS_H

#include <Lintra/lintra_export.h>

#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QString>

namespace Lintra {

class OpenUrlArgumentsPrivate;

// What travels with a URL when a part is asked to open it. Implicitly shared:
// copies share one record until one of them is written to.
class LINTRA_EXPORT OpenUrlArguments
{
public:
    OpenUrlArguments();
    // A copy that shares other's record until one of them is changed.
    OpenUrlArguments(const OpenUrlArguments &other);
    // Makes this a copy of other.
    OpenUrlArguments &operator=(const OpenUrlArguments &other);
    ~OpenUrlArguments();

    // Whether the document is to be loaded again rather than taken from a cache.
    bool reload() const;
    // Sets whether the document is to be loaded again.
    void setReload(bool reload);

    // The horizontal scroll offset the part is to show the document at.
    int xOffset() const;
    // Sets the horizontal scroll offset.
    void setXOffset(int x);
    // The vertical scroll offset the part is to show the document at.
    int yOffset() const;
    // Sets the vertical scroll offset.
    void setYOffset(int y);

    // The document's MIME type when the caller knows it, else empty.
    QString mimeType() const;
    // Sets the document's MIME type.
    void setMimeType(const QString &mimeType);

    // Whether the open request stems from an action of the user (true unless set).
    bool actionRequestedByUser() const;
    // Sets whether the request stems from an action of the user.
    void setActionRequestedByUser(bool userRequested);

    // Free-form pairs between the shell and the part.
    QMap<QString, QString> &metaData();
    // The free-form pairs, read-only.
    const QMap<QString, QString> &metaData() const;

private:
    void detach();
    OpenUrlArgumentsPrivate *d;
};

} // namespace Lintra

Q_DECLARE_METATYPE(Lintra::OpenUrlArguments)

#endif
