#ifndef LINTRAHOST_DAVUTIL_P_H
#define LINTRAHOST_DAVUTIL_P_H

#include "transferutil_p.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Fetch::Detail {

// Whether the scheme is one the WebDAV jobs talk to.
bool isDavScheme(const QString &scheme);
// The URL as it goes over the wire: webdav(s) becomes http(s), no fragment.
QUrl wireUrl(const QUrl &url);
// Why the WebDAV jobs cannot work on url (invalid, or not a web scheme);
// code 0 when they can.
LocalError davUrlRefusal(const QUrl &url);
// The error code for a status that is not a success.
int statusError(int status);

} // namespace Fetch::Detail

#endif
