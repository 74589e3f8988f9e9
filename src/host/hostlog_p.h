#ifndef LINTRAHOST_HOSTLOG_P_H
#define LINTRAHOST_HOSTLOG_P_H

#include <QtCore/QLoggingCategory>

// The host frameworks' category, "zel.host": info and above by default.
Q_DECLARE_LOGGING_CATEGORY(LINTRAHOST_LOG)

#endif
