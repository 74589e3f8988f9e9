#include "urifilterdata.h"
#include "urifilterdata_p.h"

#include <QtCore/QDebug>

UriFilterData::UriFilterData()
    : d(new UriFilterDataPrivate)
{
}

UriFilterData::UriFilterData(const QString &text)
    : d(new UriFilterDataPrivate)
{
    d->typedString = text;
}

UriFilterData::UriFilterData(const UriFilterData &other) = default;
UriFilterData &UriFilterData::operator=(const UriFilterData &other) = default;
UriFilterData::~UriFilterData() = default;

void UriFilterData::setData(const QString &text)
{
    d->typedString = text;
    d->clearResult();
}

QString UriFilterData::typedString() const
{
    return d->typedString;
}

void UriFilterData::setCheckForExecutables(bool check)
{
    d->checkForExecutables = check;
}

bool UriFilterData::checkForExecutables() const
{
    return d->checkForExecutables;
}

UriFilterData::UriTypes UriFilterData::uriType() const
{
    return d->uriType;
}

QUrl UriFilterData::uri() const
{
    return d->uri;
}

QString UriFilterData::errorMsg() const
{
    return d->errorMsg;
}

QString UriFilterData::arguments() const
{
    return d->arguments;
}

QString UriFilterData::searchTerm() const
{
    return d->searchTerm;
}

QString UriFilterData::searchProvider() const
{
    return d->searchProvider;
}

QString UriFilterData::filterName() const
{
    return d->filterName;
}

QDebug operator<<(QDebug debug, const UriFilterData &data)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "UriFilterData(type " << int(data.uriType()) << ", "
                    << data.uri().toDisplayString(QUrl::RemovePassword) << ')';
    return debug;
}
