#ifndef LINTRA_PARTBASE_H
#define LINTRA_PARTBASE_H

#include <Lintra/lintra_export.h>
#include <LintraHost/guiclient.h>

#include <memory>

class QObject;

namespace Lintra {

class PartBasePrivate;

// The GUI-client side shared by parts and by the shell's main window. It ties
// the client to the QObject that carries it.
class LINTRA_EXPORT PartBase : virtual public GuiClient
{
public:
    PartBase();
    virtual ~PartBase();

    // The QObject that carries this client (the part or the window itself).
    void setPartObject(QObject *object);
    // The QObject that carries this client.
    QObject *partObject() const;

protected:
    // Adopts a record created by a derived class; PartBase owns it.
    LINTRA_NO_EXPORT explicit PartBase(PartBasePrivate &dd);

    // The record of the part classes of this library.
    std::unique_ptr<PartBasePrivate> const d_ptr;

private:
    Q_DECLARE_PRIVATE(PartBase)
    Q_DISABLE_COPY(PartBase)
};

} // namespace Lintra

#endif
