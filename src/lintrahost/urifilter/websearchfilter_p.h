#ifndef LINTRAHOST_WEBSEARCHFILTER_P_H
#define LINTRAHOST_WEBSEARCHFILTER_P_H

#include "urifilterplugin_p.h"

// "websearchfilter": "key:words" with the engine of that key, and any other
// text with the default engine (see websearchengines_p.h).
class WebSearchFilter : public UriFilterPlugin
{
public:
    WebSearchFilter();
    bool filterUri(UriFilterData &data) const override;
};

#endif
