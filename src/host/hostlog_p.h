#ifndef LINTRAHOST_HOSTLOG_P_H
#define LINTRAHOST_HOSTLOG_P_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QLoggingCategory>

// The host frameworks' category, "zel.host": info and above by default.
// Exported for the host's network library.
LINTRAHOST_EXPORT const QLoggingCategory &LINTRAHOST_LOG();

#endif
