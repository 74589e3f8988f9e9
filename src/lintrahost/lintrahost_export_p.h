#ifndef LINTRAHOST_EXPORT_P_H
#define LINTRAHOST_EXPORT_P_H

#include <LintraHost/lintrahost_export.h>

// For the internal symbols that another library of this tree (the host's
// network library) and the tests call: exported, but declared in private
// headers only, which are not installed and carry no compatibility promise.
#define LINTRAHOST_PRIVATE_EXPORT LINTRAHOST_EXPORT

#endif
