#ifndef LINTRA_LISTINGFILTEREXTENSION_H
#define LINTRA_LISTINGFILTEREXTENSION_H

#include <Lintra/lintra_export.h>

#include <QtCore/QFlags>
#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace Lintra {

class ReadOnlyPart;

// Lets a shell filter the listing of a part that shows files. A part creates
// a subclass as its child and implements filter() and setFilter().
class LINTRA_EXPORT ListingFilterExtension : public QObject
{
    Q_OBJECT

public:
    // The kinds of filter, with the value that filter() and setFilter() carry:
    enum FilterMode {
        NamePatternFilter = 0x01, // QStringList of wildcard patterns ("*.png"); a name matching any is shown
        NameTextFilter = 0x02, // QString; names containing it (ignoring case) are shown
        MimeTypeFilter = 0x04, // QStringList of MIME types; items of these types (or inheriting them) are shown
    };
    Q_DECLARE_FLAGS(FilterModes, FilterMode)

    // Creates the extension as a child of parent, which hosts find it by.
    explicit ListingFilterExtension(ReadOnlyPart *parent);
    ~ListingFilterExtension() override;

    // The first direct child of obj that is a listing-filter extension, or null.
    static ListingFilterExtension *childObject(QObject *obj);

    // The modes that the part filters by; none here.
    virtual FilterModes supportedFilterModes() const;
    // Whether more than one filter of that mode can be in force at once
    // (setFilter() with append true); false here.
    virtual bool supportsMultipleFilters(FilterMode mode) const;

    // The filter of that mode now in force, of the type given above; an
    // invalid QVariant when there is none.
    virtual QVariant filter(FilterMode mode) const = 0;
    // Sets the filter of that mode; with append, and when the mode supports
    // multiple filters, adds it to those in force. An invalid QVariant
    // clears the mode's filter.
    virtual void setFilter(FilterMode mode, bool append, const QVariant &filter) = 0;

private:
    Q_DISABLE_COPY(ListingFilterExtension)
};

} // namespace Lintra

Q_DECLARE_OPERATORS_FOR_FLAGS(Lintra::ListingFilterExtension::FilterModes)

#endif
