/*
 * Keeps the builder's window in a QPointer, which turns null once the window is destroyed.
 */
#ifndef LINTRAHOST_GUIBUILDER_P_H
#define LINTRAHOST_GUIBUILDER_P_H

#include "guibuilder.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class GuiBuilderPrivate
{
public:
    QPointer<QWidget> widget;
};

#endif
