#include "urifilter.h"
#include "urifilter_p.h"

#include "addressfilter_p.h"
#include "hostlog_p.h"
#include "hostnamefilter_p.h"
#include "urifilterdata.h"
#include "urifilterdata_p.h"
#include "urlfilter_p.h"
#include "websearchfilter_p.h"

#include <algorithm>

UriFilter::UriFilter()
    : d(new UriFilterPrivate)
{
    d->filters.push_back(std::make_unique<UrlFilter>());
    d->filters.push_back(std::make_unique<AddressFilter>());
    d->filters.push_back(std::make_unique<HostNameFilter>());
    d->filters.push_back(std::make_unique<WebSearchFilter>());
}

UriFilter::~UriFilter() = default;

UriFilter *UriFilter::self()
{
    static UriFilter instance;
    return &instance;
}

QStringList UriFilter::pluginNames() const
{
    QStringList names;
    for (const auto &filter : d->filters)
        names.append(filter->name());
    return names;
}

bool UriFilter::filterUri(UriFilterData &data, const QStringList &filters) const
{
    data.d->clearResult();
    for (const QString &name : filters) {
        const bool known = std::any_of(d->filters.cbegin(), d->filters.cend(),
                                       [&name](const auto &filter) { return filter->name() == name; });
        if (!known)
            qCWarning(LINTRAHOST_LOG) << "UriFilter: there is no filter named" << name;
    }
    for (const auto &filter : d->filters) {
        if (!filters.contains(filter->name()))
            continue;
        if (filter->filterUri(data)) {
            data.d->filterName = filter->name();
            return true;
        }
        // A filter that declines leaves no trace for the next one.
        data.d->clearResult();
    }
    return false;
}
