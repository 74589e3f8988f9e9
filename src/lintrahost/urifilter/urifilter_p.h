#ifndef LINTRAHOST_URIFILTER_P_H
#define LINTRAHOST_URIFILTER_P_H

#include "urifilterplugin_p.h"

#include <memory>
#include <vector>

class UriFilterPrivate
{
public:
    std::vector<std::unique_ptr<UriFilterPlugin>> filters;
};

#endif
