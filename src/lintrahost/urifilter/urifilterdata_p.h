#ifndef LINTRAHOST_URIFILTERDATA_P_H
#define LINTRAHOST_URIFILTERDATA_P_H

#include "urifilterdata.h"

#include <QtCore/QSharedData>

class UriFilterDataPrivate : public QSharedData
{
public:
    QString typedString;
    bool checkForExecutables = true;

    // Result fields, cleared by clearResult().
    UriFilterData::UriTypes uriType = UriFilterData::Unknown;
    QUrl uri;
    QString errorMsg;
    QString arguments;
    QString searchTerm;
    QString searchProvider;
    QString filterName;

    void clearResult()
    {
        uriType = UriFilterData::Unknown;
        uri.clear();
        errorMsg.clear();
        arguments.clear();
        searchTerm.clear();
        searchProvider.clear();
        filterName.clear();
    }
};

#endif
