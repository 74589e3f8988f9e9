/*
 * Extends the shared client record with what a part adds, so that one allocation serves both
 * classes.
 */
#ifndef LINTRA_PART_P_H
#define LINTRA_PART_P_H

#include "part.h"
#include "partbase_p.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace Lintra {

class PartPrivate : public PartBasePrivate
{
public:
    explicit PartPrivate(const PluginMetaData &data)
        : metaData(data)
    {
    }
    ~PartPrivate() override;

    PluginMetaData metaData;
    bool autoDeleteWidget = true;
    bool autoDeletePart = true;
    PartManager *manager = nullptr;
    // Clears itself when the widget dies elsewhere, which keeps the part's destructor from
    // deleting it twice.
    QPointer<QWidget> widget;
};

} // namespace Lintra

#endif
