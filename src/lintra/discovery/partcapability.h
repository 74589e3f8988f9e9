#ifndef LINTRA_PARTCAPABILITY_H
#define LINTRA_PARTCAPABILITY_H

#include <Lintra/lintra_export.h>

#include <QtCore/QFlags>
#include <QtCore/QMetaType>
#include <QtCore/QObject>

namespace Lintra {

Q_NAMESPACE_EXPORT(LINTRA_EXPORT)

// What an installed part can do, as its plugin metadata declares it in the
// "Capabilities" list of its "Lintra" object (the key names below).
enum class PartCapability {
    ReadOnly = 1,
    ReadWrite = 2,
    BrowserView = 4,
};
Q_ENUM_NS(PartCapability)
Q_DECLARE_FLAGS(PartCapabilities, PartCapability)
Q_FLAG_NS(PartCapabilities)
Q_DECLARE_OPERATORS_FOR_FLAGS(PartCapabilities)

} // namespace Lintra

#endif
