/*
 * Implements copy-on-write sharing for the arguments record. Copies point at one counted record,
 * setters and the writable metaData() call detach() first to get a record of their own, and
 * whichever object drops the count to zero deletes it.
 */
#include "openurlarguments.h"
#include "openurlarguments_p.h"

namespace Lintra {

OpenUrlArguments::OpenUrlArguments()
    : d(new OpenUrlArgumentsPrivate)
{
}

OpenUrlArguments::OpenUrlArguments(const OpenUrlArguments &other)
    : d(other.d)
{
    d->ref.ref();
}

OpenUrlArguments &OpenUrlArguments::operator=(const OpenUrlArguments &other)
{
    // Covers self-assignment and two objects that already share a record; neither may change the
    // count.
    if (d == other.d)
        return *this;
    other.d->ref.ref();
    if (!d->ref.deref())
        delete d;
    d = other.d;
    return *this;
}

OpenUrlArguments::~OpenUrlArguments()
{
    if (!d->ref.deref())
        delete d;
}

void OpenUrlArguments::detach()
{
    // A count of 1 means no other object can see a write. With two sharers, the copy starts at 1
    // and the old record drops from 2 to 1.
    if (d->ref.loadAcquire() == 1)
        return;
    auto *copy = new OpenUrlArgumentsPrivate;
    // A field added to the record must be copied here too, or the first write to a shared object
    // resets it to its default.
    copy->reload = d->reload;
    copy->actionRequestedByUser = d->actionRequestedByUser;
    copy->xOffset = d->xOffset;
    copy->yOffset = d->yOffset;
    copy->mimeType = d->mimeType;
    copy->metaData = d->metaData;
    if (!d->ref.deref())
        delete d;
    d = copy;
}

bool OpenUrlArguments::reload() const
{
    return d->reload;
}

void OpenUrlArguments::setReload(bool reload)
{
    detach();
    d->reload = reload;
}

int OpenUrlArguments::xOffset() const
{
    return d->xOffset;
}

void OpenUrlArguments::setXOffset(int x)
{
    detach();
    d->xOffset = x;
}

int OpenUrlArguments::yOffset() const
{
    return d->yOffset;
}

void OpenUrlArguments::setYOffset(int y)
{
    detach();
    d->yOffset = y;
}

QString OpenUrlArguments::mimeType() const
{
    return d->mimeType;
}

void OpenUrlArguments::setMimeType(const QString &mimeType)
{
    detach();
    d->mimeType = mimeType;
}

bool OpenUrlArguments::actionRequestedByUser() const
{
    return d->actionRequestedByUser;
}

void OpenUrlArguments::setActionRequestedByUser(bool userRequested)
{
    detach();
    d->actionRequestedByUser = userRequested;
}

QMap<QString, QString> &OpenUrlArguments::metaData()
{
    // Detaches even for a caller that only reads, because the returned reference can be written
    // through.
    detach();
    return d->metaData;
}

const QMap<QString, QString> &OpenUrlArguments::metaData() const
{
    return d->metaData;
}

} // namespace Lintra
