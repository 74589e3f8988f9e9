/*
 * Keeps the part, URL and arguments of an opened URL in a private record that the constructor
 * fills and the accessors read.
 */
#include "openurlevent.h"

namespace Lintra {

class OpenUrlEventPrivate
{
public:
    ReadOnlyPart *part;
    QUrl url;
    OpenUrlArguments arguments;
};

OpenUrlEvent::OpenUrlEvent(ReadOnlyPart *part, const QUrl &url, const OpenUrlArguments &arguments)
    : QEvent(QEvent::Type(eventType))
    , d(new OpenUrlEventPrivate{part, url, arguments})
{
}

// Defined here because unique_ptr needs the complete record type to delete it.
OpenUrlEvent::~OpenUrlEvent() = default;

ReadOnlyPart *OpenUrlEvent::part() const
{
    return d->part;
}

QUrl OpenUrlEvent::url() const
{
    return d->url;
}

OpenUrlArguments OpenUrlEvent::arguments() const
{
    return d->arguments;
}

} // namespace Lintra
