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
    OpenUrlArguments(const OpenUrlArguments &other);
    OpenUrlArguments &operator=(const OpenUrlArguments &other);
    ~OpenUrlArguments();

    bool reload() const;
    void setReload(bool reload);

    int xOffset() const;
    void setXOffset(int x);
    int yOffset() const;
    void setYOffset(int y);

    QString mimeType() const;
    void setMimeType(const QString &mimeType);

    // Whether the open request stems from an action of the user (true unless set).
    bool actionRequestedByUser() const;
    void setActionRequestedByUser(bool userRequested);

    // Free-form pairs between the shell and the part.
    QMap<QString, QString> &metaData();
    const QMap<QString, QString> &metaData() const;

private:
    void detach();
    OpenUrlArgumentsPrivate *d;
};

} // namespace Lintra

Q_DECLARE_METATYPE(Lintra::OpenUrlArguments)

#endif
