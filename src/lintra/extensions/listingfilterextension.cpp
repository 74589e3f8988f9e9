/*
 * Finds a part's filter extension and holds the defaults a subclass inherits, which announce no
 * filter mode.
 */
#include "listingfilterextension.h"

#include "readonlypart.h"

namespace Lintra {

ListingFilterExtension::ListingFilterExtension(ReadOnlyPart *parent)
    : QObject(parent)
{
}

ListingFilterExtension::~ListingFilterExtension() = default;

ListingFilterExtension *ListingFilterExtension::childObject(QObject *obj)
{
    if (!obj)
        return nullptr;
    return obj->findChild<ListingFilterExtension *>(QString(), Qt::FindDirectChildrenOnly);
}

ListingFilterExtension::FilterModes ListingFilterExtension::supportedFilterModes() const
{
    return FilterModes();
}

bool ListingFilterExtension::supportsMultipleFilters(FilterMode) const
{
    // The mode is ignored here; a subclass that combines filters in some modes only has to tell
    // them apart.
    return false;
}

} // namespace Lintra
