/*
 * Implements the link between a GUI client and the QObject carrying it, stored in a record that
 * derived classes may extend.
 */
#include "partbase.h"
#include "partbase_p.h"

namespace Lintra {

PartBasePrivate::~PartBasePrivate() = default;

PartBase::PartBase()
    : PartBase(*new PartBasePrivate)
{
}

// The record must come from new, as d_ptr deletes it.
PartBase::PartBase(PartBasePrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->owner = this;
}

PartBase::~PartBase() = default;

void PartBase::setPartObject(QObject *object)
{
    Q_D(PartBase);
    d->partObject = object;
}

QObject *PartBase::partObject() const
{
    Q_D(const PartBase);
    return d->partObject;
}

} // namespace Lintra
