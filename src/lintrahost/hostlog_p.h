#ifndef LINTRAHOST_HOSTLOG_P_H
#define LINTRAHOST_HOSTLOG_P_H

#include "lintrahost_export_p.h"

#include <QtCore/QLoggingCategory>

// The host frameworks' category, "zel.host": info and above by default.
// Exported for the host's network library.
LINTRAHOST_PRIVATE_EXPORT const QLoggingCategory &LINTRAHOST_LOG();

#endif
