#include "partcapability.h"

namespace {

// Registered when the library is loaded, so that the types can be found by
// name (queued connections, QVariant conversions) before any other use.
void registerPartCapabilityTypes()
{
    qRegisterMetaType<Lintra::PartCapability>("Lintra::PartCapability");
    qRegisterMetaType<Lintra::PartCapabilities>("Lintra::PartCapabilities");
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerPartCapabilityTypes)
