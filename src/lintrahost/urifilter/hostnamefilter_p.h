#ifndef LINTRAHOST_HOSTNAMEFILTER_P_H
#define LINTRAHOST_HOSTNAMEFILTER_P_H

#include "urifilterplugin_p.h"

#include <chrono>

// "hostnamefilter": one word, optionally followed by a path, that the local
// resolver knows as a host name; opened as an http URL.
class HostNameFilter : public UriFilterPlugin
{
public:
    HostNameFilter();
    bool filterUri(UriFilterData &data) const override;

    // Whether the resolver knows host, waiting at most timeout. A lookup that
    // takes longer goes on in the background and its answer is dropped.
    static bool resolves(const QString &host, std::chrono::milliseconds timeout);
};

#endif
