#include "urifilterplugin_p.h"

UriFilterPlugin::UriFilterPlugin(const QString &name)
    : m_name(name)
{
}

UriFilterPlugin::~UriFilterPlugin() = default;

void UriFilterPlugin::setResult(UriFilterData &data, UriFilterData::UriTypes type, const QUrl &url)
{
    UriFilterDataPrivate &r = record(data);
    r.uriType = type;
    r.uri = url;
}

void UriFilterPlugin::setError(UriFilterData &data, const QString &message, const QUrl &url)
{
    UriFilterDataPrivate &r = record(data);
    r.uriType = UriFilterData::Error;
    r.uri = url;
    r.errorMsg = message;
}
