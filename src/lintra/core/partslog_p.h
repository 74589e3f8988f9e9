#ifndef LINTRA_PARTSLOG_P_H
#define LINTRA_PARTSLOG_P_H

#include <QtCore/QLoggingCategory>

// The library's one logging category, "zel.parts": info and above by default.
Q_DECLARE_LOGGING_CATEGORY(LINTRA_LOG)

#endif
