/*
 * Defines the category behind the library's messages; debug output needs enabling.
 */
#include "partslog_p.h"

Q_LOGGING_CATEGORY(LINTRA_LOG, "zel.parts", QtInfoMsg)
