#ifndef LINTRA_PARTBASE_P_H
#define LINTRA_PARTBASE_P_H

#include "partbase.h"

namespace Lintra {

// Root of the one private record that a part object carries; polymorphic so
// that PartBase can delete a derived record through this type.
class PartBasePrivate
{
public:
    PartBasePrivate() = default;
    virtual ~PartBasePrivate();

    PartBase *owner = nullptr;
    QObject *partObject = nullptr;

private:
    Q_DISABLE_COPY(PartBasePrivate)
};

} // namespace Lintra

#endif
