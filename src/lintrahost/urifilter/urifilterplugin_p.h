#ifndef LINTRAHOST_URIFILTERPLUGIN_P_H
#define LINTRAHOST_URIFILTERPLUGIN_P_H

#include "urifilterdata.h"
#include "urifilterdata_p.h"

#include <QtCore/QString>

// One filter of the URI filter service.
class UriFilterPlugin
{
public:
    explicit UriFilterPlugin(const QString &name);
    virtual ~UriFilterPlugin();

    QString name() const { return m_name; }

    // True when the filter accepts the text; it then fills in the result.
    virtual bool filterUri(UriFilterData &data) const = 0;

protected:
    static UriFilterDataPrivate &record(UriFilterData &data) { return *data.d; }
    static void setResult(UriFilterData &data, UriFilterData::UriTypes type, const QUrl &url);
    static void setError(UriFilterData &data, const QString &message, const QUrl &url = QUrl());

private:
    QString m_name;
    Q_DISABLE_COPY(UriFilterPlugin)
};

#endif
