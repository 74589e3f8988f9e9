/*
 * Holds the values behind OpenUrlArguments, with a count that starts at 1 for the object creating
 * the record.
 */
#ifndef LINTRA_OPENURLARGUMENTS_P_H
#define LINTRA_OPENURLARGUMENTS_P_H

#include "openurlarguments.h"

#include <QtCore/QAtomicInt>

namespace Lintra {

class OpenUrlArgumentsPrivate
{
public:
    QAtomicInt ref{1};
    bool reload = false;
    bool actionRequestedByUser = true;
    int xOffset = 0;
    int yOffset = 0;
    QString mimeType;
    QMap<QString, QString> metaData;
};

} // namespace Lintra

#endif
