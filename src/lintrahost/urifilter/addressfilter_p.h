#ifndef LINTRAHOST_ADDRESSFILTER_P_H
#define LINTRAHOST_ADDRESSFILTER_P_H

#include "urifilterplugin_p.h"

// "addressfilter": host names with a domain, IP addresses and host:port
// without a scheme, opened as http URLs.
class AddressFilter : public UriFilterPlugin
{
public:
    AddressFilter();
    bool filterUri(UriFilterData &data) const override;
};

#endif
