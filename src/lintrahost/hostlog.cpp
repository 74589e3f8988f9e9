/*
 * Defines the logging category; debug messages stay off unless logging rules enable them.
 */
#include "hostlog_p.h"

Q_LOGGING_CATEGORY(LINTRAHOST_LOG, "zel.host", QtInfoMsg)
