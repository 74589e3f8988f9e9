/*
 * Holds the fields of an AboutData record in a QSharedData, so copies of a record share one block
 * until one of them changes.
 */
#ifndef LINTRAHOST_ABOUTDATA_P_H
#define LINTRAHOST_ABOUTDATA_P_H

#include "aboutdata.h"

#include <QtCore/QSharedData>

class AboutDataPrivate : public QSharedData
{
public:
    QString componentName;
    QString displayName;
    QString version;
    QString shortDescription;
    AboutData::License license = AboutData::Unknown;
    QString licenseText;
    QList<AboutPerson> authors;
    QString copyrightStatement;
    QString homepage;
    QString bugAddress;
};

#endif
