/*
 * The data that copies of a LocalizedString share until one changes: catalog, source text, and
 * arguments in placeholder order, the first for %1.
 */
#ifndef LINTRAHOST_LOCALIZEDSTRING_P_H
#define LINTRAHOST_LOCALIZEDSTRING_P_H

#include "localizedstring.h"

#include <QtCore/QByteArray>
#include <QtCore/QSharedData>
#include <QtCore/QStringList>

class LocalizedStringPrivate : public QSharedData
{
public:
    QByteArray catalog;
    QByteArray text;
    QStringList arguments;
};

#endif
